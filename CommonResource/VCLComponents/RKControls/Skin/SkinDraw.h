// Drawing of skin states onto a QPainter: nine-slice fitting with source and
// destination margins, centring and tiling, the three transparency modes
// (opaque, colour key, per-pixel alpha) composed over what the target shows,
// animation frames, greyed copies and the shape states. Stretching is
// nearest-neighbour. Coordinates are logical; a picture with a device pixel
// ratio of 2 gives its detail on a target of ratio 2.
#pragma once
#include "SkinModel.h"

#include <QPainter>

// Nine-slice kinds: 0 all, 1 border only, 2 centre only, 3/4/5 left, middle
// and right column, 6/7/8 top, middle and bottom row.
bool DrawSkinBitmap(QPainter& painter, const QRect& target, const TSkinPicture& picture, const QRect& source,
                    const TBorderMargins& srcMargins, const TBorderMargins& dstMargins, uint8_t mode,
                    TColor keyRGB, uint8_t kind, const QRect* clip);

// Colour-key stretch: the source rectangle stretched (nearest pixel) into
// the target rectangle; target pixels under source pixels of the key colour
// keep what they show. False for an empty target or source.
bool StretchBltKeyed(QPainter& painter, const QRect& target, const QImage& source, const QRect& sourceRect,
                     TColor key);

// The margins after fitting a source span into a shorter target span: both
// ends shrink in proportion and the pieces stay within the source span.
struct SqueezedSpan {
    int sL, sR, dL, dR;
};
SqueezedSpan SqueezeSpan(int srcWidth, int sL, int sR, int dstWidth, int dL, int dR);

// Grey value of a pixel: (r*77 + g*150 + b*29 + 128) >> 8.
void GrayscaleBitmap(QImage& image, TColor keepColor);
// A greyscale copy of a rectangle of a picture (key-coloured pixels stay
// keyed in the colour-key mode).
QImage MakeGreyedBitmap(const TSkinPicture& picture, const QRect& rect, uint8_t mode, TColor keyColor);

// Regions (coordinates relative to the rectangle): the pixels that are not
// transparent (alpha 0 with key clNone on a picture with alpha, else the
// key colour). Region data is the region's rectangles.
QRegion CreateRegionFromBitmap(const QImage& image, const QRect& rect, TColor key);
std::vector<QRect> GetRegionDataFromBitmap(const QImage& image, const QRect& rect, TColor key);
void StretchRegionData(std::vector<QRect>& rects, const QRect& source, const TBorderMargins& srcMargins,
                       const TBorderMargins& dstMargins, int width, int height);

// Pictures (rectangles in logical pixels; a picture's device pixel ratio is
// kept). The alpha routines change only pictures with an alpha channel.
void SetBitmapAlpha(QImage& image, uint8_t alpha);
void SetBitmapAlphaRect(QImage& image, const QRect& rect, uint8_t alpha);
// The rectangle's pixels, alpha included, row by row into target at
// (column, row); only when both pictures have 32 bits per pixel.
bool CopyBitmapRows32(const QImage& source, QImage& target, const QRect& rect, int column, int row);
// All pixels, when both pictures have the same size and pixel format.
bool CopyBitmapPixels(QImage& target, const QImage& source);
// target becomes the rectangle of source, in source's pixel format.
bool CopyBitmapRect(const QImage& source, const QRect& rect, QImage& target);
// Stretches the picture into the rectangle.
void DrawBitmapToDC(const QImage& image, QPainter& painter, const QRect& rect);
// Stretches the picture into the rectangle in grey (red, green and blue each
// 0.299 red + 0.587 green + 0.114 blue; alpha kept).
void DrawGraphicGrayed(QPainter& painter, const QImage& graphic, const QRect& rect);

// A progress bar from a track and a bar state, or in plain colours without
// them. A range of 0 or less draws an empty bar.
void DrawProgressBar(QPainter& painter, const QRect& rect, TSkinItemState* track, TSkinItemState* bar,
                     int position, int minimum, int maximum, bool showText);
void DrawSkinProgress(QPainter& painter, const QRect& rect, TSkinItemPart* part, int position, int minimum,
                      int maximum, bool showText);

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
// key colour).
std::vector<QRect> CreateRegionFromBitmap(const QImage& image, const QRect& rect, TColor key);
void StretchRegionData(std::vector<QRect>& rects, const QRect& source, const TBorderMargins& srcMargins,
                       const TBorderMargins& dstMargins, int width, int height);

// A progress bar from a track and a bar state, or in plain colours without
// them. A range of 0 or less draws an empty bar.
void DrawProgressBar(QPainter& painter, const QRect& rect, TSkinItemState* track, TSkinItemState* bar,
                     int position, int minimum, int maximum, bool showText);
void DrawSkinProgress(QPainter& painter, const QRect& rect, TSkinItemPart* part, int position, int minimum,
                      int maximum, bool showText);

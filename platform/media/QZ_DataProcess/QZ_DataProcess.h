// QZ_DataProcess: the effect chain that turns a video source into pictures of
// a wanted size and rate with the clip's settings (crop and zoom,
// deinterlacing, flips, brightness, contrast, saturation, effects, subtitles
// and a watermark), and the audio chain that turns a sound source into blocks
// of a wanted format and volume.
//
// Processors are sources themselves (VideoDecoder, AudioDecoder) over a
// source they do not own: free the processor first, then its source. The
// setters may be called from any thread while another pulls pictures; a call
// with a handle that is not a live processor of this library does nothing.
#pragma once
#include "MediaTypes.h"
#include "WinTypes.h"

#define QZ_DATAPROCESS_API extern "C" __attribute__((visibility("default")))

// The size, quality and zoom of a video processor's pictures.
struct PCVideoParam {
    int32_t width;        // 0: the source's
    int32_t height;
    int32_t mode;         // 1 preview (fast scaling), 2 encoding (best scaling)
    int32_t resizeStyle;  // zoom mode, as PCSetCropRectEx
};

// Zoom modes: how the (cropped) source fills the picture.
constexpr int kZoomKeep = 0;        // whole source, aspect kept, bars around
constexpr int kZoomFull = 1;        // stretched over the whole picture
constexpr int kZoom16x9 = 2;        // shown as 16:9, bars around
constexpr int kZoom4x3 = 3;         // shown as 4:3, bars around
constexpr int kZoomLetterBox = 4;   // as kZoomKeep
constexpr int kZoomPanScan = 5;     // aspect kept, picture filled, overflow cut

// Effect flags.
constexpr int kEffectGray = 1;
constexpr int kEffectEmboss = 2;
constexpr int kEffectNegative = 4;
constexpr int kEffectOldFilm = 32;

// Deinterlacing modes: 1 repeat the odd field (rows 1, 3, 5 ... counting
// from 1), 2 repeat the even field, 3 keep the odd field and interpolate the
// other, 4 keep the even field and interpolate the other.

// How a subtitle track is drawn.
struct SubtitleStyle {
    int32_t trackId;           // subtitle track of the source file; 0 the decoder's own choice
    int32_t defaultStyle;      // -1: the track's own look; 0: the fields below
    char16_t faceName[128];
    int32_t pointSize;
    int32_t style;             // bold 1, italic 2, underline 4, strike-out 8
    COLORREF color;            // 0x00BBGGRR
    uint8_t zero[36];
    int32_t x;                 // top-left corner of the text, source picture pixels
    int32_t y;
};
static_assert(sizeof(SubtitleStyle) == 320);
static_assert(offsetof(SubtitleStyle, pointSize) == 264);
static_assert(offsetof(SubtitleStyle, x) == 312);

// ---- video ----------------------------------------------------------------
// A processor over `source`. A null param keeps the source's size; a frame
// rate of 0 or less keeps the source's rate.
QZ_DATAPROCESS_API VideoDecoder* PCCreate(VideoDecoder* source, const PCVideoParam* param,
                                          double frameRate);
QZ_DATAPROCESS_API void PCDestroy(VideoDecoder* processor);
QZ_DATAPROCESS_API QZVideoInfo* PCGetVideoInfo(VideoDecoder* processor);

// The display aspect x:y of the processor's pictures (a DVD title's 4:3 or
// 16:9 over its 720-pixel-wide storage): each source is fitted by the shape
// it is shown in, its own display aspect into this one. 0 (the default):
// square pixels, the picture's own width to height.
QZ_DATAPROCESS_API void PCSetDisplayAspect(VideoDecoder* processor, int x, int y);

// Where the clip is cut in its source, in seconds: the processor shows no
// source picture that begins before it. Where the picture on show at a time
// began before the cut, the first one that begins at the cut or after it is
// shown (a picture that begins less than a twentieth of a frame before the
// cut counts as beginning at it). 0 (the default): from the source's start.
QZ_DATAPROCESS_API void PCSetVideoCut(VideoDecoder* processor, double seconds);

// Crop rectangle in source pixels (left, top, right, bottom); null or an
// empty rectangle shows the whole source.
QZ_DATAPROCESS_API void PCSetCropRect(VideoDecoder* processor, const RECT* rect);
QZ_DATAPROCESS_API void PCSetCropRectEx(VideoDecoder* processor, const RECT* rect, int zoomMode);
// The crop rectangle last set (all zero: the whole source); FALSE for a
// handle that is not a live video processor.
QZ_DATAPROCESS_API BOOL PCGetCropRect(VideoDecoder* processor, RECT* rect);
// The part of the processor's pictures the (cropped) source fills, in picture
// pixels, as the current settings place it (the rest is bars); the
// watermark's placement is a fraction of it. FALSE for a handle that is not
// a live video processor or a processor without a source picture size.
QZ_DATAPROCESS_API BOOL PCGetPictureRect(VideoDecoder* processor, RECT* rect);
// -100 ... 100, 0 leaves the picture as it is.
QZ_DATAPROCESS_API void PCSetVideoBrightness(VideoDecoder* processor, int value);
QZ_DATAPROCESS_API void PCSetContrast(VideoDecoder* processor, int value);
QZ_DATAPROCESS_API void PCSetVideoSaturation(VideoDecoder* processor, int value);
QZ_DATAPROCESS_API void PCSetVideoDeintelace(VideoDecoder* processor, int mode);
QZ_DATAPROCESS_API void PCSetExFilterFlag(VideoDecoder* processor, int flags);
// Bit 0 horizontal, bit 1 vertical.
QZ_DATAPROCESS_API void PCSetFlipFlag(VideoDecoder* processor, int flags);
// A 24- or 32-bit picture (copied) laid over the placement, four floats
// left, top, right, bottom as fractions of the shown picture, at opacity 0 to
// 100. A null picture switches the watermark off.
QZ_DATAPROCESS_API void PCSetWatermarkImage(VideoDecoder* processor, const BITMAPINFOHEADER* header,
                                            const void* bits, const float* placement, int opacity);
QZ_DATAPROCESS_API void PCSetUserWatermarkImage(VideoDecoder* processor,
                                                const BITMAPINFOHEADER* header, const void* bits,
                                                int opacity, const float* placement);
// Draws a subtitle track of the source file (the style is copied); null
// switches subtitles off.
QZ_DATAPROCESS_API void PCSetUserSubPicture(VideoDecoder* processor, const SubtitleStyle* style,
                                            int opacity);
// Saves the picture at the current position as JPEG (jpeg non-zero) or BMP,
// into a new file. On failure the last error (GetLastError) is the system's
// reason the file could not be written, or 0 when no picture could be had.
QZ_DATAPROCESS_API BOOL PCSaveSnapshot(VideoDecoder* processor, const WCHAR* fileName, int unused,
                                       BOOL jpeg);

// ---- audio ----------------------------------------------------------------
// A processor giving 16-bit blocks at the sample rate and channel count asked
// (0: the source's). The last value is unused.
QZ_DATAPROCESS_API AudioDecoder* PCAudioCreate(AudioDecoder* source, int sampleRate, int channels,
                                               int bitsPerSample, int flag);
QZ_DATAPROCESS_API void PCAudioDestroy(AudioDecoder* processor);
QZ_DATAPROCESS_API QZAudioInfo* PCGetAudioInfo(AudioDecoder* processor);
// Volume in percent: 0 silent, 100 unchanged, up to 200.
QZ_DATAPROCESS_API void PCSetVolum(AudioDecoder* processor, int volume);

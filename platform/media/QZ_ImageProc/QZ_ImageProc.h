// QZ_ImageProc: device-independent bitmaps held by handle, over Qt's image
// reading. A picture is a 40-byte bitmap information header followed (in its
// own block) by the pixel rows: bottom-up, each row padded to a multiple of 4
// bytes, 24 bits (blue, green, red) or 32 bits (blue, green, red, alpha;
// straight alpha) per pixel. An empty image has no header and no bits.
#pragma once
#include "WinTypes.h"

#define QZ_IMAGEPROC_API extern "C" __attribute__((visibility("default")))

struct DIImage_;
using HDIIMAGE = DIImage_*;

// A new empty image.
QZ_IMAGEPROC_API HDIIMAGE DICreate();
QZ_IMAGEPROC_API void DIDestroy(HDIIMAGE image);
// Loads a picture file (BMP, JPEG, PNG, GIF, TIFF, ICO): 32 bits when the
// picture has an alpha channel, else 24 bits. Non-zero on success; on failure
// the image keeps what it held.
QZ_IMAGEPROC_API BOOL DILoadImage(HDIIMAGE image, const WCHAR* fileName);
// The same, always 32 bits per pixel.
QZ_IMAGEPROC_API BOOL DILoadImage32B(HDIIMAGE image, const WCHAR* fileName);
// Makes dest a copy of source; non-zero on success.
QZ_IMAGEPROC_API BOOL DICopyImage(HDIIMAGE dest, HDIIMAGE source);
// The header of the picture, null when empty.
QZ_IMAGEPROC_API BITMAPINFOHEADER* DIGetBitmapInfo(HDIIMAGE image);
// The pixel rows, null when empty.
QZ_IMAGEPROC_API uint8_t* DIGetBits(HDIIMAGE image);
// Bytes per row, bits per pixel, width, height; 0 when empty.
QZ_IMAGEPROC_API int DIGetPitch(HDIIMAGE image);
QZ_IMAGEPROC_API int DIGetBitCount(HDIIMAGE image);
QZ_IMAGEPROC_API int DIGetWidth(HDIIMAGE image);
QZ_IMAGEPROC_API int DIGetHeight(HDIIMAGE image);

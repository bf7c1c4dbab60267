// The picture behind a QZ_ImageProc handle, and its exchange with QImage for
// the media layers built on it (the text renderer, the effect chain).
#pragma once
#include "QZ_ImageProc.h"

#include <QImage>

#include <vector>

struct DIImage_ {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    bool Empty() const { return header.biWidth <= 0; }
};

namespace imageproc {

// Bytes per row of a bottom-up picture of that width and depth.
int Pitch(int width, int bitCount);

// Fills an image from a QImage: 32 bits (straight alpha) when `withAlpha`,
// else 24 bits. False for a null QImage.
bool Assign(DIImage_& image, const QImage& picture, bool withAlpha);

// A new handle holding the picture (32 bits, straight alpha); null for a null
// picture.
__attribute__((visibility("default"))) HDIIMAGE CreateFromQImage(const QImage& picture);

// A QImage (ARGB32, top row first) of a 24- or 32-bit bottom-up or top-down
// device-independent picture; a null QImage for any other depth or a null
// pointer. 24-bit pictures come out opaque.
__attribute__((visibility("default"))) QImage ToQImage(const BITMAPINFOHEADER* header,
                                                       const uint8_t* bits);

} // namespace imageproc

// What the transition plug-ins share: the plug-in exports' shape, the
// progress of a render, and blending helpers over planar 4:2:0 pictures.
//
// A plug-in is a library "tp<Name>.so" in the folder "Transitions" beside
// Fadeworks exporting GetTransType, GetTransCount and GetTransInfo. Every
// transition shows the from picture at position 0 and the to picture at the
// end of its duration.
#pragma once
#include "MediaTypes.h"

#include <algorithm>
#include <cstdint>

#define TRANSITION_API extern "C" __attribute__((visibility("default")))

namespace transkit {

// How far the transition is, 0 to 1 (1 when the duration is not positive).
double Progress(const TransParam* param);

// Row y of a plane (0 luma, 1 and 2 chroma) of a picture.
uint8_t* PlaneRow(const TransFrame* f, int plane, int y);

// a and b mixed by m, the share (0 to 256) of b.
inline uint8_t Mix(int a, int b, int m)
{
    return uint8_t((a * (256 - m) + b * m + 128) >> 8);
}

// dest = from and to mixed sample by sample by the mask: mask(x, y) gives the
// share (0 to 256) of the to picture at the point (x, y) in picture
// coordinates, asked at each pixel's centre and, for a chroma sample, at the
// centre of its 2 x 2 block. Works on any plane strides. The mask is a
// callable the compiler inlines: it is asked for every sample of every
// picture of a transition.
template <typename Mask>
void MaskBlend(TransFrame* dest, const TransFrame* from, const TransFrame* to, Mask&& mask)
{
    const int w = dest->width, h = dest->height;
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = PlaneRow(from, 0, y);
        const uint8_t* b = PlaneRow(to, 0, y);
        uint8_t* d = PlaneRow(dest, 0, y);
        const double cy = y + 0.5;
        for (int x = 0; x < w; ++x)
            d[x] = Mix(a[x], b[x], mask(x + 0.5, cy));
    }
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < ch; ++y) {
            const uint8_t* a = PlaneRow(from, plane, y);
            const uint8_t* b = PlaneRow(to, plane, y);
            uint8_t* d = PlaneRow(dest, plane, y);
            const double cy = std::min(2.0 * y + 1.0, h - 0.5);
            for (int x = 0; x < cw; ++x)
                d[x] = Mix(a[x], b[x], mask(std::min(2.0 * x + 1.0, w - 0.5), cy));
        }
    }
}


// Copies a whole picture.
void CopyPicture(TransFrame* dest, const TransFrame* src);

// Moves pictures: dest shows `a` shifted by (ax, ay) pixels and `b` shifted by
// (bx, by); a pixel covered by neither keeps black. Where both cover a pixel
// b wins. Offsets are rounded to even values so that chroma moves with luma.
void Shift(TransFrame* dest, const TransFrame* a, int ax, int ay, const TransFrame* b, int bx,
           int by);

// A TransInfo for the plug-in's table.
TransInfo Info(int kind, const char* id, TransYUVProc yuv, TransRGBProc rgb);

} // namespace transkit

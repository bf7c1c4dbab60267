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
#include <optional>
#include <vector>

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

// A stretch of a row where every sample takes the same share (0 to 256) of
// the to picture.
struct MaskRun {
    int begin, end;
    int share;
};

// dest row = a and b by the runs: one picture's runs copied whole, the
// others mixed.
void BlendRow(uint8_t* d, const uint8_t* a, const uint8_t* b, const std::vector<MaskRun>& runs);

// dest = from and to mixed sample by sample by the mask: mask(x, y) gives the
// share (0 to 256) of the to picture at the point (x, y) in picture
// coordinates, asked at each pixel's centre and, for a chroma sample, at the
// centre of its 2 x 2 block. Works on any plane strides. rowKey(y) tells rows
// whose masks are the same (rows of a plane with equal keys in a row share
// one): the mask is worked out, and cut into runs, once per such stretch of
// rows. Both are callables the compiler inlines.
template <typename Mask, typename RowKey>
void MaskBlend(TransFrame* dest, const TransFrame* from, const TransFrame* to, Mask&& mask, RowKey&& rowKey)
{
    const int w = dest->width, h = dest->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<MaskRun> runs;
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane ? cw : w, ph = plane ? ch : h;
        std::optional<decltype(rowKey(0.0))> last;
        for (int y = 0; y < ph; ++y) {
            const double cy = plane ? std::min(2.0 * y + 1.0, h - 0.5) : y + 0.5;
            const auto key = rowKey(cy);
            if (!last || *last != key) {
                runs.clear();
                for (int x = 0; x < pw; ++x) {
                    const int share = mask(plane ? std::min(2.0 * x + 1.0, w - 0.5) : x + 0.5, cy);
                    if (!runs.empty() && runs.back().share == share)
                        runs.back().end = x + 1;
                    else
                        runs.push_back({x, x + 1, share});
                }
                last = key;
            }
            BlendRow(PlaneRow(dest, plane, y), PlaneRow(from, plane, y), PlaneRow(to, plane, y), runs);
        }
    }
}

// The row key of a mask that does not change from row to row.
inline int SameRows(double)
{
    return 0;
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

// tpFade: the transitions of type "Fade": a cross-fade, a dissolve (a
// scatter of squares) and a fade through black.
#include "TransitionKit.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include <algorithm>

using namespace transkit;

namespace {

int Fade(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const int m = int(Progress(param) * 256 + 0.5);
    MaskBlend(dest, from, to, [m](double, double) { return m; }, SameRows);
    return 0;
}

// A square's turn in the scatter, 0 to 65535.
inline uint32_t Turn(uint32_t x, uint32_t y)
{
    uint32_t h = x * 73856093u ^ y * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 0xFFFF;
}

// The side of the scatter's squares, in pixels: the side of the
// macroblocks the encoder codes a picture in. A macroblock then shows one
// picture or the other, which the encoder predicts from the pictures
// before or skips; a scatter of single pixels is noise to it, which costs a
// title twice the bits of the cut and, at the lowest quality, GOPs made
// again where it runs the buffer dry (squares of 8 pixels, a block, still
// cost 1.37 times the cut's bits and 1.2 times its CPU; of 16, 1.16 and
// about 1.05).
constexpr int kSquare = 16;

// The scatter's squares chosen row by row: a square is the to picture's once
// its turn has come, a chroma sample as the luma pixel at the centre of its
// 2 x 2 block (in an odd picture, the last row's and column's as the pixel at
// the edge).
int Dissolve(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double p = Progress(param);
    if (p >= 1.0) {
        CopyPicture(dest, to);
        return 0;
    }
    const auto due = uint32_t(std::ceil(p * 65536.0));  // turns below it have come
    const int w = dest->width, h = dest->height;
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane ? (w + 1) / 2 : w, ph = plane ? (h + 1) / 2 : h;
        for (int y = 0; y < ph; ++y) {
            const auto sy = uint32_t(plane ? std::min(2 * y + 1, h - 1) : y) / kSquare;
            const uint8_t* a = PlaneRow(from, plane, y);
            const uint8_t* b = PlaneRow(to, plane, y);
            uint8_t* d = PlaneRow(dest, plane, y);
            // A square's stretch of the row at once, from the picture its
            // turn says.
            for (int x = 0; x < pw;) {
                const auto sx = uint32_t(plane ? std::min(2 * x + 1, w - 1) : x) / kSquare;
                // Just past the square's columns (at an odd picture's right
                // edge the next stretch can be of the same square, and takes
                // the same picture).
                const int end = std::min(pw, int(sx + 1) * (plane ? kSquare / 2 : kSquare));
                const uint8_t* src = Turn(sx, sy) < due ? b : a;
                std::memmove(d + x, src + x, size_t(end - x));  // dest may be one of the two
                x = end;
            }
        }
    }
    return 0;
}

// The first half fades the from picture to black, the second half fades the
// to picture in from black.
int FadeBlack(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double p = Progress(param);
    // Black, built in dest itself: every sample set to video black first.
    TransFrame black = *dest;
    Shift(dest, from, dest->width, 0, from, dest->width, 0);
    const int m = int(std::min(1.0, p < 0.5 ? p * 2 : p * 2 - 1) * 256 + 0.5);
    const auto even = [m](double, double) { return m; };
    if (p < 0.5)
        MaskBlend(dest, from, &black, even, SameRows);
    else
        MaskBlend(dest, &black, to, even, SameRows);
    return 0;
}

const TransInfo kInfos[] = {
    Info(kTransKindYUV420, "Fade", Fade, nullptr),
    Info(kTransKindYUV420, "Dissolve", Dissolve, nullptr),
    Info(kTransKindYUV420, "FadeBlack", FadeBlack, nullptr),
};

} // namespace

TRANSITION_API const char* GetTransType() { return "Fade"; }
TRANSITION_API int GetTransCount() { return int(std::size(kInfos)); }
TRANSITION_API const TransInfo* GetTransInfo(int i)
{
    return i >= 0 && i < GetTransCount() ? &kInfos[i] : nullptr;
}

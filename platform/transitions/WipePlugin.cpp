// tpWipe: the transitions of type "Wipe": the to picture uncovered behind a
// moving edge (left, right, up, down), a growing circle, a clock hand,
// blinds and a checker board.
#include "TransitionKit.h"

#include <iterator>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace transkit;

namespace {

int Hard(bool to)
{
    return to ? 256 : 0;
}

int Right(double x, double, int w, int, double p, const void*) { return Hard(x < p * w); }
int Left(double x, double, int w, int, double p, const void*) { return Hard(x >= (1 - p) * w); }
int Down(double, double y, int, int h, double p, const void*) { return Hard(y < p * h); }
int Up(double, double y, int, int h, double p, const void*) { return Hard(y >= (1 - p) * h); }

int BlindsH(double, double y, int, int h, double p, const void*)
{
    const double band = std::max(2.0, h / 10.0);
    return Hard(std::fmod(y, band) < p * band || p >= 1);
}

int BlindsV(double x, double, int w, int, double p, const void*)
{
    const double band = std::max(2.0, w / 10.0);
    return Hard(std::fmod(x, band) < p * band || p >= 1);
}

// Even cells fill in the first half, odd cells in the second.
int Checker(double x, double y, int w, int h, double p, const void*)
{
    const double cw = std::max(2.0, w / 8.0), ch = std::max(2.0, h / 8.0);
    const int cell = int(x / cw) + int(y / ch);
    const double q = std::clamp(cell % 2 ? 2 * p - 1 : 2 * p, 0.0, 1.0);
    return Hard(std::fmod(x, cw) < q * cw || q >= 1);
}

#define WIPE(Name, Mask)                                                                   \
    int Name(TransFrame* dest, const TransFrame* from, const TransFrame* to,               \
             const TransParam* param)                                                      \
    {                                                                                      \
        MaskBlend(dest, from, to, Progress(param), Mask);                                  \
        return 0;                                                                          \
    }
WIPE(WipeRight, Right)
WIPE(WipeLeft, Left)
WIPE(WipeDown, Down)
WIPE(WipeUp, Up)
WIPE(BlindsHorizontal, BlindsH)
WIPE(BlindsVertical, BlindsV)
WIPE(CheckerBoard, Checker)
#undef WIPE

// A circle growing from the centre, with a soft rim, drawn on full-size
// chroma with alpha (4:4:4 frames).
int Iris(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double p = Progress(param);
    const int w = dest->width, h = dest->height;
    const double cx = w / 2.0, cy = h / 2.0, reach = std::hypot(cx, cy) + 2.0;
    const double r = p * reach;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            int m = p >= 1 ? 256 : p <= 0 ? 0 : int(std::clamp((r - d) / 1.5 + 0.5, 0.0, 1.0) * 256);
            size_t iy = size_t(y) * dest->strideY + x, iu = size_t(y) * dest->strideU + x;
            size_t fy = size_t(y) * from->strideY + x, fu = size_t(y) * from->strideU + x;
            size_t ty = size_t(y) * to->strideY + x, tu = size_t(y) * to->strideU + x;
            dest->y[iy] = uint8_t((from->y[fy] * (256 - m) + to->y[ty] * m + 128) >> 8);
            dest->u[iu] = uint8_t((from->u[fu] * (256 - m) + to->u[tu] * m + 128) >> 8);
            dest->v[iu] = uint8_t((from->v[fu] * (256 - m) + to->v[tu] * m + 128) >> 8);
        }
    }
    return 0;
}

// A clock hand sweeping from twelve o'clock, drawn on 32-bit RGB images.
int Clock(TransImage* dest, const TransImage* from, const TransImage* to, const TransParam* param)
{
    const double p = Progress(param);
    const int w = dest->header->biWidth, h = dest->header->biHeight;
    const double cx = w / 2.0, cy = h / 2.0, sweep = p * 2 * M_PI;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double a = std::atan2(x + 0.5 - cx, cy - (y + 0.5));
            if (a < 0)
                a += 2 * M_PI;
            const bool showTo = p >= 1 || a < sweep;
            const size_t i = (size_t(y) * w + x) * 4;
            std::memcpy(dest->bits + i, (showTo ? to : from)->bits + i, 4);
        }
    }
    return 0;
}

const TransInfo kInfos[] = {
    Info(kTransKindYUV420, "WipeLeft", WipeLeft, nullptr),
    Info(kTransKindYUV420, "WipeRight", WipeRight, nullptr),
    Info(kTransKindYUV420, "WipeUp", WipeUp, nullptr),
    Info(kTransKindYUV420, "WipeDown", WipeDown, nullptr),
    Info(kTransKindYUV444A, "Iris", Iris, nullptr),
    Info(2, "Clock", nullptr, Clock),
    Info(kTransKindYUV420, "BlindsHorizontal", BlindsHorizontal, nullptr),
    Info(kTransKindYUV420, "BlindsVertical", BlindsVertical, nullptr),
    Info(kTransKindYUV420, "CheckerBoard", CheckerBoard, nullptr),
};

} // namespace

TRANSITION_API const char* GetTransType() { return "Wipe"; }
TRANSITION_API int GetTransCount() { return int(std::size(kInfos)); }
TRANSITION_API const TransInfo* GetTransInfo(int i)
{
    return i >= 0 && i < GetTransCount() ? &kInfos[i] : nullptr;
}

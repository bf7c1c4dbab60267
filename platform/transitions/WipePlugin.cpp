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

// The part of a band of the given size that lies before v (v >= 0).
inline double InBand(double v, double band)
{
    return v - band * int(v / band);
}

int WipeRight(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double edge = Progress(param) * dest->width;
    MaskBlend(dest, from, to, [edge](double x, double) { return Hard(x < edge); }, SameRows);
    return 0;
}

int WipeLeft(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double edge = (1 - Progress(param)) * dest->width;
    MaskBlend(dest, from, to, [edge](double x, double) { return Hard(x >= edge); }, SameRows);
    return 0;
}

int WipeDown(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double edge = Progress(param) * dest->height;
    const auto shown = [edge](double y) { return y < edge; };
    MaskBlend(dest, from, to, [=](double, double y) { return Hard(shown(y)); }, shown);
    return 0;
}

int WipeUp(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double edge = (1 - Progress(param)) * dest->height;
    const auto shown = [edge](double y) { return y >= edge; };
    MaskBlend(dest, from, to, [=](double, double y) { return Hard(shown(y)); }, shown);
    return 0;
}

int BlindsHorizontal(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double p = Progress(param), band = std::max(2.0, dest->height / 10.0);
    const auto shown = [=](double y) { return InBand(y, band) < p * band || p >= 1; };
    MaskBlend(dest, from, to, [=](double, double y) { return Hard(shown(y)); }, shown);
    return 0;
}

int BlindsVertical(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double p = Progress(param), band = std::max(2.0, dest->width / 10.0);
    MaskBlend(dest, from, to, [=](double x, double) { return Hard(InBand(x, band) < p * band || p >= 1); }, SameRows);
    return 0;
}

// Even cells fill in the first half, odd cells in the second.
int CheckerBoard(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double p = Progress(param);
    const double cw = std::max(2.0, dest->width / 8.0), ch = std::max(2.0, dest->height / 8.0);
    const double even = std::clamp(2 * p, 0.0, 1.0), odd = std::clamp(2 * p - 1, 0.0, 1.0);
    MaskBlend(dest, from, to, [=](double x, double y) {
        const double q = (int(x / cw) + int(y / ch)) % 2 ? odd : even;
        return Hard(InBand(x, cw) < q * cw || q >= 1);
    }, [ch](double y) { return int(y / ch) % 2; });
    return 0;
}

// A circle growing from the centre, with a soft rim, drawn on full-size
// chroma with alpha (4:4:4 frames). Only the rim, 1.5 pixels wide, needs the
// distance itself: inside and outside it the squared distance tells.
int Iris(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    const double p = Progress(param);
    const int w = dest->width, h = dest->height;
    const double cx = w / 2.0, cy = h / 2.0, reach = std::hypot(cx, cy) + 2.0;
    const double r = p * reach;
    const double inner = r - 0.75, outer = r + 0.75;
    const double inside = inner > 0 ? inner * inner : -1, outside = outer * outer;
    for (int y = 0; y < h; ++y) {
        const double dy = y + 0.5 - cy, dy2 = dy * dy;
        const uint8_t* f[3] = {from->y + size_t(y) * from->strideY, from->u + size_t(y) * from->strideU,
                               from->v + size_t(y) * from->strideV};
        const uint8_t* t[3] = {to->y + size_t(y) * to->strideY, to->u + size_t(y) * to->strideU,
                               to->v + size_t(y) * to->strideV};
        uint8_t* d[3] = {dest->y + size_t(y) * dest->strideY, dest->u + size_t(y) * dest->strideU,
                         dest->v + size_t(y) * dest->strideV};
        const auto copy = [&](const uint8_t* const* src, int x0, int x1) {
            for (int i = 0; x1 > x0 && i < 3; ++i)
                std::memcpy(d[i] + x0, src[i] + x0, size_t(x1 - x0));
        };
        const auto mix = [&](int x0, int x1) {
            for (int x = x0; x < x1; ++x) {
                const double dx = x + 0.5 - cx, d2 = dx * dx + dy2;
                const int m = d2 <= inside    ? 256
                              : d2 >= outside ? 0
                                              : int(std::clamp((r - std::sqrt(d2)) / 1.5 + 0.5, 0.0, 1.0) * 256);
                for (int i = 0; i < 3; ++i)
                    d[i][x] = Mix(f[i][x], t[i][x], m);
            }
        };
        if (p >= 1 || p <= 0 || dy2 >= outside) {
            copy(p >= 1 ? t : f, 0, w);
            continue;
        }
        // The row crosses the rim: the from picture beyond it, the to picture
        // well inside, the mask worked out only near it (a pixel's margin
        // either side keeps every sample as the distance itself gives it).
        const double out = std::sqrt(outside - dy2);
        const int a = std::clamp(int(std::floor(cx - 0.5 - out)) - 1, 0, w);
        const int b = std::clamp(int(std::ceil(cx - 0.5 + out)) + 2, a, w);
        copy(f, 0, a);
        copy(f, b, w);
        const double in = inside - dy2 > 0 ? std::sqrt(inside - dy2) : -1;
        const int c = std::clamp(int(std::ceil(cx - 0.5 - in)) + 1, a, b);
        const int e = std::clamp(int(std::floor(cx - 0.5 + in)), c, b);
        if (in < 2) {
            mix(a, b);
            continue;
        }
        mix(a, c);
        copy(t, c, e);
        mix(e, b);
    }
    return 0;
}

// Whether the point (u right, v up from the centre) lies before a clock hand
// that has swept s (0 to 2 pi) from twelve o'clock, clockwise, whose
// direction is (sin s, cos s): by the side of the hand it lies on, no angle
// worked out.
inline bool Swept(double u, double v, double s, double sinS, double cosS)
{
    const bool before = sinS * v - cosS * u > 0;
    if (u > 0)
        return s > M_PI || before;
    if (u < 0)
        return s > M_PI && before;
    return v >= 0 ? s > 0 : s > M_PI;  // on the line through twelve and six
}

// A clock hand sweeping from twelve o'clock, drawn on 32-bit RGB images.
// Left of the centre column and right of it the hand crosses a row at most
// once (which side of it a pixel lies on changes once along the row), so each
// part of a row is copied in at most two runs, the crossing found by halving.
int Clock(TransImage* dest, const TransImage* from, const TransImage* to, const TransParam* param)
{
    const double p = Progress(param);
    const int w = dest->header->biWidth, h = dest->header->biHeight;
    const double cx = w / 2.0, cy = h / 2.0, sweep = p * 2 * M_PI;
    const double sinS = std::sin(sweep), cosS = std::cos(sweep);
    // The first column right of the centre line or on it, and the first right of it.
    const int onLine = std::clamp(int(std::ceil(cx - 0.5)), 0, w);
    const int right = onLine < w && onLine + 0.5 == cx ? onLine + 1 : onLine;
    for (int y = 0; y < h; ++y) {
        const double v = cy - (y + 0.5);
        const size_t row = size_t(y) * w * 4;
        const auto showTo = [&](int x) { return p >= 1 || Swept(x + 0.5 - cx, v, sweep, sinS, cosS); };
        const auto copy = [&](bool fromTo, int x0, int x1) {
            std::memcpy(dest->bits + row + size_t(x0) * 4, (fromTo ? to : from)->bits + row + size_t(x0) * 4,
                        size_t(x1 - x0) * 4);
        };
        const auto runs = [&](int x0, int x1) {
            if (x0 >= x1)
                return;
            const bool first = showTo(x0);
            if (showTo(x1 - 1) == first) {
                copy(first, x0, x1);
                return;
            }
            int same = x0, other = x1 - 1;
            while (other - same > 1) {
                const int m = same + (other - same) / 2;
                (showTo(m) == first ? same : other) = m;
            }
            copy(first, x0, other);
            copy(!first, other, x1);
        };
        runs(0, onLine);
        runs(onLine, right);
        runs(right, w);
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

// tpFade: the transitions of type "Fade": a cross-fade, a dissolve and a
// fade through black.
#include "TransitionKit.h"

#include <iterator>

#include <algorithm>

using namespace transkit;

namespace {

int Even(double, double, int, int, double p, const void*)
{
    return int(p * 256 + 0.5);
}

// A fixed scatter of thresholds: each pixel switches once its turn comes.
int Scatter(double x, double y, int, int, double p, const void*)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xFFFF) < p * 65536.0 || p >= 1.0 ? 256 : 0;
}

int Fade(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    MaskBlend(dest, from, to, Progress(param), Even);
    return 0;
}

int Dissolve(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param)
{
    MaskBlend(dest, from, to, Progress(param), Scatter);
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
    if (p < 0.5)
        MaskBlend(dest, from, &black, std::min(1.0, p * 2), Even);
    else
        MaskBlend(dest, &black, to, std::min(1.0, p * 2 - 1), Even);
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

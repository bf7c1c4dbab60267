// tpSlide: the transitions of type "Slide": the to picture sliding in over
// the from picture, or pushing it out, in four directions.
#include "TransitionKit.h"

#include <iterator>

#include <cmath>

using namespace transkit;

namespace {

struct Move {
    int dx, dy;  // direction the pictures travel
};

// Slide: the from picture stays, the to picture travels in over it.
int Slide(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param,
          Move m)
{
    const double rest = 1.0 - Progress(param);
    const int ox = -m.dx * int(std::lround(rest * dest->width));
    const int oy = -m.dy * int(std::lround(rest * dest->height));
    Shift(dest, from, 0, 0, to, ox, oy);
    return 0;
}

// Push: both travel together, the to picture pushing the from picture out.
int Push(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam* param,
         Move m)
{
    const double p = Progress(param);
    const int fx = m.dx * int(std::lround(p * dest->width));
    const int fy = m.dy * int(std::lround(p * dest->height));
    const int tx = fx - m.dx * dest->width, ty = fy - m.dy * dest->height;
    Shift(dest, from, fx, fy, to, tx, ty);
    return 0;
}

#define DIRECTED(Kind, Name, dx, dy)                                                       \
    int Kind##Name(TransFrame* d, const TransFrame* f, const TransFrame* t,                \
                   const TransParam* p)                                                    \
    {                                                                                      \
        return Kind(d, f, t, p, Move{dx, dy});                                             \
    }
DIRECTED(Slide, Left, -1, 0)
DIRECTED(Slide, Right, 1, 0)
DIRECTED(Slide, Up, 0, -1)
DIRECTED(Slide, Down, 0, 1)
DIRECTED(Push, Left, -1, 0)
DIRECTED(Push, Right, 1, 0)
DIRECTED(Push, Up, 0, -1)
DIRECTED(Push, Down, 0, 1)
#undef DIRECTED

const TransInfo kInfos[] = {
    Info(kTransKindYUV420, "SlideLeft", SlideLeft, nullptr),
    Info(kTransKindYUV420, "SlideRight", SlideRight, nullptr),
    Info(kTransKindYUV420, "SlideUp", SlideUp, nullptr),
    Info(kTransKindYUV420, "SlideDown", SlideDown, nullptr),
    Info(kTransKindYUV420, "PushLeft", PushLeft, nullptr),
    Info(kTransKindYUV420, "PushRight", PushRight, nullptr),
    Info(kTransKindYUV420, "PushUp", PushUp, nullptr),
    Info(kTransKindYUV420, "PushDown", PushDown, nullptr),
};

} // namespace

TRANSITION_API const char* GetTransType() { return "Slide"; }
TRANSITION_API int GetTransCount() { return int(std::size(kInfos)); }
TRANSITION_API const TransInfo* GetTransInfo(int i)
{
    return i >= 0 && i < GetTransCount() ? &kInfos[i] : nullptr;
}

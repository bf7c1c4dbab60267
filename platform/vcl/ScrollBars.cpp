/*
 * Keeps a scroll model for each window's two bars in a map keyed by handle and mirrors it into a
 * QScrollBar. A call finds its model through BarOf, takes in a position the user scrolled to,
 * changes and clamps the model, then pushes it to Qt and redraws on request. The three setters and
 * GetScrollInfo go through the table in Current(), while the other functions work on the model
 * directly. The order matters: Mirror overwrites the Qt value, so CurrentPos has to be read first.
 */
#include "ScrollBars.h"

#include "Forms.h"

#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <map>

namespace vcl {

namespace {

struct Bar {
    // Becomes null by itself when the bar is destroyed; QtBar then makes a new hidden one.
    QPointer<QScrollBar> qt;
    bool own = false;  // the hidden bar made here
    int min = 0;
    // The last unit of the range, inclusive, not the highest position; MaxPos takes the page off.
    int max = 0;
    UINT page = 0;
    int pos = 0;
    bool shown = false;
    UINT disabled = ESB_ENABLE_BOTH;
};

struct WindowBars {
    QPointer<QWidget> window;
    Bar bars[2];
};

// BarOf hands out pointers into this map; a std::map keeps them valid while other windows are
// added.
std::map<HWND, WindowBars>& Models()
{
    static std::map<HWND, WindowBars> models;
    return models;
}

QWidget* WindowWidget(HWND hwnd)
{
    return IsWindow(hwnd) ? qobject_cast<QWidget*>(WindowTarget(hwnd)) : nullptr;
}

// The model of a window (made on first use); null for a handle that is no window.
WindowBars* Model(HWND hwnd)
{
    QWidget* w = WindowWidget(hwnd);
    if (!w)
        return nullptr;
    auto& models = Models();
    auto it = models.find(hwnd);
    // A handle can come back with another widget behind it; the model then starts anew instead of
    // passing on the old window's state.
    if (it != models.end() && it->second.window == w)
        return &it->second;
    WindowBars& wb = models[hwnd];
    wb = WindowBars{};
    wb.window = w;
    QObject::connect(w, &QObject::destroyed, [hwnd] { Models().erase(hwnd); });
    return &wb;
}

Bar* BarOf(HWND hwnd, int bar)
{
    if (bar != SB_HORZ && bar != SB_VERT)
        return nullptr;
    WindowBars* wb = Model(hwnd);
    return wb ? &wb->bars[bar] : nullptr;
}

// The highest position that still fills a page: range 0 to 99 with page 10 gives 99 - 9 = 90.
// Pages 0 and 1 both give max, and the result is never below min.
int MaxPos(const Bar& b)
{
    return std::max(b.min, b.max - std::max(int(b.page) - 1, 0));
}

// Whether there is anything to scroll: over 0 to 99 a page of 99 still needs the bar, one of 100
// does not. The sum is done in 64 bits because max - min can exceed an int.
bool Needed(const Bar& b)
{
    return b.page == 0 ? b.max > b.min : (long long)b.page <= (long long)b.max - b.min;
}

QScrollBar* QtBar(HWND hwnd, int bar, Bar& b)
{
    if (!b.qt) {
        QWidget* w = WindowWidget(hwnd);
        // The window is the parent, so Qt deletes the hidden bar along with it.
        auto* s = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, w);
        s->hide();
        s->setTracking(false);  // a thumb being dragged moves only the track position
        b.qt = s;
        b.own = true;
    }
    return b.qt;
}

// The model into the Qt bar.
void Mirror(HWND hwnd, int bar, Bar& b)
{
    QScrollBar* s = QtBar(hwnd, bar, b);
    // Without this an attached bar's rangeChanged would write the model again while it is being
    // mirrored.
    const QSignalBlocker quiet(s);
    s->setRange(b.min, MaxPos(b));
    s->setPageStep(int(std::min<UINT>(b.page, INT_MAX)));
    s->setValue(b.pos);
    // One disabled arrow leaves the Qt bar usable; only both together disable it.
    s->setEnabled(b.disabled != ESB_DISABLE_BOTH);
}

// A position the user moved the Qt bar to is the model's.
int CurrentPos(Bar& b)
{
    // While the thumb is held the model keeps its position, and the drag shows only as the track
    // position.
    if (b.qt && !b.qt->isSliderDown())
        b.pos = b.qt->value();
    return b.pos;
}

void SetStyleBit(HWND hwnd, int bar, bool shown)
{
    if (auto* c = TWinControl::FromHandle(hwnd)) {
        const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        // The old style is kept so that a form recomputes its non-client area only on a real
        // change.
        const DWORD was = c->Style();
        c->SetStyle(shown ? (was | bit) : (was & ~bit));
        // A form keeps the bars' room outside its client area.
        if (auto* f = dynamic_cast<TCustomForm*>(c); f && c->Style() != was)
            f->NonClientChanged();
    }
}

void Redraw(HWND hwnd)
{
    if (auto* f = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(hwnd)))
        f->RedrawNonClient();
    else if (QWidget* w = WindowWidget(hwnd))
        w->update();
}

void ClampPos(Bar& b)
{
    // MaxPos is never below min, which std::clamp requires of its bounds.
    b.pos = std::clamp(b.pos, b.min, MaxPos(b));
}

int ModelSetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw)
{
    Bar* b = BarOf(hwnd, bar);
    // Two sizes are accepted, the whole structure (28) and the one without nTrackPos (24), a field
    // this function does not read.
    if (!b || !si || (si->cbSize != sizeof(SCROLLINFO) && si->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
        return 0;
    // Takes in the user's scrolling first; otherwise a call without SIF_POS would have Mirror put
    // the old position back.
    CurrentPos(*b);
    if (si->fMask & SIF_RANGE) {
        b->min = si->nMin;
        b->max = std::max(si->nMin, si->nMax);
    }
    if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
        const long long units = (long long)b->max - b->min + 1;
        const UINT page = (si->fMask & SIF_PAGE) ? si->nPage : b->page;
        // A page is at most the whole range: 25 over 0 to 9 becomes 10, which leaves 0 as the only
        // position.
        b->page = UINT(std::min<long long>(page, units));
    }
    if (si->fMask & SIF_POS)
        b->pos = si->nPos;
    ClampPos(*b);
    // A call that sets only the position leaves the bar's visibility alone.
    if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
        const bool needed = Needed(*b);
        if (si->fMask & SIF_DISABLENOSCROLL) {
            // Kept on screen, its arrows disabled while nothing scrolls.
            b->shown = true;
            b->disabled = needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
        } else {
            b->shown = needed;
        }
        SetStyleBit(hwnd, bar, b->shown);
    }
    Mirror(hwnd, bar, *b);
    if (redraw)
        Redraw(hwnd);
    // The position after clamping: asking for 95 with range 0 to 99 and page 10 answers 90.
    return b->pos;
}

int ModelSetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    Bar* b = BarOf(hwnd, bar);
    if (!b)
        return 0;
    const int previous = CurrentPos(*b);
    b->pos = pos;
    ClampPos(*b);
    Mirror(hwnd, bar, *b);
    if (redraw)
        Redraw(hwnd);
    return previous;
}

BOOL ModelSetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    Bar* b = BarOf(hwnd, bar);
    // Refused before anything changes; the difference is taken in 64 bits so that it cannot
    // overflow.
    if (!b || (long long)maxPos - minPos > INT_MAX)
        return FALSE;
    CurrentPos(*b);
    b->min = minPos;
    b->max = std::max(minPos, maxPos);
    // A page set earlier stays in force, cut to the new range.
    b->page = UINT(std::min<long long>(b->page, (long long)b->max - b->min + 1));
    ClampPos(*b);
    b->shown = Needed(*b);
    SetStyleBit(hwnd, bar, b->shown);
    Mirror(hwnd, bar, *b);
    if (redraw)
        Redraw(hwnd);
    return TRUE;
}

BOOL ModelGetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si)
{
    Bar* b = BarOf(hwnd, bar);
    if (!b || !si || !(si->fMask & SIF_ALL))
        return FALSE;
    const int pos = CurrentPos(*b);
    if (si->fMask & SIF_RANGE) {
        si->nMin = b->min;
        si->nMax = b->max;
    }
    if (si->fMask & SIF_PAGE)
        si->nPage = b->page;
    if (si->fMask & SIF_POS)
        si->nPos = pos;
    // Differs from the position only while the thumb is being dragged.
    if (si->fMask & SIF_TRACKPOS)
        si->nTrackPos = b->qt && b->qt->isSliderDown() ? b->qt->sliderPosition() : pos;
    return TRUE;
}

const ScrollFunctions kOriginal{ModelSetScrollInfo, ModelSetScrollPos, ModelSetScrollRange, ModelGetScrollInfo};

struct Redirect {
    // Has no null member at any time, so the public functions call through it unchecked.
    ScrollFunctions table = kOriginal;
    bool installed = false;
};

Redirect& Current()
{
    static Redirect r;
    return r;
}

} // namespace

const ScrollFunctions& OriginalScrollFunctions()
{
    return kOriginal;
}

bool RedirectScrollFunctions(const ScrollFunctions& replacements)
{
    Redirect& r = Current();
    if (r.installed)
        return true;
    // A null member falls back to the model's own function.
    r.table.SetScrollInfo = replacements.SetScrollInfo ? replacements.SetScrollInfo : kOriginal.SetScrollInfo;
    r.table.SetScrollPos = replacements.SetScrollPos ? replacements.SetScrollPos : kOriginal.SetScrollPos;
    r.table.SetScrollRange = replacements.SetScrollRange ? replacements.SetScrollRange : kOriginal.SetScrollRange;
    r.table.GetScrollInfo = replacements.GetScrollInfo ? replacements.GetScrollInfo : kOriginal.GetScrollInfo;
    r.installed = true;
    return true;
}

bool RestoreScrollFunctions()
{
    Redirect& r = Current();
    if (!r.installed)
        return false;
    r.table = kOriginal;
    r.installed = false;
    return true;
}

bool ScrollFunctionsRedirected()
{
    return Current().installed;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    return Current().table.SetScrollInfo(hwnd, bar, info, redraw);
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    return Current().table.GetScrollInfo(hwnd, bar, info);
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    return Current().table.SetScrollPos(hwnd, bar, pos, redraw);
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    return Current().table.SetScrollRange(hwnd, bar, minPos, maxPos, redraw);
}

int GetScrollPos(HWND hwnd, int bar)
{
    Bar* b = BarOf(hwnd, bar);
    return b ? CurrentPos(*b) : 0;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    Bar* b = BarOf(hwnd, bar);
    if (!b || !minPos || !maxPos)
        return FALSE;
    *minPos = b->min;
    *maxPos = b->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (bar == SB_BOTH)
        return ShowScrollBar(hwnd, SB_HORZ, show) && ShowScrollBar(hwnd, SB_VERT, show);
    Bar* b = BarOf(hwnd, bar);
    if (!b)
        return FALSE;
    // Holds until the next range or page change decides visibility again.
    b->shown = show != FALSE;
    SetStyleBit(hwnd, bar, b->shown);
    Redraw(hwnd);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    if (bar == SB_BOTH) {
        // Both calls are made before the results are joined, since || would skip the vertical bar
        // after a success.
        const BOOL h = EnableScrollBar(hwnd, SB_HORZ, arrows);
        const BOOL v = EnableScrollBar(hwnd, SB_VERT, arrows);
        return h || v;
    }
    Bar* b = BarOf(hwnd, bar);
    if (!b || arrows > ESB_DISABLE_BOTH || b->disabled == arrows)
        return FALSE;
    b->disabled = arrows;
    Mirror(hwnd, bar, *b);
    Redraw(hwnd);
    return TRUE;
}

ScrollBarState GetScrollBarState(HWND hwnd, int bar)
{
    Bar* b = BarOf(hwnd, bar);
    return b ? ScrollBarState{b->shown, b->disabled} : ScrollBarState{};
}

QScrollBar* ScrollBarOf(HWND hwnd, int bar)
{
    Bar* b = BarOf(hwnd, bar);
    return b ? QtBar(hwnd, bar, *b) : nullptr;
}

void AttachScrollBar(HWND hwnd, int bar, QScrollBar* scrollBar)
{
    Bar* b = BarOf(hwnd, bar);
    if (!b || !scrollBar)
        return;
    // Only a bar made here is deleted; one attached earlier belongs to its widget.
    if (b->own && b->qt)
        delete b->qt.data();
    b->qt = scrollBar;
    b->own = false;
    // The widget's own range changes are the model's.
    QObject::connect(scrollBar, &QScrollBar::rangeChanged, scrollBar, [hwnd, bar](int min, int max) {
        // The model is looked up at each signal, as it may have been erased since the connection
        // was made.
        if (Bar* m = BarOf(hwnd, bar)) {
            m->min = min;
            m->max = max + std::max(int(m->page) - 1, 0);
        }
    });
    b->min = scrollBar->minimum();
    b->page = UINT(std::max(0, scrollBar->pageStep()));
    // The reverse of MaxPos: a Qt maximum of 90 with page 10 gives 99.
    b->max = scrollBar->maximum() + std::max(int(b->page) - 1, 0);
    b->pos = scrollBar->value();
}

} // namespace vcl

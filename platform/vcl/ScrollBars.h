// The standard scroll bars of a window: per window and bar (SB_HORZ,
// SB_VERT) a scroll model of range, page, position and track position over
// a QScrollBar (a hidden one of the window's own, or the one of a wrapped Qt
// scroll area), with the semantics of SetScrollInfo, GetScrollInfo,
// SetScrollPos, SetScrollRange, ShowScrollBar and EnableScrollBar.
//
// The setting functions and GetScrollInfo go through a table of functions
// that the skinned scroll bars redirect to their replacements once; the
// replacements reach the model's own behaviour through
// OriginalScrollFunctions().
#pragma once
#include "Messages.h"

class QScrollBar;

namespace vcl {

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28);

// EnableScrollBar arrows.
constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_LEFT = 1;
constexpr UINT ESB_DISABLE_UP = 1;
constexpr UINT ESB_DISABLE_LTUP = 1;
constexpr UINT ESB_DISABLE_RIGHT = 2;
constexpr UINT ESB_DISABLE_DOWN = 2;
constexpr UINT ESB_DISABLE_RTDN = 2;
constexpr UINT ESB_DISABLE_BOTH = 3;

// The redirected functions.
struct ScrollFunctions {
    int (*SetScrollInfo)(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) = nullptr;
    int (*SetScrollPos)(HWND hwnd, int bar, int pos, BOOL redraw) = nullptr;
    BOOL (*SetScrollRange)(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) = nullptr;
    BOOL (*GetScrollInfo)(HWND hwnd, int bar, SCROLLINFO* info) = nullptr;
};

// The model's own functions (what a replacement calls on).
const ScrollFunctions& OriginalScrollFunctions();
// Installs the replacements once (a null member keeps the model's own);
// later calls change nothing. Answers whether replacements are installed.
bool RedirectScrollFunctions(const ScrollFunctions& replacements);
// Takes the replacements away; false when none were installed.
bool RestoreScrollFunctions();
bool ScrollFunctionsRedirected();

// The functions our code calls. SetScrollInfo answers the new position,
// SetScrollPos the previous one; a handle that is no window gives 0/FALSE.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// FALSE when the arrows already are as asked.
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);

// What the drawing of a bar needs beyond SCROLLINFO: whether it is shown
// and which arrows are disabled (ESB_*).
struct ScrollBarState {
    bool shown = false;
    UINT disabledArrows = ESB_ENABLE_BOTH;
};
ScrollBarState GetScrollBarState(HWND hwnd, int bar);

// The QScrollBar behind a bar (made on first use; null for no window). A
// wrapper of a Qt scroll area gives its own bar instead, so that the
// model and the widget's scrolling are one.
QScrollBar* ScrollBarOf(HWND hwnd, int bar);
void AttachScrollBar(HWND hwnd, int bar, QScrollBar* scrollBar);

} // namespace vcl

// Window handles and messages. A handle comes from a process-wide table and
// is never reused; each is bound to one receiver on one thread. Posted
// messages travel through the Qt event loop of that thread and arrive in
// posting order; a handle that was destroyed, or never existed, is refused.
#pragma once
#include "WinTypes.h"

#include <functional>

class QObject;

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Binds a new handle to proc, called on the thread of target (which must
// outlive the handle or be destroyed with it: destroying target ends the
// handle). Used by platform/gui for windows that draw.
HWND RegisterWindowHandle(QObject* target, WindowProc proc);
// Ends a handle: later messages to it are refused; queued ones are dropped.
void UnregisterWindowHandle(HWND hwnd);

// A message-only window on the calling thread (which runs a Qt event loop):
// the libraries' hidden windows and the message targets callers register.
// proc gets WM_CREATE before this returns.
HWND CreateMessageWindow(WindowProc proc);
// Sends WM_DESTROY to a message-only window and ends its handle.
BOOL DestroyWindow(HWND hwnd);

BOOL IsWindow(HWND hwnd);
// Thread-safe; FALSE for a handle that is not live.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// On the receiver's thread: a direct call. From another thread: blocks until
// the receiver has handled it. 0 for a handle that is not live.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// WM_TIMER with wParam = id every elapseMs on the receiver's thread; setting
// an existing id again restarts it. Returns the id, 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The QObject that receives the handle's messages (null when not live).
QObject* WindowReceiver(HWND hwnd);

// Windows that draw, over Qt Widgets. A window of a registered class is a
// QWidget whose Qt events reach the class's window procedure as the
// messages a window procedure expects (WM_CREATE, WM_SIZE, WM_MOVE,
// WM_ERASEBKGND, WM_PAINT, mouse, keys, focus, WM_SHOWWINDOW, WM_DESTROY,
// WM_NCDESTROY);
// its handle comes from platform/win, so posted messages and timers reach
// the same procedure.
//
// Painting: each window keeps a picture of its client area. WM_PAINT draws
// into it between BeginPaint and EndPaint, only for the area made invalid
// (InvalidateRect, a resize, the first show); a device context from GetDC
// draws into it at any time and shows once released. The widget shows the
// picture, so QWidget::grab() gives what the window drew.
#pragma once
#include "GuiTypes.h"

class QWidget;

ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// WM_CREATE gets the CREATESTRUCTW; a procedure answering -1 refuses the
// window (null). Then WM_SIZE and WM_MOVE; WS_VISIBLE shows it. A child's
// parent must be a window of this layer or a control of platform/vcl. A
// popup or overlapped window with a parent is owned by it: a window of its
// own, kept above its owner, whose style stays as given (WS_POPUP without
// WS_CAPTION is frameless).
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// GWLP_USERDATA, GWLP_ID, or GWLP_WNDPROC (a new procedure; the old one is returned).
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
// GCLP_HCURSOR of the window's class; the old value is returned.
LONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL UpdateWindow(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
HWND GetParent(HWND hwnd);
// GW_OWNER (the owner of an owned window) and GW_CHILD (the first child).
HWND GetWindow(HWND hwnd, UINT relation);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
BOOL EnableWindow(HWND hwnd, BOOL enable);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// The state of Shift, Ctrl (VK_CONTROL) and Alt (VK_MENU) as the key or
// mouse message being handled was sent: 0x8000 set while the key is down.
// Other keys answer 0.
int16_t GetKeyState(int virtualKey);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);

namespace gui {

// Destroys any window: a window of this layer gets WM_DESTROY (its children
// after it), then WM_NCDESTROY (its children before it), and goes with its
// children; a message-only window goes through
// platform/win. FALSE for a handle that is not live.
BOOL DestroyWindow(HWND hwnd);

// The widget of a window of this layer (null for other handles), and the
// window of a widget. A window of this layer can be placed inside any Qt
// widget by reparenting its widget.
QWidget* WidgetOf(HWND hwnd);
HWND WindowOf(const QWidget* widget);

} // namespace gui

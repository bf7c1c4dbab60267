// Window wrapper classes: an object whose one virtual operation receives the
// messages of its window.
#pragma once
#include "GuiTypes.h"

// The message a drag (mouse move with the left button held after a press
// inside the window) reaches OnMessage as.
constexpr UINT WM_W32DRAG = 0x700;

class W32Wnd {
public:
    W32Wnd() = default;
    // Gives a taken-over window its procedure back (the window lives on);
    // otherwise destroys the window if it still exists.
    ~W32Wnd();
    W32Wnd(const W32Wnd&) = delete;
    W32Wnd& operator=(const W32Wnd&) = delete;

    // Non-zero when handled, with the answer in result. The base handles nothing.
    virtual int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                          int flag);

    // Takes over a window created elsewhere: its messages reach OnMessage,
    // unhandled ones its own procedure.
    BOOL Attach(HWND hwnd);
    HWND Handle() const { return m_hWnd; }

    // The procedure of a taken-over window.
    static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    // Handled answer, or the previous procedure's, or the default one.
    LRESULT Forward(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_prevProc = nullptr;
    int m_drag = 0;
};

// Owns windows of the class "Win32 View".
class W32View : public W32Wnd {
public:
    static BOOL RegisterWndClass();
    // Registers a class of windows run by W32View's window procedure, with the
    // arrow cursor; a second registration of a name fails harmlessly.
    static BOOL RegisterViewClass(const WCHAR* className, UINT style, HBRUSH background = nullptr);
    // A hidden top-level window titled "Win32 Main View"; object (this when
    // null) receives its messages.
    HWND Create(int left, int top, int width, int height, W32Wnd* object = nullptr);
    static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// A "Win32 View" made as a shown child of a given parent.
class W32SubView : public W32View {
public:
    HWND Create(int left, int top, int width, int height, W32Wnd* object, HWND parent);
};

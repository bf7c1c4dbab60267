/*
 * Ties objects to windows by keeping the object's address in the window's GWLP_USERDATA slot,
 * where the static window procedures look it up for each message. Windows made by the Create
 * methods receive the address at WM_CREATE through the creation parameter, while Attach stores it
 * in an existing window and swaps the procedure. A message is offered to OnMessage first and
 * otherwise goes on through Forward, except that W32View::WndProc finishes painting and dragging
 * itself. The destructor undoes whichever tie was made.
 */
#include "W32Wnd.h"

#include "GuiDraw.h"
#include "GuiWindows.h"

namespace {

constexpr char16_t kViewClass[] = u"Win32 View";

W32Wnd* ObjectOf(HWND hwnd)
{
    return reinterpret_cast<W32Wnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

} // namespace

W32Wnd::~W32Wnd()
{
    // Only Attach sets a previous procedure, so it marks a window that this object does not own.
    // Clearing m_hWnd here keeps the code below from destroying that window.
    if (m_prevProc) {
        if (IsWindow(m_hWnd)) {
            SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, LONG_PTR(m_prevProc));
            SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        }
        m_hWnd = nullptr;
        m_prevProc = nullptr;
    }
    // A parent may already have destroyed the window along with itself, hence the IsWindow test.
    if (m_hWnd && IsWindow(m_hWnd)) {
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);  // no message reaches a half-gone object
        gui::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

int W32Wnd::OnMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*, int)
{
    return 0;
}

BOOL W32Wnd::Attach(HWND hwnd)
{
    // An object serves one window at a time, and the handle must belong to a widget.
    if (!gui::WidgetOf(hwnd) || m_hWnd)
        return FALSE;
    m_hWnd = hwnd;
    // The address is stored before the procedure is swapped, so that the new procedure finds its
    // object from the first message on.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(this));
    m_prevProc = WNDPROC(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, LONG_PTR(&W32Wnd::WndProc)));
    return TRUE;
}

LRESULT W32Wnd::Forward(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (OnMessage(hwnd, msg, wParam, lParam, &result, 0))
        return result;
    // Either of these two procedures would look up the same object and come back here without end,
    // so the default procedure takes their place.
    if (m_prevProc && m_prevProc != &W32Wnd::WndProc && m_prevProc != &W32View::WndProc)
        return CallWindowProcW(m_prevProc, hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT W32Wnd::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The object is tied before the message is passed on, so OnMessage can already use Handle()
    // during WM_CREATE. Messages that arrive earlier find no object and get the default handling.
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (auto* object = static_cast<W32Wnd*>(cs->lpCreateParams)) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(object));
            object->m_hWnd = hwnd;
        }
    }
    W32Wnd* object = ObjectOf(hwnd);
    if (!object)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return object->Forward(hwnd, msg, wParam, lParam);
}

BOOL W32View::RegisterViewClass(const WCHAR* className, UINT style, HBRUSH background)
{
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = &W32View::WndProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return RegisterClassW(&wc) != 0;
}

BOOL W32View::RegisterWndClass()
{
    return RegisterViewClass(kViewClass, CS_HREDRAW | CS_VREDRAW);
}

HWND W32View::Create(int left, int top, int width, int height, W32Wnd* object)
{
    // The result is ignored because the class already exists from the second window on.
    RegisterWndClass();
    // m_hWnd is not set here but by WndProc during WM_CREATE, and on the object that was passed.
    // If that is another object, this one's own handle stays null.
    return CreateWindowExW(0, kViewClass, u"Win32 Main View", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           left, top, width, height, nullptr, nullptr, nullptr,
                           object ? object : this);
}

HWND W32SubView::Create(int left, int top, int width, int height, W32Wnd* object, HWND parent)
{
    RegisterWndClass();
    HWND hwnd = CreateWindowExW(0, kViewClass, u"Win32 Sub View", WS_CHILD | WS_CLIPCHILDREN, left,
                                top, width, height, parent, nullptr, nullptr,
                                object ? object : this);
    if (hwnd)
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

LRESULT W32View::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (auto* object = static_cast<W32Wnd*>(cs->lpCreateParams)) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(object));
            static_cast<W32View*>(object)->m_hWnd = hwnd;
        }
    }
    auto* object = static_cast<W32View*>(ObjectOf(hwnd));
    if (!object)
        return DefWindowProcW(hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The hook gets the device context in wParam, between BeginPaint and EndPaint, so a
        // handler must not call BeginPaint itself. Its result is dropped and the answer is 0
        // either way.
        HDC dc = BeginPaint(hwnd, &ps);
        LRESULT result = 0;
        if (!object->OnMessage(hwnd, WM_PAINT, WPARAM(dc), 0, &result, 0)) {
            RECT client;
            GetClientRect(hwnd, &client);
            SetBkColor(dc, RGB(0, 0, 0));
            // Without any text, ETO_OPAQUE just fills the rectangle with the background colour.
            ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        object->m_drag = 1;
        // Capture keeps moves and the release coming to this window when the pointer leaves it;
        // without it m_drag could stay set.
        SetCapture(hwnd);
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        object->m_drag = 0;
        break;
    case WM_MOUSEMOVE:
        // Both conditions are needed: a held button may come from a press elsewhere, and m_drag
        // may be left over from a release that never arrived.
        if ((wParam & MK_LBUTTON) && object->m_drag) {
            LRESULT result = 0;
            if (object->OnMessage(hwnd, WM_W32DRAG, wParam, lParam, &result, 0))
                return result;
            // The default procedure gets the original mouse move, since WM_W32DRAG means something
            // to the hook only.
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        break;
    default:
        break;
    }
    return object->Forward(hwnd, msg, wParam, lParam);
}

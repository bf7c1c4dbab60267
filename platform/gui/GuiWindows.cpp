/*
 * Implements the window calls of the Win32 API on Qt widgets. RegisterClassW stores a class under
 * its upper-cased name; CreateWindowExW looks it up, builds a GuiWindow, binds it to a handle and
 * enters it in a table, where later calls find the widget again through Find. The class and handle
 * tables share one mutex, held only around table access, so window procedures run without it and
 * may call back into these functions. Focus and capture are remembered as plain handles and
 * checked with Find before they are reported. DestroyWindow sends the closing messages first and
 * deletes the widget only when none of its handlers is running.
 */
#include "GuiWindows.h"

#include "GuiDraw.h"
#include "GuiEvents.h"
#include "GuiWindow.h"
#include "WinSystem.h"
#include "WinText.h"

#include <QApplication>
#include <QCursor>
#include <map>
#include <mutex>
#include <unordered_map>

namespace gui {
namespace {

// Not recursive: code that holds it must not call Find, FindClass or a window procedure, or the
// thread would block on itself.
std::mutex& TableMutex()
{
    static std::mutex m;
    return m;
}
std::map<std::u16string, std::shared_ptr<WindowClass>>& Classes()
{
    // Allocated once and not deleted, so the table still exists when late code runs during program
    // exit.
    static auto* classes = new std::map<std::u16string, std::shared_ptr<WindowClass>>;
    return *classes;
}
std::unordered_map<HWND, GuiWindow*>& Windows()
{
    // The pointers do not own their windows. An entry stays until the widget's destroyed signal
    // calls Forget, even after the window counts as destroyed.
    static auto* windows = new std::unordered_map<HWND, GuiWindow*>;
    return *windows;
}

// May still name a window that is gone, so read it through GetCapture or Find.
HWND g_capture = nullptr;
// Only the fallback for times when no widget has Qt's focus; GetFocus asks Qt first.
HWND g_focus = nullptr;

// Upper-casing makes names case-insensitive. The returned shared pointer keeps the class alive
// even if it is unregistered right after the lookup.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name)
{
    if (!name)
        return nullptr;
    std::lock_guard lock(TableMutex());
    auto it = Classes().find(win::ToUpper(win::View(name)));
    return it == Classes().end() ? nullptr : it->second;
}

// Cursor handles carry a Qt cursor shape.
HCURSOR CursorHandle(Qt::CursorShape shape) { return reinterpret_cast<HCURSOR>(uintptr_t(shape) + 1); }
// The handle is the shape plus one because Qt::ArrowCursor is 0 and would otherwise look like a
// null handle: 0 becomes handle 1 and comes back as 0. Do not call this with null.
Qt::CursorShape CursorShape(HCURSOR c) { return Qt::CursorShape(uintptr_t(c) - 1); }

} // namespace

// A window is still found while it handles WM_DESTROY and WM_NCDESTROY, since Destroyed() turns
// true only after them. The lock covers the lookup alone and does not keep the returned widget
// alive.
GuiWindow* Find(HWND hwnd)
{
    std::lock_guard lock(TableMutex());
    auto it = Windows().find(hwnd);
    return it == Windows().end() || it->second->Destroyed() ? nullptr : it->second;
}

namespace {
void Forget(HWND hwnd)
{
    std::lock_guard lock(TableMutex());
    Windows().erase(hwnd);
}
} // namespace

BOOL DestroyWindow(HWND hwnd)
{
    GuiWindow* w = Find(hwnd);
    // Not a window of this table, so the global function gets it. The leading :: is needed, as the
    // plain name would call this function again.
    if (!w)
        return ::DestroyWindow(hwnd);
    w->hide();
    // Runs the window's own handlers, which can still use the handle. Capture and focus are
    // dropped only after this.
    w->SendDestroy();
    if (g_capture == hwnd)
        g_capture = nullptr;
    if (g_focus == hwnd)
        g_focus = nullptr;
    // Deleting a widget from inside its own handler would pull it from under
    // the handler: then it goes once the handler has returned.
    if (w->Busy())
        w->deleteLater();
    else
        delete w;
    return TRUE;
}

// The fallback lets a control of another layer be the parent or owner of a window created here.
// The result is null when the handle is bound to nothing that is a widget.
QWidget* WidgetOf(HWND hwnd)
{
    if (GuiWindow* w = Find(hwnd))
        return w;
    // A handle of another layer bound to a widget (a control of platform/vcl).
    return qobject_cast<QWidget*>(WindowTarget(hwnd));
}

HWND WindowOf(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // GuiWindow does not declare Q_OBJECT, so qobject_cast could not tell it from a plain QWidget;
    // dynamic_cast can.
    if (auto* w = dynamic_cast<const GuiWindow*>(widget))
        return w->Destroyed() ? nullptr : w->Handle();
    return WindowHandleOf(widget);
}

} // namespace gui

using gui::Find;
using gui::GuiWindow;

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
        SetLastError(87);
        return 0;
    }
    auto cls = std::make_shared<gui::WindowClass>();
    cls->name = win::View(wc->lpszClassName);
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->instance = wc->hInstance;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    std::lock_guard lock(gui::TableMutex());
    // emplace leaves an existing entry alone, so a second registration under the same name in any
    // letter case fails without changing the class in use.
    auto [it, added] = gui::Classes().emplace(win::ToUpper(cls->name), cls);
    if (!added) {
        SetLastError(1410);  // the class already exists
        return 0;
    }
    // Protected by the lock taken above. The first class gets 0xC000, the next 0xC001; the number
    // is not stored with the class, which is looked up by name.
    static ATOM next = 0xC000;
    return next++;
}

// Open windows keep working, because each holds its class by shared pointer; only new lookups
// fail. The instance is ignored.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    if (!className)
        return FALSE;
    std::lock_guard lock(gui::TableMutex());
    return gui::Classes().erase(win::ToUpper(win::View(className))) ? TRUE : FALSE;
}

// The handle is registered, stored in the widget and entered in the table before WM_CREATE, so the
// procedure can already use it in other calls. Size and position are reported after WM_CREATE, and
// showing comes last.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param)
{
    auto cls = gui::FindClass(className);
    if (!cls) {
        SetLastError(1407);  // no such class
        return nullptr;
    }
    QWidget* parentWidget = nullptr;
    if (style & WS_CHILD) {
        parentWidget = gui::WidgetOf(parent);
        if (!parentWidget) {
            SetLastError(1406);  // a child needs a parent window
            return nullptr;
        }
    } else if (parent) {
        // The owner of a popup or overlapped window: its own top-level
        // window, kept above the owner and going with it.
        parentWidget = gui::WidgetOf(parent);
        // An owner that cannot be found is no error: the window is then created without one.
        if (parentWidget)
            parentWidget = parentWidget->window();
    }
    const bool owned = parentWidget && !(style & WS_CHILD);
    auto* w = new GuiWindow(cls, style, exStyle, parentWidget, owned);
    w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    if (windowName)
        w->setWindowTitle(QString::fromUtf16(windowName));
    if (style & WS_DISABLED)
        w->setEnabled(false);
    // The callback holds a bare pointer. GuiWindow unregisters the handle in SendDestroy or at the
    // latest in its destructor.
    HWND hwnd = RegisterWindowHandle(w, [w](HWND, UINT msg, WPARAM wp, LPARAM lp) {
        return w->Dispatch(msg, wp, lp);
    });
    w->SetHandle(hwnd);
    if (style & WS_CHILD)
        w->id = LONG_PTR(menu);
    {
        std::lock_guard lock(gui::TableMutex());
        gui::Windows()[hwnd] = w;
    }
    // Captures the handle and not the widget, which is already being torn down when the signal
    // comes. It also covers windows deleted by their Qt parent, which never pass through
    // DestroyWindow.
    QObject::connect(w, &QObject::destroyed, [hwnd] { gui::Forget(hwnd); });

    // Filled by position, and the record has height before width and y before x: a window at 10,
    // 20 of size 300 by 200 is stored as 200, 300, 20, 10.
    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, LONG(style),
                     windowName, className, exStyle};
    // With -1 the procedure refuses the window, which is then destroyed with the usual closing
    // messages.
    if (w->Dispatch(WM_CREATE, 0, LPARAM(&cs)) == -1) {
        gui::DestroyWindow(hwnd);
        return nullptr;
    }
    // The last reported size starts at -1, -1, so even an empty window gets its first WM_SIZE
    // here.
    w->ReportGeometry();
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Reached from a window procedure that passes a message on, or from Dispatch when the window has
// no procedure. Messages without a case are answered with 0.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    GuiWindow* w = Find(hwnd);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Answers 1 only when the class has a background and the area was filled with it; wParam
        // carries the device context.
        if (w && w->Class().background) {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(HDC(wParam), &r, w->Class().background);
            return 1;
        }
        return 0;
    case WM_SETCURSOR:
        if (w && w->Class().cursor) {
            w->setCursor(QCursor(gui::CursorShape(w->Class().cursor)));
            return 1;
        }
        return 0;
    case WM_CLOSE:
        // A procedure that wants to stay open must not pass WM_CLOSE on. When the message came
        // through Dispatch the window counts as busy, so its widget is deleted later, not under
        // the running handler.
        gui::DestroyWindow(hwnd);
        return 0;
    default:
        return 0;
    }
}

// Lets a replacement procedure call the one it replaced. It goes straight to proc, without the
// exception guard and depth count of Dispatch.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return LONG_PTR(w->proc);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return LONG_PTR(w->Style() | (w->isVisible() ? WS_VISIBLE : 0) |
                                    (w->isEnabled() ? 0 : WS_DISABLED));
    case GWL_EXSTYLE: return LONG_PTR(w->ExStyle());
    case GWLP_HWNDPARENT: return LONG_PTR(GetParent(hwnd));
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_USERDATA: old = w->userData; w->userData = value; break;
    // The new procedure gets the next message; a call already running ends in the old one. Keep
    // the returned value to pass messages on with CallWindowProcW.
    case GWLP_WNDPROC: old = LONG_PTR(w->proc); w->proc = WNDPROC(value); break;
    case GWLP_ID: old = w->id; w->id = value; break;
    case GWL_STYLE: old = LONG_PTR(w->Style()); w->SetStyle(DWORD(value)); break;
    case GWL_EXSTYLE: old = LONG_PTR(w->ExStyle()); w->SetExStyle(DWORD(value)); break;
    default: break;
    }
    return old;
}

LONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    GuiWindow* w = Find(hwnd);
    if (!w || index != GCLP_HCURSOR)
        return 0;
    LONG_PTR old = LONG_PTR(w->Class().cursor);
    // The class record is shared, so this affects every window of the class, each when its next
    // WM_SETCURSOR reaches DefWindowProcW.
    w->Class().cursor = HCURSOR(value);
    return old;
}

// Compares the pointer's number and never reads through it. The handles own nothing and need no
// release; an unknown number gives null.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name)
{
    switch (uintptr_t(name)) {
    case 32512: return gui::CursorHandle(Qt::ArrowCursor);
    case 32513: return gui::CursorHandle(Qt::IBeamCursor);
    case 32514: return gui::CursorHandle(Qt::WaitCursor);
    case 32515: return gui::CursorHandle(Qt::CrossCursor);
    case 32642: return gui::CursorHandle(Qt::SizeFDiagCursor);
    case 32643: return gui::CursorHandle(Qt::SizeBDiagCursor);
    case 32644: return gui::CursorHandle(Qt::SizeHorCursor);
    case 32645: return gui::CursorHandle(Qt::SizeVerCursor);
    case 32646: return gui::CursorHandle(Qt::SizeAllCursor);
    case 32649: return gui::CursorHandle(Qt::PointingHandCursor);
    default: return nullptr;
    }
}

BOOL ShowWindow(HWND hwnd, int command)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return FALSE;
    const BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    if (command == SW_HIDE)
        w->hide();
    else
        w->show();
    // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    GuiWindow* w = Find(hwnd);
    return w && w->isVisible() ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return FALSE;
    // Sends WM_PAINT at once, if something is invalid, to draw into the window's picture; the
    // update() after it has Qt bring that picture to the screen.
    w->PaintNow();
    w->update();
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return FALSE;
    // Right and bottom lie outside the rectangle: 10, 20, 110, 70 becomes a QRect at 10, 20 of
    // size 100 by 50. Null means the whole client area.
    const QRect r = rect ? QRect(rect->left, rect->top, rect->right - rect->left,
                                 rect->bottom - rect->top)
                         : w->rect();
    w->Invalidate(QRegion(r), erase != 0);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return FALSE;
    w->Validate(rect ? QRegion(rect->left, rect->top, rect->right - rect->left,
                               rect->bottom - rect->top)
                     : QRegion(w->rect()));
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    GuiWindow* w = Find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->width(), w->height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    GuiWindow* w = Find(hwnd);
    if (!w || !rect)
        return FALSE;
    const QPoint p = w->mapToGlobal(QPoint(0, 0));
    *rect = RECT{p.x(), p.y(), p.x() + w->width(), p.y() + w->height()};
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return FALSE;
    w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    w->ReportGeometry();  // hidden widgets hear of it only when shown
    if (repaint)
        w->update();
    return TRUE;
}

HWND GetParent(HWND hwnd)
{
    // A child's parent, or the owner of an owned window, as the system answers.
    GuiWindow* w = Find(hwnd);
    return w ? gui::WindowOf(w->parentWidget()) : nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return nullptr;
    switch (relation) {
    case GW_OWNER: return gui::WindowOf(w->Owner());
    case GW_CHILD:
        // Owned windows are Qt children too, so isWindow() filters them out. The first remaining
        // child that has a handle is returned.
        for (QObject* c : w->children()) {
            auto* child = qobject_cast<QWidget*>(c);
            if (HWND h = child && !child->isWindow() ? gui::WindowOf(child) : nullptr)
                return h;
        }
        return nullptr;
    default: return nullptr;
    }
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return FALSE;
    w->setWindowTitle(text ? QString::fromUtf16(text) : QString());
    // Sent after the title is set. A null text clears the title and reaches the procedure as null.
    w->Dispatch(WM_SETTEXT, 0, LPARAM(text));
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    GuiWindow* w = Find(hwnd);
    if (!w)
        return FALSE;
    // Tells whether the window was disabled before, not whether the call worked.
    const BOOL wasDisabled = w->isEnabled() ? FALSE : TRUE;
    w->setEnabled(enable != 0);
    return wasDisabled;
}

HWND SetFocus(HWND hwnd)
{
    HWND previous = GetFocus();
    if (GuiWindow* w = Find(hwnd)) {
        // Set before setFocus, because that call can send FocusOut to the old window: FocusLeft
        // then finds a different handle here and leaves it alone.
        gui::g_focus = hwnd;
        w->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

int16_t GetKeyState(int virtualKey)
{
    return gui::ModifierKeyState(virtualKey);
}

// While a widget has Qt's focus, the focus is its window (none for a widget
// of no window). Without one (no window of the program active), the window
// last given the focus keeps it, until it has lost it to another.
HWND GetFocus()
{
    if (QWidget* focus = QApplication::focusWidget())
        return gui::WindowOf(focus);
    return Find(gui::g_focus) ? gui::g_focus : nullptr;
}

namespace gui {
void FocusLeft(HWND hwnd)
{
    // The comparison keeps a window that loses the focus from wiping out the handle SetFocus has
    // just stored for another.
    if (g_focus == hwnd)
        g_focus = nullptr;
}
} // namespace gui

// The capture sends the mouse to its window wherever it is (Qt's mouse
// grab); the window losing it hears WM_CAPTURECHANGED with the new holder.
namespace gui {
namespace {
void ChangeCapture(HWND to)
{
    HWND from = Find(g_capture) ? g_capture : nullptr;
    if (from == to)
        return;
    // Stored before the old holder is told, so GetCapture already names the new one inside its
    // WM_CAPTURECHANGED handler.
    g_capture = to;
    if (GuiWindow* old = Find(from)) {
        old->releaseMouse();
        old->Dispatch(WM_CAPTURECHANGED, 0, LPARAM(to));
    }
    // Looked up only now, since that handler may have destroyed the new holder.
    if (GuiWindow* w = Find(to))
        w->grabMouse();
}
} // namespace
} // namespace gui

HWND SetCapture(HWND hwnd)
{
    HWND previous = GetCapture();
    // A null or unknown handle ends the current capture.
    gui::ChangeCapture(Find(hwnd) ? hwnd : nullptr);
    return previous;
}

BOOL ReleaseCapture()
{
    gui::ChangeCapture(nullptr);
    return TRUE;
}

HWND GetCapture()
{
    return Find(gui::g_capture) ? gui::g_capture : nullptr;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    GuiWindow* w = Find(hwnd);
    if (!w || !point)
        return FALSE;
    // With the client area's corner at screen position 100, 50, the point 130, 70 becomes 30, 20.
    // Points left of or above the corner come out negative; ClientToScreen reverses this.
    const QPoint p = w->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    GuiWindow* w = Find(hwnd);
    if (!w || !point)
        return FALSE;
    const QPoint p = w->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

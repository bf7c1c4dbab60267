/*
 * Checks the basic life of a window: class registration, creation, painting, input, posted
 * messages, timers, subclassing and destruction. One window procedure serves the test classes and
 * writes each message into a record owned by the fixture; switches in the same record steer what
 * the procedure does, so a test sets them before the message comes. Qt events are sent straight to
 * the widget and arrive before the call returns, while posted messages and timers need the event
 * loop to run. What was drawn is read back with grab(). The tests destroy their own windows, as
 * the fixture keeps no list of them.
 */
#include "GuiDraw.h"
#include "GuiWindows.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

namespace {

// What the test procedure saw, and what it should do.
struct Seen {
    // The three lists grow together: entry i of each belongs to the same message, so an index
    // found in one can be used in the others.
    std::vector<UINT> messages;
    std::vector<LPARAM> params;
    std::vector<WPARAM> wparams;
    // Starts at -1 so that a missing WM_DESTROY can be told from user data that reads as 0.
    LONG_PTR userDataAtDestroy = -1;
    COLORREF paintColour = RGB(255, 0, 0);
    // When false, WM_PAINT goes on to DefWindowProcW, which erases with the class brush.
    bool handlePaint = true;
    bool destroyOnClick = false;
    void* createParam = nullptr;
    // Forgets the messages only. The switches and the values noted at creation and destruction
    // stay as they are.
    void clear()
    {
        messages.clear();
        params.clear();
        wparams.clear();
    }
    int count(UINT m) const { return int(std::count(messages.begin(), messages.end(), m)); }
};
// Points at the running test's record. The procedure uses it without checking, so it has to be set
// before the first window is made, and windows must be gone before the record is.
Seen* g_seen = nullptr;

// Records first, then acts. The record belongs to the fixture and not to the window, so it stays
// valid when a click destroys the window during this call.
LRESULT CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    Seen& s = *g_seen;
    s.messages.push_back(msg);
    s.params.push_back(l);
    s.wparams.push_back(w);
    switch (msg) {
    case WM_CREATE:
        s.createParam = reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams;
        // Stored at creation and read back in WM_DESTROY, to show that the window's data lives
        // until then.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 77);
        // The pointer value 1 is a signal from the test to refuse the window. It is only compared,
        // not followed.
        return s.createParam == reinterpret_cast<void*>(1) ? -1 : 0;
    case WM_DESTROY:
        s.userDataAtDestroy = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        return 0;
    case WM_PAINT:
        if (s.handlePaint) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HBRUSH b = CreateSolidBrush(s.paintColour);
            RECT r;
            GetClientRect(hwnd, &r);
            // Fills the whole client area whatever part is invalid, so any pixel left in its old
            // colour shows that the paint was clipped.
            FillRect(dc, &r, b);
            DeleteObject(b);
            EndPaint(hwnd, &ps);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        if (s.destroyOnClick)
            gui::DestroyWindow(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

class GuiWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = &seen;
        // Classes outlast the fixture, and a second registration answers 0, which would fail the
        // assertions below in the next test.
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
            wc.lpfnWndProc = CALLBACK_Proc;
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = u"Test View";
            ASSERT_NE(RegisterClassW(&wc), 0);
            // Plain View keeps the procedure and cursor but has no CS_DBLCLKS and gets a grey
            // brush, which the double-click and default painting tests need.
            wc.style = 0;
            wc.lpszClassName = u"Plain View";
            wc.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
            ASSERT_NE(RegisterClassW(&wc), 0);
            registered = true;
        }
    }
    // The window starts hidden, and the caller destroys it. The param reaches WM_CREATE as
    // lpCreateParams.
    HWND Top(const char16_t* cls = u"Test View", void* param = nullptr)
    {
        return CreateWindowExW(0, cls, u"Top", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 200,
                               150, nullptr, nullptr, nullptr, param);
    }
    // Sends one single event, not a press with its release. Qt's list of held buttons describes
    // the state after the event, so it is empty for a release.
    static void Click(HWND h, QEvent::Type type, int x, int y,
                      Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
        QApplication::sendEvent(gui::WidgetOf(h), &e);
    }
    Seen seen;
};

} // namespace

TEST_F(GuiWindows, ClassRegistrationAndCreation)
{
    WNDCLASSW again{};
    again.lpfnWndProc = CALLBACK_Proc;
    // Differs from the registered name only in case and is still refused, so class names are
    // compared without regard to case.
    again.lpszClassName = u"test view";
    EXPECT_EQ(RegisterClassW(&again), 0) << "a second registration fails harmlessly";
    EXPECT_EQ(CreateWindowExW(0, u"No Such Class", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);

    int marker = 0;
    HWND top = Top(u"Test View", &marker);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(seen.createParam, &marker);
    EXPECT_EQ(seen.messages.front(), WM_CREATE);
    ASSERT_EQ(seen.count(WM_SIZE), 1);
    // The position of WM_SIZE among the messages also finds its lParam: width 200 in the low word,
    // height 150 in the high word. The client area gets the full size asked for.
    const auto sizeAt = std::find(seen.messages.begin(), seen.messages.end(), WM_SIZE) - seen.messages.begin();
    EXPECT_EQ(LOWORD(seen.params[sizeAt]), 200);
    EXPECT_EQ(HIWORD(seen.params[sizeAt]), 150);
    EXPECT_FALSE(IsWindowVisible(top)) << "not shown without WS_VISIBLE";
    EXPECT_TRUE(IsWindow(top));

    HWND child = CreateWindowExW(0, u"Test View", u"Child", WS_CHILD | WS_VISIBLE, 10, 20, 50, 40,
                                 top, HMENU(uintptr_t(7)), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 7);
    RECT r;
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(CreateWindowExW(0, u"Test View", nullptr, WS_CHILD, 0, 0, 5, 5, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr)
        << "a child needs a parent";

    EXPECT_EQ(Top(u"Test View", reinterpret_cast<void*>(1)), nullptr)
        << "WM_CREATE answering -1 refuses the window";

    // Leaves only the messages of the destruction. The order expected is WM_DESTROY for top, then
    // for the child, then WM_NCDESTROY for the child, then for top, so each is counted twice.
    seen.clear();
    ASSERT_TRUE(gui::DestroyWindow(top));
    EXPECT_EQ(seen.count(WM_DESTROY), 2) << "the child hears of it too";
    EXPECT_EQ(seen.userDataAtDestroy, 77) << "window data is readable during WM_DESTROY";
    EXPECT_EQ(seen.count(WM_NCDESTROY), 2);
    ASSERT_FALSE(seen.messages.empty());
    EXPECT_EQ(seen.messages.back(), WM_NCDESTROY) << "the window's last message, after its child's";
    EXPECT_EQ(seen.messages.front(), WM_DESTROY) << "before its child's";
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    // The child went with its parent, so its handle is no longer live and the call answers FALSE.
    EXPECT_FALSE(gui::DestroyWindow(child));
}

TEST_F(GuiWindows, PaintOnlyWhereInvalidAndDrawingThroughGetDC)
{
    HWND top = Top();
    QWidget* w = gui::WidgetOf(top);
    // The window was never shown, so grab() itself brings about the first paint.
    QImage shot = w->grab().toImage();
    EXPECT_EQ(seen.count(WM_PAINT), 1);
    EXPECT_EQ(shot.pixelColor(100, 75), QColor(255, 0, 0));

    // Drawing through the window's own context shows without a new WM_PAINT.
    HDC dc = GetDC(top);
    // Covers pixels 10 to 19 each way, so (15, 15) turns black and (20, 20) keeps its red.
    RECT box{10, 10, 20, 20};
    FillRect(dc, &box, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(top, dc);
    shot = w->grab().toImage();
    EXPECT_EQ(seen.count(WM_PAINT), 1);
    EXPECT_EQ(shot.pixelColor(15, 15), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(255, 0, 0)) << "right and bottom edges left out";

    // An invalidated area is painted again, and only there.
    seen.paintColour = RGB(0, 0, 255);
    RECT part{0, 0, 50, 50};
    InvalidateRect(top, &part, FALSE);
    // Paints the pending area at once, and the grab after it finds nothing invalid, so the count
    // rises by exactly one.
    UpdateWindow(top);
    shot = w->grab().toImage();
    EXPECT_EQ(seen.count(WM_PAINT), 2);
    EXPECT_EQ(shot.pixelColor(15, 15), QColor(0, 0, 255));
    // The procedure filled the whole client area with blue, but this pixel lies outside the 50 by
    // 50 part and stays red.
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(255, 0, 0));
    gui::DestroyWindow(top);
}

TEST_F(GuiWindows, DefaultPaintErasesWithTheClassBrushAndMemoryContextsBlit)
{
    seen.handlePaint = false;
    HWND top = Top(u"Plain View");
    QImage shot = gui::WidgetOf(top)->grab().toImage();
    EXPECT_EQ(seen.count(WM_ERASEBKGND), 1);
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(128, 128, 128));

    HDC screen = GetDC(top);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 30);
    HGDIOBJ old = SelectObject(mem, bmp);
    SetBkColor(mem, RGB(0, 255, 0));
    RECT all{0, 0, 40, 30};
    // With no text and ETO_OPAQUE, this just fills the rectangle with the background colour,
    // turning the bitmap green.
    ExtTextOutW(mem, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    // The copy covers x from 100 to 139 and y from 100 to 129. Below, (120, 110) is inside it, and
    // (140, 110) is the first column past it, still grey.
    EXPECT_TRUE(BitBlt(screen, 100, 100, 40, 30, mem, 0, 0, SRCCOPY));
    EXPECT_FALSE(DeleteObject(bmp)) << "still selected";
    // Putting the old bitmap back releases bmp, and only then does deleting it succeed.
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(bmp));
    DeleteDC(mem);
    ReleaseDC(top, screen);
    shot = gui::WidgetOf(top)->grab().toImage();
    EXPECT_EQ(shot.pixelColor(120, 110), QColor(0, 255, 0));
    EXPECT_EQ(shot.pixelColor(140, 110), QColor(128, 128, 128));
    gui::DestroyWindow(top);
}

TEST_F(GuiWindows, MouseKeysAndDoubleClicks)
{
    HWND top = Top();
    HWND plain = Top(u"Plain View");
    seen.clear();
    Click(top, QEvent::MouseButtonPress, 30, 40);
    Click(top, QEvent::MouseButtonRelease, 30, 40);
    Click(top, QEvent::MouseButtonDblClick, 30, 40);
    Click(plain, QEvent::MouseButtonDblClick, 1, 1);
    Click(top, QEvent::MouseButtonPress, 5, 5, Qt::RightButton);
    std::vector<UINT> mouse;
    for (UINT m : seen.messages)
        if (m >= WM_MOUSEMOVE && m <= WM_RBUTTONDBLCLK)
            mouse.push_back(m);
    EXPECT_EQ(mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                         WM_LBUTTONDOWN, WM_RBUTTONDOWN}))
        << "double clicks only for a class with CS_DBLCLKS";
    // Finds the first left press, the one at (30, 40), not the later one that Plain View got for
    // its double click.
    const auto down = std::find(seen.messages.begin(), seen.messages.end(), UINT(WM_LBUTTONDOWN)) -
                      seen.messages.begin();
    EXPECT_EQ(GET_X_LPARAM(seen.params[down]), 30);
    EXPECT_EQ(GET_Y_LPARAM(seen.params[down]), 40);
    EXPECT_EQ(seen.wparams[down] & MK_LBUTTON, MK_LBUTTON);

    seen.clear();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(gui::WidgetOf(top), &del);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(gui::WidgetOf(top), &a);
    // Delete carries no text and gives a key-down alone; A gives a key-down and a character. The
    // assertion also guards the three indexes used below.
    ASSERT_EQ(seen.messages, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(seen.wparams[0], VK_DELETE);
    EXPECT_EQ(seen.wparams[1], WPARAM('A'));
    EXPECT_EQ(seen.wparams[2], WPARAM('a'));
    gui::DestroyWindow(top);
    gui::DestroyWindow(plain);
}

TEST_F(GuiWindows, PostedMessagesTimersAndSubclassing)
{
    HWND top = Top();
    seen.clear();
    ASSERT_TRUE(PostMessage(top, WM_USER + 5, 1, 2));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return seen.count(WM_USER + 5) == 1; }));
    ASSERT_EQ(SetTimer(top, 3, 10), 3u);
    // Two ticks and not one, to show that the timer repeats until it is killed.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return seen.count(WM_TIMER) >= 2; }));
    KillTimer(top, 3);

    static int replaced = 0;
    // Static, because the lambda must capture nothing to convert to a WNDPROC and yet has to reach
    // the old procedure.
    static WNDPROC previous = nullptr;
    previous = WNDPROC(SetWindowLongPtrW(
        top, GWLP_WNDPROC, LONG_PTR(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_USER + 9)
                ++replaced;
            return CallWindowProcW(previous, h, m, w, l);
        })));
    EXPECT_EQ(previous, &CALLBACK_Proc);
    EXPECT_EQ(SendMessage(top, WM_USER + 9, 0, 0), 0);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(seen.count(WM_USER + 9), 1) << "the old procedure still gets it";
    gui::DestroyWindow(top);
    EXPECT_FALSE(PostMessage(top, WM_USER, 0, 0));
}

TEST_F(GuiWindows, DestroyFromInsideItsOwnHandlerAndByItsParentWidget)
{
    HWND top = Top();
    seen.destroyOnClick = true;
    // The window is destroyed while its widget is still handling this event. The handle is dead as
    // soon as the call returns, though the widget may live until the event loop runs.
    Click(top, QEvent::MouseButtonPress, 1, 1);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(seen.count(WM_DESTROY), 1);
    QApplication::processEvents();  // the widget goes afterwards

    // A window placed inside a plain widget goes with it, and says so.
    seen.clear();
    auto* host = new QWidget;
    HWND inner = Top();
    gui::WidgetOf(inner)->setParent(host);
    // Deleting the host deletes its child widgets, so the window is destroyed from the Qt side
    // without gui::DestroyWindow and must still send WM_DESTROY.
    delete host;
    EXPECT_EQ(seen.count(WM_DESTROY), 1);
    EXPECT_FALSE(IsWindow(inner));
}

// Windows of this layer under real Qt input: every mouse button, the wheel,
// leaving, the context menu, activation, system keys, the tab chain, input
// methods, painting over the parent, repainting what a paint invalidated,
// owned popups, the capture and destruction from WM_DESTROY.
#include "GuiDraw.h"
#include "GuiWindows.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <map>
#include <vector>

namespace {

// One call of InputProc as it arrived. The handle is kept as a plain value, so a test can still
// pick out a window's messages after that window is destroyed.
struct Msg {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// Each test sets what the class procedure does; every message is recorded.
std::vector<Msg>* g_log = nullptr;
// Returning true answers the message with the LRESULT the handler wrote; returning false leaves it
// to DefWindowProcW. TearDown destroys the windows while the handler is still set, so a handler
// must not touch a captured local for messages sent at that time.
std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> g_handler;

// The message is recorded before it is handled, so it is in the log even if the handler destroys
// windows, and messages sent from inside a handler stand after the one that caused them.
LRESULT InputProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Outside a running test there is no log, and a message that comes then is only handled, not
    // recorded.
    if (g_log)
        g_log->push_back(Msg{h, m, w, l});
    LRESULT r = 0;
    if (g_handler && g_handler(h, m, w, l, r))
        return r;
    return DefWindowProcW(h, m, w, l);
}

class GuiInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        g_handler = nullptr;
        // The fixture is built anew for each test, but a registered class stays, and registering
        // the same name twice fails. The static flag therefore outlives the fixture.
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = InputProc;
            wc.lpszClassName = u"Input View";
            RegisterClassW(&wc);
            // The structure is reused, so the two classes differ only in name and background.
            // Input View has no brush, which AChildThatDoesNotEraseShowsItsParent relies on.
            wc.lpszClassName = u"Grey View";
            wc.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
            RegisterClassW(&wc);
            registered = true;
        }
    }
    // The windows go first, while g_log still points at a live vector, because destroying them
    // sends messages through InputProc. Only then are the globals reset, before the fixture's
    // members disappear.
    void TearDown() override
    {
        for (HWND h : made)
            gui::DestroyWindow(h);
        g_log = nullptr;
        g_handler = nullptr;
    }
    // Only windows made without a parent are remembered for TearDown. Children and owned popups go
    // with their parent or owner, so listing them too would destroy them twice.
    HWND Make(const char16_t* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr,
              DWORD exStyle = 0)
    {
        HWND hwnd = CreateWindowExW(exStyle, cls, u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        if (hwnd && !parent)
            made.push_back(hwnd);
        return hwnd;
    }
    // Waits until the window is exposed, not until it is active. A test that depends on the focus
    // or on activation has to wait for qWaitForWindowActive itself.
    HWND ShownTop(const char16_t* cls = u"Input View")
    {
        HWND top = Make(cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
        QWidget* w = gui::WidgetOf(top);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return top;
    }
    // Gives copies in order of arrival, so a result stays usable after log.clear() or when further
    // messages are recorded.
    std::vector<Msg> Of(HWND h, UINT m) const
    {
        std::vector<Msg> out;
        for (const Msg& x : log)
            if (x.hwnd == h && x.msg == m)
                out.push_back(x);
        return out;
    }
    std::vector<Msg> log;
    std::vector<HWND> made;
};

TEST_F(GuiInput, EveryMouseButtonTheWheelLeavingAndTheContextMenuArriveAsTheirOwnMessages)
{
    HWND top = ShownTop();
    QWidget* w = gui::WidgetOf(top);
    struct Case {
        Qt::MouseButton button;
        UINT down, up;
        // The high word of wParam that is expected: which X button it was, or 0 for the three
        // buttons that have messages of their own.
        WORD extra;
    } cases[] = {
        {Qt::LeftButton, WM_LBUTTONDOWN, WM_LBUTTONUP, 0},
        {Qt::RightButton, WM_RBUTTONDOWN, WM_RBUTTONUP, 0},
        {Qt::MiddleButton, WM_MBUTTONDOWN, WM_MBUTTONUP, 0},
        {Qt::BackButton, WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON1},
        {Qt::ForwardButton, WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON2},
    };
    for (const Case& c : cases) {
        log.clear();
        QTest::mouseClick(w, c.button, Qt::ShiftModifier, QPoint(30, 40));
        auto down = Of(top, c.down);
        auto up = Of(top, c.up);
        ASSERT_EQ(down.size(), 1u) << c.down;
        ASSERT_EQ(up.size(), 1u) << c.up;
        EXPECT_EQ(GET_X_LPARAM(down[0].l), 30);
        EXPECT_EQ(GET_Y_LPARAM(down[0].l), 40);
        EXPECT_TRUE(down[0].w & MK_SHIFT);
        EXPECT_EQ(GET_XBUTTON_WPARAM(down[0].w), c.extra);
    }

    log.clear();
    // Input View was registered with CS_DBLCLKS; without that style the second press would come as
    // an ordinary button-down, as GuiWindowsTest checks with its Plain View.
    QTest::mouseDClick(w, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Of(top, WM_MBUTTONDBLCLK).size(), 1u) << "a class with CS_DBLCLKS gets double clicks";

    log.clear();
    const QPoint global = w->mapToGlobal(QPoint(10, 10));
    // An angle of -240 is two notches of 120 towards the user. The delta travels in the high word
    // of wParam and must be read back as a signed 16-bit number, or it would come out as 65296.
    QWheelEvent wheel(QPointF(10, 10), QPointF(global), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    auto wheels = Of(top, WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].w), -240);
    EXPECT_TRUE(GET_KEYSTATE_WPARAM(wheels[0].w) & MK_CONTROL);
    // Button messages carry client coordinates, but the wheel carries screen coordinates, so the
    // expected value is the mapped point and not 10.
    EXPECT_EQ(GET_X_LPARAM(wheels[0].l), global.x()) << "the wheel's position is on the screen";

    QEvent leave(QEvent::Leave);
    // sendEvent delivers before it returns, so the log can be read on the next line without
    // running the event loop.
    QApplication::sendEvent(w, &leave);
    EXPECT_EQ(Of(top, WM_MOUSELEAVE).size(), 1u);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(7, 8), w->mapToGlobal(QPoint(7, 8)));
    QApplication::sendEvent(w, &menu);
    auto menus = Of(top, WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(HWND(menus[0].w), top);
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(0, 0), w->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(w, &byKey);
    // The log was not cleared after the mouse case, so back() picks the second message. A menu
    // asked for by key has no mouse position, and both halves of lParam are -1 instead of the
    // event's point.
    EXPECT_EQ(Of(top, WM_CONTEXTMENU).back().l, MAKELPARAM(-1, -1)) << "from the keyboard: (-1, -1)";
}

TEST_F(GuiInput, ActivationIsToldToTheWindow)
{
    HWND top = ShownTop();
    QWidget* w = gui::WidgetOf(top);
    // Activation comes from the window system some time after the window is exposed, so the log is
    // read only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto activations = Of(top, WM_ACTIVATE);
    ASSERT_FALSE(activations.empty());
    // Only the low word holds the activation state; the high word tells whether the window is
    // minimized.
    EXPECT_EQ(LOWORD(activations.back().w), WA_ACTIVE);
    EXPECT_FALSE(Of(top, WM_NCACTIVATE).empty());
}

TEST_F(GuiInput, AltWithALetterIsASystemKeyNotText)
{
    HWND top = ShownTop();
    QWidget* w = gui::WidgetOf(top);
    // With a modifier given, QTest presses Alt before the letter and releases it after, which is
    // why two key-downs and two key-ups are expected below for one click.
    QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);
    auto down = Of(top, WM_SYSKEYDOWN);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].w, VK_MENU) << "Alt itself first";
    EXPECT_EQ(down[1].w, WPARAM('F'));
    EXPECT_TRUE(down[1].l & (LPARAM(1) << 29)) << "the context code says Alt is held";
    auto chars = Of(top, WM_SYSCHAR);
    ASSERT_EQ(chars.size(), 1u);
    // The key messages carry the virtual key, the capital 'F' whatever the case typed, while the
    // character message carries the text, a small 'f'.
    EXPECT_EQ(chars[0].w, WPARAM('f'));
    EXPECT_TRUE(Of(top, WM_CHAR).empty()) << "Alt+letter types nothing";
    EXPECT_EQ(Of(top, WM_SYSKEYUP).size(), 2u);
    EXPECT_TRUE(Of(top, WM_KEYDOWN).empty());

    log.clear();
    // The same key without Alt takes the ordinary path, which also shows that no Alt state is left
    // over from the click before.
    QTest::keyClick(w, Qt::Key_F);
    EXPECT_EQ(Of(top, WM_KEYDOWN).size(), 1u);
    ASSERT_EQ(Of(top, WM_CHAR).size(), 1u);
    EXPECT_EQ(Of(top, WM_CHAR)[0].w, WPARAM('f'));
    EXPECT_TRUE(Of(top, WM_SYSCHAR).empty());
}

TEST_F(GuiInput, TabMovesTheFocusAlongTheTabOrderUnlessTheWindowWantsTabs)
{
    HWND top = ShownTop();
    // The tab order follows the order of creation, so a, b, c must be made in this order for the
    // steps below.
    HWND a = Make(u"Input View", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 20, top);
    HWND b = Make(u"Input View", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 50, 20, top);
    HWND c = Make(u"Input View", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 60, 50, 20, top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(gui::WidgetOf(top)));
    SetFocus(a);
    ASSERT_EQ(GetFocus(), a);
    QTest::keyClick(gui::WidgetOf(a), Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), b);
    QTest::keyClick(gui::WidgetOf(b), Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), c);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab. It moves from c back to b.
    QTest::keyClick(gui::WidgetOf(c), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(GetFocus(), b);

    // A window that answers DLGC_WANTTAB keeps the Tab key.
    g_handler = [b](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        // Only b asks for the Tab key. Other windows and messages still get the default answer, so
        // the focus would move on if the layer asked the wrong window.
        if (h == b && m == WM_GETDLGCODE) {
            r = DLGC_WANTTAB;
            return true;
        }
        return false;
    };
    log.clear();
    QTest::keyClick(gui::WidgetOf(b), Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), b);
    ASSERT_EQ(Of(b, WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Of(b, WM_KEYDOWN)[0].w, VK_TAB);
    // The kept Tab is treated like a typing key: a key-down followed by its character.
    EXPECT_EQ(Of(b, WM_CHAR).size(), 1u);
}

// The focus given to a window stays its own only until another widget
// takes it: then the window hears WM_KILLFOCUS and no longer reads as the
// focus (and so draws no focus cue), also when the window that is active
// holds no widget with the focus.
TEST_F(GuiInput, AWindowThatLostTheFocusIsNoLongerTheFocus)
{
    HWND top = ShownTop();
    HWND a = Make(u"Input View", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 20, top);
    // A plain Qt widget without a window handle of this layer. Its parent widget owns it, so it is
    // deleted together with top.
    auto* field = new QLineEdit(gui::WidgetOf(top));
    field->setGeometry(0, 40, 80, 20);
    field->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(gui::WidgetOf(top)));
    SetFocus(a);
    ASSERT_EQ(GetFocus(), a);
    field->setFocus();
    EXPECT_FALSE(Of(a, WM_KILLFOCUS).empty());
    EXPECT_EQ(GetFocus(), nullptr) << "a widget of no window of this layer has it";
    // Now top is still active but no widget in it has the focus, the case in which a remembered
    // focus window could wrongly be reported again.
    field->clearFocus();
    EXPECT_EQ(GetFocus(), nullptr) << "nor does the window get it back by itself";
}

TEST_F(GuiInput, AnInputMethodCommitReachesTheWindowAsCharacters)
{
    HWND top = ShownTop();
    QWidget* w = gui::WidgetOf(top);
    // Qt offers input method events only to widgets with this attribute. The events below are sent
    // directly and would arrive without it, so it is checked separately.
    EXPECT_TRUE(w->testAttribute(Qt::WA_InputMethodEnabled));
    QInputMethodEvent preedit(QStringLiteral("ka"), {});
    QApplication::sendEvent(w, &preedit);
    EXPECT_TRUE(Of(top, WM_CHAR).empty()) << "text still being composed is not typed";
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf16(u"\u00e9\u6f22"));
    QApplication::sendEvent(w, &commit);
    auto chars = Of(top, WM_CHAR);
    // One WM_CHAR for each UTF-16 unit of the committed text: two characters, each a single unit,
    // give two messages in text order.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].w, WPARAM(0xE9));
    EXPECT_EQ(chars[1].w, WPARAM(0x6F22));
}

TEST_F(GuiInput, AChildThatDoesNotEraseShowsItsParent)
{
    HWND top = ShownTop(u"Grey View");
    HWND child = Make(u"Input View", WS_CHILD | WS_VISIBLE, 20, 20, 60, 40, top);
    // The child paints a small box only and erases nothing.
    g_handler = [child](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h != child || m != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT box{0, 0, 10, 10};
        FillRect(dc, &box, HBRUSH(GetStockObject(BLACK_BRUSH)));
        EndPaint(h, &ps);
        return true;
    };
    // grab() renders the widget with its children, so one picture holds both windows. The child
    // starts at (20, 20): pixel (25, 25) is its (5, 5), inside the 10 by 10 box, and pixel (60,
    // 50) is its (40, 30), outside the box but still within the child.
    const QImage shot = gui::WidgetOf(top)->grab().toImage();
    EXPECT_EQ(shot.pixelColor(25, 25), QColor(0, 0, 0)) << "what the child drew";
    EXPECT_EQ(shot.pixelColor(60, 50), QColor(128, 128, 128)) << "the parent shows where the child drew nothing";
}

TEST_F(GuiInput, AnInvalidationMadeDuringAPaintIsPaintedNext)
{
    HWND top = ShownTop();
    int paints = 0;
    g_handler = [&paints, top](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (h != top || m != WM_PAINT)
            return false;
        // Counted before drawing, so the first paint is red and later ones are blue. A blue pixel
        // at the end proves that the second paint reached the picture.
        ++paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(paints == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        RECT all{0, 0, 200, 150};
        FillRect(dc, &all, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        // Asked for once only; doing it on each paint would keep the window painting without end.
        if (paints == 1)
            InvalidateRect(h, nullptr, FALSE);  // an animation asking for its next frame
        return true;
    };
    // ShownTop may already have painted the window before the handler was set, so this starts the
    // first paint that is counted.
    InvalidateRect(top, nullptr, FALSE);
    // At least two, not exactly two, since the window system may cause further paints. The time
    // limit turns a lost invalidation into a failure instead of a hang.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return paints >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(gui::WidgetOf(top)->grab().toImage().pixelColor(50, 50), QColor(0, 0, 255));
}

TEST_F(GuiInput, AnOwnedPopupKeepsItsOwnerAndStyle)
{
    HWND owner = ShownTop();
    // Made without WS_VISIBLE, so parent and styles are checked before it is shown. WS_POPUP
    // without WS_CAPTION is what makes the widget frameless below.
    HWND popup = Make(u"Input View", WS_POPUP | WS_BORDER, 10, 10, 80, 60, owner, WS_EX_TOOLWINDOW);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetWindow(owner, GW_CHILD), nullptr) << "an owned window is no child";
    EXPECT_TRUE(GetWindowLongPtrW(popup, GWL_STYLE) & WS_POPUP);
    EXPECT_FALSE(GetWindowLongPtrW(popup, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    QWidget* w = gui::WidgetOf(popup);
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    // The native window behind windowHandle() has to exist before its transient parent can be
    // compared, so the popup is shown first.
    ShowWindow(popup, SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), gui::WidgetOf(owner)->windowHandle());
    gui::DestroyWindow(owner);
    // The only handle in the list was the owner, which is gone, so TearDown has nothing left to
    // destroy.
    made.clear();
    EXPECT_FALSE(IsWindow(popup)) << "an owned window goes with its owner";
}

TEST_F(GuiInput, TheCaptureRoutesTheMouseAndTellsTheWindowLosingIt)
{
    HWND top = ShownTop();
    HWND a = Make(u"Input View", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
    HWND b = Make(u"Input View", WS_CHILD | WS_VISIBLE, 100, 0, 50, 50, top);
    // Mouse moves are sent to the native window and not to a widget, because sending them to a
    // widget would choose the receiver and bypass the routing under test.
    QWindow* window = gui::WidgetOf(top)->windowHandle();
    ASSERT_NE(window, nullptr);
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    log.clear();
    QTest::mouseMove(window, QPoint(120, 20));
    auto moves = Of(a, WM_MOUSEMOVE);
    ASSERT_FALSE(moves.empty()) << "the captured window gets the mouse over its sibling";
    // Child a lies at (0, 0), so its client coordinates equal those of top. The position 120 is
    // past its width of 50 and is passed on without clipping.
    EXPECT_EQ(GET_X_LPARAM(moves.back().l), 120) << "in its own client coordinates";
    EXPECT_TRUE(Of(b, WM_MOUSEMOVE).empty());

    SetCapture(b);
    auto changed = Of(a, WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    // The window losing the capture is told who takes it: lParam is the handle of b here, and 0
    // after ReleaseCapture, when nobody does.
    EXPECT_EQ(HWND(changed[0].l), b);
    ReleaseCapture();
    ASSERT_EQ(Of(b, WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(Of(b, WM_CAPTURECHANGED)[0].l, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    log.clear();
    QTest::mouseMove(window, QPoint(20, 20));
    // Child b covers x from 100 to 149, so this point is inside it, while the move before was over
    // a.
    QTest::mouseMove(window, QPoint(120, 25));
    EXPECT_FALSE(Of(b, WM_MOUSEMOVE).empty()) << "released: the mouse goes where it is";
}

TEST_F(GuiInput, DestroyingASiblingFromWmDestroyIsSafe)
{
    HWND top = Make(u"Input View", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    HWND first = Make(u"Input View", WS_CHILD, 0, 0, 10, 10, top);
    HWND second = Make(u"Input View", WS_CHILD, 0, 20, 10, 10, top);
    HWND third = Make(u"Input View", WS_CHILD, 0, 40, 10, 10, top);
    // Destroys two siblings while their parent is in the middle of destroying its children, so the
    // parent's walk must cope with children that vanish under it. Returning false lets the default
    // procedure run as well.
    g_handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_DESTROY && h == first) {
            gui::DestroyWindow(second);
            gui::DestroyWindow(third);
        }
        return false;
    };
    EXPECT_TRUE(gui::DestroyWindow(top));
    made.clear();
    for (HWND h : {top, first, second, third})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(Of(second, WM_DESTROY).size(), 1u) << "told once, not again by its parent";
    EXPECT_EQ(Of(third, WM_DESTROY).size(), 1u);
}

TEST_F(GuiInput, AWindowOfThisLayerLivesInsideAnotherLayersWidget)
{
    // A foreign widget with a handle of its own (as a control of the class library has).
    QWidget host;
    host.resize(120, 80);
    // Gives the plain widget a handle whose procedure answers 0 to whatever it gets, enough for it
    // to serve as the parent of a window.
    HWND hostHandle = RegisterWindowHandle(&host, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
    HWND inner = Make(u"Input View", WS_CHILD | WS_VISIBLE, 5, 5, 40, 30, hostHandle);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(gui::WidgetOf(inner)->parentWidget(), &host);
    EXPECT_EQ(GetParent(inner), hostHandle);
    EXPECT_EQ(gui::WindowOf(&host), hostHandle);
    // Make did not list this window, since it has a parent, so the test destroys it itself while
    // host is still alive.
    gui::DestroyWindow(inner);
}

} // namespace

/*
 * Checks the window wrappers on live windows, by sending Qt mouse events and window messages and
 * looking at what reaches the hook. A recording view notes the message numbers, and the tests
 * compare their counts, which add up over a whole test. The remaining checks concern who may
 * destroy a window: its wrapper, its parent, or neither when it was only taken over.
 */
#include "GuiWindows.h"
#include "W32Wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <optional>
#include <vector>

namespace {

// Records what reaches the hook; handles nothing unless told.
class Recorder : public W32SubView {
public:
    // Returning 0 lets each message continue on its normal way, so recording does not change the
    // behaviour under test.
    int OnMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT* result, int flag) override
    {
        seen.push_back(msg);
        EXPECT_EQ(flag, 0);
        if (msg == WM_PAINT && paintWhite) {
            *result = 0;
            return 1;  // paints nothing itself: the picture keeps what it had
        }
        return 0;
    }
    std::vector<UINT> seen;
    bool paintWhite = false;
    int Count(UINT m) const { return int(std::count(seen.begin(), seen.end(), m)); }
};

// Delivers the event directly and synchronously, so the counts can be read right after the call. A
// move names no button of its own; the buttons held are passed separately.
void Mouse(HWND h, QEvent::Type type, Qt::MouseButtons held, int x = 5, int y = 5)
{
    QMouseEvent e(type, QPointF(x, y), QPointF(x, y),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(gui::WidgetOf(h), &e);
}

} // namespace

TEST(W32Wnd, DragOnlyAfterAPressInsideTheWindow)
{
    W32View host;
    HWND top = host.Create(0, 0, 200, 150);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(host.Handle(), top);
    EXPECT_FALSE(IsWindowVisible(top)) << "the top-level view is not shown";

    Recorder view;
    HWND child = view.Create(10, 10, 100, 80, nullptr, top);
    ASSERT_EQ(view.Handle(), child);
    EXPECT_TRUE(gui::WidgetOf(child)->isVisibleTo(gui::WidgetOf(top)));

    // The button is held but the window has seen no press, so m_drag is still 0.
    Mouse(child, QEvent::MouseMove, Qt::LeftButton);
    EXPECT_EQ(view.Count(WM_MOUSEMOVE), 1) << "no press inside the window: a plain move";
    EXPECT_EQ(view.Count(WM_W32DRAG), 0);

    Mouse(child, QEvent::MouseButtonPress, Qt::LeftButton);
    Mouse(child, QEvent::MouseMove, Qt::LeftButton);
    // Here m_drag is still 1 and only the missing button makes it a plain move.
    Mouse(child, QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(view.Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(view.Count(WM_W32DRAG), 1);
    EXPECT_EQ(view.Count(WM_MOUSEMOVE), 2) << "a move without the button is a plain move";

    Mouse(child, QEvent::MouseButtonRelease, Qt::NoButton);
    // The move claims a held button again, but the release has cleared m_drag. That makes the
    // third plain move, after the first one and the one without a button.
    Mouse(child, QEvent::MouseMove, Qt::LeftButton);
    EXPECT_EQ(view.Count(WM_W32DRAG), 1) << "the release ends the drag";
    EXPECT_EQ(view.Count(WM_MOUSEMOVE), 3);
}

TEST(W32Wnd, UnhandledPaintFillsBlack)
{
    W32View host;
    HWND top = host.Create(0, 0, 120, 90);
    // Grabbing the widget makes it paint, and the base hook handles nothing, so the black fill
    // must appear.
    QImage shot = gui::WidgetOf(top)->grab().toImage();
    ASSERT_EQ(shot.width(), 120);
    // Both corners and the middle are probed; (119, 89) is the last pixel of a 120 by 90 window.
    for (QPoint p : {QPoint(0, 0), QPoint(60, 45), QPoint(119, 89)})
        EXPECT_EQ(shot.pixelColor(p), QColor(0, 0, 0));
}

TEST(W32Wnd, ChildDestroyedByItsParentIsLeftAlone)
{
    // The optional allows the host to be destroyed in the middle of the test, while the child's
    // wrapper lives on.
    std::optional<W32View> host(std::in_place);
    HWND top = host->Create(0, 0, 100, 100);
    Recorder view;
    HWND child = view.Create(0, 0, 50, 50, nullptr, top);
    host.reset();  // destroys the parent window and with it the child
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(view.Count(WM_DESTROY), 1);
    // view's destructor finds no window and does nothing further.
}

TEST(W32Wnd, TakenOverWindowSurvivesItsWrapper)
{
    W32View owner;
    HWND top = owner.Create(0, 0, 100, 100);
    // Remembered so that the end of the test can show that exactly this procedure was put back.
    const LONG_PTR ownProc = GetWindowLongPtrW(top, GWLP_WNDPROC);
    {
        // The inner scope ends the wrapper's life while the window and its owner still exist.
        Recorder wrapper;
        ASSERT_TRUE(wrapper.Attach(top));
        SendMessage(top, WM_USER + 1, 0, 0);
        EXPECT_EQ(wrapper.Count(WM_USER + 1), 1);
    }
    EXPECT_TRUE(IsWindow(top));
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_WNDPROC), ownProc);
}

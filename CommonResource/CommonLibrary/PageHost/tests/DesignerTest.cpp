// The designer window under Qt's offscreen platform, driven with real mouse
// and key events, its notifications arriving at a registered window through
// the page host.
#include "GuiTestSupport.h"
#include "MenuFixture.h"

#include "GuiDraw.h"
#include "GuiWindows.h"
#include "WinMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <filesystem>

using namespace menutest;

namespace {

using Message = std::pair<int, int>;

class Designer : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = guitest::MakeShownParent(u"Designer Test Parent", 400, 300);
        ASSERT_NE(parent, nullptr);
        receiver = CreateMessageWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_PAGECOMPOSER_NOTIFY)
                received.emplace_back(int(w), int(l));
            return 0;
        });
        menu.AddTitles(3);
        MGRegisterMsgHwnd(menu.host, receiver);
        ASSERT_EQ(MGCreateMDWindow(menu.host, parent, 0, 0, 384, 288), 1);
        MGUpdateMDWindow(menu.host);
        designer = MGGetMDHwnd(menu.host);
        ASSERT_TRUE(IsWindow(designer));
        Settle();
        received.clear();
        page = MGGetCurrentPage(menu.host);
    }

    void TearDown() override
    {
        DestroyWindow(receiver);
        gui::DestroyWindow(parent);
    }

    // Lets posted messages and paints arrive.
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button, held, Qt::NoModifier);
        QApplication::sendEvent(gui::WidgetOf(designer), &e);
    }

    // Press, move in four steps (none when the points are the same), release.
    void Drag(POINT from, POINT to)
    {
        Mouse(QEvent::MouseButtonPress, from.x, from.y, Qt::LeftButton);
        const int steps = from.x == to.x && from.y == to.y ? 0 : 4;
        for (int step = 1; step <= steps; ++step)
            Mouse(QEvent::MouseMove, from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4,
                  Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to.x, to.y, Qt::NoButton);
        Settle();
    }

    void Key(Qt::Key key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(gui::WidgetOf(designer), &e);
        Settle();
    }

    RECT FrameRect(int index)
    {
        double pos[4];
        MDGetFramePos(page, index, pos);
        return RECT{LONG(pos[0] * 768.000001 + 0.5), LONG(pos[1] * 576.000001 + 0.5),
                    LONG(pos[2] * 768.000001 + 0.5), LONG(pos[3] * 576.000001 + 0.5)};
    }

    double StoreFrameLeft(int index)
    {
        double l = -1, t, r, b;
        MTGetTitleButton(MTGetMenuPage(menu.store, 0), index, &l, &t, &r, &b);
        return l;
    }

    Menu menu;
    HWND parent = nullptr;
    HWND receiver = nullptr;
    HWND designer = nullptr;
    MDPageHandle page = nullptr;
    std::vector<Message> received;
};

TEST_F(Designer, DragMovesAFrame)
{
    // Frame 0 stands at (84, 96, 264, 236) on the page, half that in the window.
    Drag(POINT{87, 83}, POINT{97, 93});
    const RECT r = FrameRect(0);
    EXPECT_EQ(r.left, 84 + 19);
    EXPECT_EQ(r.top, 96 + 19);
    EXPECT_EQ(r.right - r.left, 180);
    EXPECT_EQ(received, (std::vector<Message>{{0, 2}, {2, 2}}));
    EXPECT_NEAR(StoreFrameLeft(0), 103 / 768.0, 1e-6) << "the store follows";
}

TEST_F(Designer, HandleResizesButNotBelowTheMinimum)
{
    // The bottom-right handle of frame 0, dragged up and left across the frame.
    Drag(POINT{132, 118}, POINT{50, 55});
    const RECT r = FrameRect(0);
    EXPECT_EQ(r.left, 84);
    EXPECT_EQ(r.top, 96);
    EXPECT_EQ(r.right - r.left, 65) << "33 window pixels at a scale of one half";
    EXPECT_EQ(r.bottom - r.top, 65);
    EXPECT_EQ(received, (std::vector<Message>{{0, 2}, {2, 2}}));
    // A smaller drag that stays above the minimum takes the frame's new size.
    received.clear();
    Drag(POINT{42 + 32, 48 + 32}, POINT{42 + 52, 48 + 42});
    EXPECT_EQ(FrameRect(0).right - FrameRect(0).left, 65 + 39);
    EXPECT_EQ(received, (std::vector<Message>{{0, 2}, {2, 2}}));
}

TEST_F(Designer, OverlapUndoesTheMove)
{
    // Frame 0 dragged onto frame 1 goes back, and nothing is reported.
    Drag(POINT{87, 83}, POINT{187, 83});
    const RECT r = FrameRect(0);
    EXPECT_EQ(r.left, 84);
    EXPECT_EQ(r.top, 96);
    EXPECT_TRUE(received.empty());
    EXPECT_NEAR(StoreFrameLeft(0), 84 / 768.0, 1e-6);
}

TEST_F(Designer, ClicksReportSelections)
{
    // The play button (352, 492, 416, 544): a click without a drag reports only the selection.
    Drag(POINT{190, 258}, POINT{190, 258});
    EXPECT_EQ(received, (std::vector<Message>{{2, 4}}));
    EXPECT_EQ(MGGetCurFrameTotalIndex(menu.host), -1);
    received.clear();
    Drag(POINT{380, 200}, POINT{380, 200});
    EXPECT_EQ(received, (std::vector<Message>{{2, 1}}));
}

TEST_F(Designer, DeleteRemovesTheFocusedFreeText)
{
    const int texts = MDGetTextItemCount(page);
    // A name text ("Title 1" at (104, 240, 244, 270)) is not removed.
    Drag(POINT{80, 128}, POINT{80, 128});
    EXPECT_EQ(received, (std::vector<Message>{{2, 6}}));
    received.clear();
    Key(Qt::Key_Delete);
    EXPECT_EQ(MDGetTextItemCount(page), texts);
    EXPECT_TRUE(received.empty());
    // The free text "My Movies" at (234, 24, 534, 74) is.
    Drag(POINT{190, 25}, POINT{190, 25});
    received.clear();
    Key(Qt::Key_Delete);
    EXPECT_EQ(MDGetTextItemCount(page), texts - 1);
    EXPECT_EQ(received, (std::vector<Message>{{0, 6}, {2, 1}}));
}

TEST_F(Designer, FocusAndPictureOfTheWindow)
{
    MGSetMDFocus(menu.host, 2, 1);
    Settle();
    EXPECT_EQ(received, (std::vector<Message>{{2, 2}}));
    EXPECT_EQ(MGGetCurFrameTotalIndex(menu.host), 1);
    MGSetMDFocus(menu.host, 7, 0);
    EXPECT_EQ(MGGetCurFrameTotalIndex(menu.host), -1);
    MGSetMDFocus(menu.host, 3, 0);
    Settle();
    EXPECT_EQ(received.back(), (Message{2, 3})) << "a hidden previous button is still selected";

    MGSetMDFocus(menu.host, 2, 0);
    MGUpdateMDWindow(menu.host);
    Settle();
    const QImage shot = gui::WidgetOf(designer)->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(384, 288));
    std::filesystem::create_directories("page-pictures");
    shot.save("page-pictures/designer.png");
    // The focused frame 0 is outlined in red at its window rectangle (42, 48).
    const QColor outline = shot.pixelColor(42, 48);
    EXPECT_GT(outline.red(), 200);
    EXPECT_LT(outline.blue(), 60);
}

} // namespace

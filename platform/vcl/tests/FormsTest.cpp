// The frameless top-level window of the forms: client area inside the
// frame, hit tests, moving and sizing by the fallback with the form told of
// each step, system commands, the system menu by Alt+Space, the maximised
// rectangle on the window's own screen, window shapes, owners, the
// activation order, modal loops and window animation.
#include "Forms.h"
#include "Modal.h"
#include "RealDisplay.h"
#include "Services.h"
#include "TestSupport.h"
#include "WhenShown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

using namespace vcl;

// EXPECT_EQ on two RECTs compares through this operator: all four edges must match, so a window of
// the right size in the wrong place still fails.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Failed expectations print through this one. The last two numbers are the right and bottom edges,
// not a width and a height.
static std::ostream& operator<<(std::ostream& o, const RECT& r)
{
    return o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// A form that records the messages it sees (before its own handling).
class TProbe : public TForm {
public:
    // The hook is installed in the constructor, so messages sent by SetBounds and Show are
    // recorded as well. It returns false so that the message goes on to the form's own handling;
    // the tests need the form to act on what they record.
    explicit TProbe(TComponent* owner = nullptr) : TForm(owner)
    {
        AddHook(HookStage::Before, [this](Message& m) {
            // The message is copied as it stood before the form handled it, so a pointer in lParam
            // may be stale by the time a test looks at it.
            seen.push_back(m);
            // Here lParam points to a rectangle of the sender's. It is read now, while the message
            // is under way, because the copy in `seen` keeps the pointer and not the four edges.
            if (m.msg == WM_MOVING || m.msg == WM_SIZING)
                rects.push_back(*reinterpret_cast<RECT*>(m.lParam));
            return false;
        });
    }
    // Counts from the construction of the form on, since nothing empties `seen`. An expected 1
    // therefore also says that the message had not come earlier in the test.
    int Count(UINT msg) const
    {
        return int(std::count_if(seen.begin(), seen.end(), [msg](const Message& m) { return m.msg == msg; }));
    }
    // Searches from the newest message back and gives null if there was none. The pointer leads
    // into `seen`, and the next recorded message may move the vector's storage, so ask again after
    // anything that makes the form receive messages.
    const Message* Last(UINT msg) const
    {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->msg == msg)
                return &*it;
        return nullptr;
    }
    std::vector<Message> seen;
    // One entry for each WM_MOVING or WM_SIZING, in order of arrival, with the rectangle as
    // proposed before the form's own handling.
    std::vector<RECT> rects;
};

// The bounds are set before Show, so the form first appears where the test wants it. The ASSERT
// leaves this helper and not the calling test: if the window is never exposed the failure is
// recorded, but the test runs on.
void ShowAt(TForm& f, int x, int y, int w, int h)
{
    f.SetBounds(x, y, w, h);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
}

// Packs a screen point the way WM_NCHITTEST takes it: x in the low 16 bits, y in the high ones.
// Each half has to be read back as a signed number, as GET_X_LPARAM does, for points left of or
// above the origin.
LPARAM At(QPoint global)
{
    return MAKELPARAM(global.x(), global.y());
}

// Two screens; the second has its work area below a 40-pixel bar, so it
// starts neither at x 0 nor at y 0.
class TwoScreens : public PlatformServices {
public:
    // Both screens lie in one coordinate space: the second begins at x 1280, where the first ends,
    // and measures 1920 by 1080. Its work area is 1920 by 1040.
    std::vector<Monitor> Monitors() override
    {
        Monitor a;
        a.bounds = RECT{0, 0, 1280, 1024};
        a.workArea = RECT{0, 0, 1280, 984};
        a.primary = true;
        Monitor b;
        b.bounds = RECT{1280, 0, 3200, 1080};
        b.workArea = RECT{1280, 40, 3200, 1080};
        return {a, b};
    }
};

} // namespace

TEST(Forms, ChildrenAndClientMessagesUseClientCoordinatesInsideTheFrame)
{
    TProbe f;
    ShowAt(f, 100, 100, 300, 200);
    // The frame's measures are asked of the form and not written as numbers, so the expectations
    // hold for whatever caption height and border width it has.
    const NonClientMetrics m = f.NonClientMargins();
    ASSERT_GT(m.caption, 0);
    EXPECT_EQ(f.ClientWidth(), 300 - m.left - m.right);
    EXPECT_EQ(f.ClientHeight(), 200 - m.top - m.caption - m.bottom);

    // The panels are locals declared after the form, so they are destroyed before the form that is
    // their parent.
    TPanelControl child(&f);
    child.SetParent(&f);
    child.SetBounds(0, 0, 10, 10);
    // geometry() is Qt's and counts from the window's corner, frame included, while Left() counts
    // from the client area. The same child is at (m.left, m.top + m.caption) in one and at 0 in
    // the other.
    EXPECT_EQ(child.geometry().topLeft(), QPoint(m.left, m.top + m.caption)) << "placed at the client origin";
    EXPECT_EQ(child.Left(), 0);
    TPanelControl filler(&f);
    filler.SetParent(&f);
    filler.SetAlign(alClient);
    EXPECT_EQ(filler.geometry(), QRect(m.left, m.top + m.caption, f.ClientWidth(), f.ClientHeight()));
    // The filler covered the whole client area and would have taken the click below. Shrunk to one
    // pixel at (200, 100), it leaves client point (50, 40) to the form; the other panel ends at
    // 10.
    filler.SetAlign(alNone);
    filler.SetBounds(200, 100, 1, 1);

    int downX = -1, downY = -1;
    f.OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int x, int y) {
        downX = x;
        downY = y;
    };
    // The click is given in window coordinates and the handler hears client ones: m.left + 50
    // arrives as 50.
    QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(m.left + 50, m.top + m.caption + 40));
    EXPECT_EQ(downX, 50);
    EXPECT_EQ(downY, 40);
    EXPECT_EQ(f.ClientToScreen(POINT{0, 0}).x, f.mapToGlobal(QPoint(m.left, 0)).x());

    // A frame that gets wider moves the children with the client area.
    f.SetBorderStyle(bsNone);
    EXPECT_EQ(child.geometry().topLeft(), QPoint(0, 0));
    // The outer width stays 300, so what the borders took now belongs to the client area.
    EXPECT_EQ(f.ClientWidth(), 300);
}

TEST(Forms, HitTestsByTheFrameAndNonClientMouseMessages)
{
    TProbe f;
    ShowAt(f, 100, 100, 300, 200);
    const NonClientMetrics m = f.NonClientMargins();
    // Points are window coordinates in a 300 by 200 window, so 299 and 199 are its last column and
    // row. The caption point lies 2 pixels below the top sizing edge, since y 0 answers HTTOP. The
    // point at x -5 is off the window.
    struct Case {
        QPoint at;
        LRESULT hit;
    } cases[] = {
        {{150, m.top + 2}, HTCAPTION},  {{0, 100}, HTLEFT},         {{299, 100}, HTRIGHT},
        {{150, 0}, HTTOP},              {{150, 199}, HTBOTTOM},     {{0, 0}, HTTOPLEFT},
        {{299, 0}, HTTOPRIGHT},         {{0, 199}, HTBOTTOMLEFT},   {{299, 199}, HTBOTTOMRIGHT},
        {{150, 100}, HTCLIENT},         {{-5, 100}, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.Perform(WM_NCHITTEST, 0, At(f.mapToGlobal(c.at))), c.hit) << c.at.x() << "," << c.at.y();

    f.SetBorderStyle(bsDialog);
    // The same point answered HTRIGHT under the sizing frame. HTBORDER is still part of the frame,
    // but no drag starts sizing from it.
    EXPECT_EQ(f.Perform(WM_NCHITTEST, 0, At(f.mapToGlobal(QPoint(299, 100)))), HTBORDER) << "no sizing edges";

    // Mouse over the caption: WM_NCMOUSEMOVE with the hit code and the screen
    // point; into the client area: WM_NCMOUSELEAVE.
    QTest::mouseMove(&f, QPoint(150, m.top + 2));
    const Message* move = f.Last(WM_NCMOUSEMOVE);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->wParam, WPARAM(HTCAPTION));
    EXPECT_EQ(GET_X_LPARAM(move->lParam), f.mapToGlobal(QPoint(150, 0)).x());
    QTest::mouseMove(&f, QPoint(150, 100));
    EXPECT_EQ(f.Count(WM_NCMOUSELEAVE), 1);
}

TEST(Forms, CaptionDragMovesByTheFallbackAndTheFormMayChangeEachStep)
{
    TProbe f;
    ShowAt(f, 100, 100, 300, 200);
    // Docking-like: a left edge near x 0 snaps to it.
    f.AddHook(HookStage::Before, [](Message& m) {
        // lParam points to the sender's own WINDOWPOS, so writing x here changes where the window
        // goes. Each x below 20 is caught, negative ones too. The hook is added after ShowAt, and
        // the form's first place at x 100 is out of its reach anyway.
        if (m.msg == WM_WINDOWPOSCHANGING) {
            auto* wp = reinterpret_cast<WINDOWPOS*>(m.lParam);
            if (wp->x < 20)
                wp->x = 0;
        }
        return false;
    });
    const QPoint grab(150, 8);
    // The start is kept in screen coordinates because the window moves under the mouse. Each later
    // step maps its target back through the window's position at that moment.
    const QPoint start = f.mapToGlobal(grab);
    QTest::mousePress(&f, Qt::LeftButton, {}, grab);
    // The press first asks the window system to move the window. That request is refused here, and
    // the form then starts a drag of its own, which is what ManualDragging reports.
    EXPECT_EQ(f.LastDragRequest().count, 1);
    EXPECT_TRUE(f.LastDragRequest().move);
    EXPECT_FALSE(f.LastDragRequest().accepted) << "offscreen the window system does not move windows";
    ASSERT_TRUE(f.ManualDragging());
    EXPECT_EQ(f.Count(WM_ENTERSIZEMOVE), 1);
    ASSERT_NE(f.Last(WM_SYSCOMMAND), nullptr);
    // The command sits in the upper bits of wParam and the hit code in its low four bits, so a
    // handler must mask those off before it compares the command.
    EXPECT_EQ(f.Last(WM_SYSCOMMAND)->wParam, SC_MOVE | WPARAM(HTCAPTION));

    // The grab point starts at screen (250, 108). Moved by (30, 20) the mouse is at (280, 128),
    // and taking off the grab offset (150, 8) puts the corner at (130, 120).
    QTest::mouseMove(&f, f.mapFromGlobal(start + QPoint(30, 20)));
    EXPECT_EQ(f.geometry().topLeft(), QPoint(130, 120));
    ASSERT_FALSE(f.rects.empty());
    EXPECT_EQ(f.rects.back().left, 130) << "WM_MOVING reports the proposed rectangle";
    // This step is again measured from the start and not from the step before: the mouse is at
    // (160, 113), the proposed corner at (10, 105), and the hook turns x 10 into 0.
    QTest::mouseMove(&f, f.mapFromGlobal(start + QPoint(-90, 5)));
    EXPECT_EQ(f.geometry().topLeft(), QPoint(0, 105)) << "snapped in WM_WINDOWPOSCHANGING";
    QTest::mouseRelease(&f, Qt::LeftButton, {}, f.mapFromGlobal(start + QPoint(-90, 5)));
    EXPECT_FALSE(f.ManualDragging());
    EXPECT_EQ(f.Count(WM_EXITSIZEMOVE), 1);
    EXPECT_EQ(f.size(), QSize(300, 200));
}

TEST(Forms, RightEdgeDragSizesByTheFallbackWithinTheMinimumSize)
{
    TProbe f;
    ShowAt(f, 100, 100, 300, 200);
    // 299 is the last column of the 300 pixel wide window, which hits the right sizing edge; at y
    // 100 it is well away from both corners.
    const QPoint grab(299, 100);
    const QPoint start = f.mapToGlobal(grab);
    QTest::mousePress(&f, Qt::LeftButton, {}, grab);
    EXPECT_FALSE(f.LastDragRequest().move);
    EXPECT_EQ(f.LastDragRequest().edges, Qt::Edges(Qt::RightEdge));
    QTest::mouseMove(&f, f.mapFromGlobal(start + QPoint(40, 30)));
    EXPECT_EQ(f.geometry(), QRect(100, 100, 340, 200)) << "only the right edge follows";
    ASSERT_NE(f.Last(WM_SIZING), nullptr);
    EXPECT_EQ(f.Last(WM_SIZING)->wParam, WMSZ_RIGHT);
    // The mouse alone would leave a width of 300 - 290 = 10, so the minimum width decides instead.
    QTest::mouseMove(&f, f.mapFromGlobal(start + QPoint(-290, 0)));
    EXPECT_EQ(f.width(), GetSystemMetrics(SM_CXMIN)) << "never below the minimum tracking width";
    QTest::mouseRelease(&f, Qt::LeftButton, {}, f.mapFromGlobal(start + QPoint(-290, 0)));
    EXPECT_FALSE(f.ManualDragging());
}

TEST(Forms, SystemCommandsChangeTheWindowState)
{
    TProbe f;
    ShowAt(f, 100, 100, 300, 200);
    const RECT normal = f.BoundsRect();
    const RECT maxed = f.MaximizedBounds();
    // The steps build on each other. Minimised from normal, a restore leads to normal; minimised
    // from maximised, the first restore leads back to maximised and the second one to normal.
    // SC_MINIMIZE | 2 has a low bit set, as a command from the mouse may, and must still minimise.
    struct Step {
        WPARAM command;
        TWindowState state;
    } steps[] = {
        {SC_MAXIMIZE, wsMaximized}, {SC_RESTORE, wsNormal},     {SC_MINIMIZE | 2, wsMinimized},
        {SC_RESTORE, wsNormal},     {SC_MAXIMIZE, wsMaximized}, {SC_MINIMIZE, wsMinimized},
        {SC_RESTORE, wsMaximized},  {SC_RESTORE, wsNormal},
    };
    for (const Step& s : steps) {
        f.Perform(WM_SYSCOMMAND, s.command, 0);
        EXPECT_EQ(f.WindowState(), s.state) << std::hex << s.command;
        EXPECT_EQ(f.isMinimized(), s.state == wsMinimized);
        // The rectangle is checked for the maximised and the normal state; for a minimised form
        // the state itself is enough.
        if (s.state == wsMaximized) {
            EXPECT_EQ(f.BoundsRect(), maxed);
        } else if (s.state == wsNormal) {
            EXPECT_EQ(f.BoundsRect(), normal) << "the normal rectangle comes back";
        }
    }
    // Shows that this point does size the window in its normal state, without which the next
    // expectation would prove little.
    EXPECT_EQ(f.Perform(WM_NCHITTEST, 0, At(f.mapToGlobal(QPoint(0, 100)))), HTLEFT);
    f.Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_NE(f.Perform(WM_NCHITTEST, 0, At(f.mapToGlobal(QPoint(0, 100)))), HTLEFT) << "no sizing when maximised";
    f.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    QTest::mouseDClick(&f, Qt::LeftButton, {}, QPoint(150, 8));
    EXPECT_EQ(f.WindowState(), wsMaximized) << "a double click on the caption maximises";
    EXPECT_EQ(f.Count(WM_NCLBUTTONDBLCLK), 1);
    // The double click contains presses on the caption, and a press there starts a manual drag.
    // None may still be running afterwards.
    EXPECT_FALSE(f.ManualDragging());
    f.Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
    // Closing hides the form and does not destroy it: it is a local, and its messages are read on
    // the next line.
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Count(WM_CLOSE), 1);
}

// Without a sizing frame the form's size is the least and the largest one the
// window system may give the window (a window manager then offers neither
// maximising nor sizing it), while the form still places and sizes itself.
TEST(Forms, AFormWithoutASizingFrameGivesTheWindowSystemItsOwnSize)
{
    TProbe f;
    f.SetBorderStyle(bsSingle);
    ShowAt(f, 100, 100, 300, 200);
    // The limits are read from the QWindow because that is what the window system is told. There
    // is no window handle until the native window exists, so call this after ShowAt.
    auto limits = [&] {
        QWindow* w = f.windowHandle();
        return std::pair(w->minimumSize(), w->maximumSize());
    };
    EXPECT_EQ(limits(), std::pair(QSize(300, 200), QSize(300, 200)));
    f.SetBounds(120, 110, 360, 240);
    EXPECT_EQ(f.geometry(), QRect(120, 110, 360, 240));
    EXPECT_EQ(limits(), std::pair(QSize(360, 240), QSize(360, 240)));
    f.Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(f.BoundsRect(), f.MaximizedBounds()) << "the form maximises itself";
    EXPECT_EQ(limits().first, f.size());
    f.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f.geometry(), QRect(120, 110, 360, 240));
    // The constraint widens the form from 360 to 400 at once, its height stays 240, and both
    // limits follow the new size.
    f.Constraints()->SetMinWidth(400);
    EXPECT_EQ(limits(), std::pair(QSize(400, 240), QSize(400, 240)));
    // With a sizing frame only the constraints hold.
    f.SetBorderStyle(bsSizeable);
    // A height of 0 and QWIDGETSIZE_MAX are Qt's values for no limit, so the minimum width of 400
    // is the one bound left.
    EXPECT_EQ(limits(), std::pair(QSize(400, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
    f.SetBorderStyle(bsDialog);
    EXPECT_EQ(limits(), std::pair(QSize(400, 240), QSize(400, 240)));
}

TEST(Forms, MaximisedRectangleIsTheWorkAreaOfTheWindowsOwnScreen)
{
    // Declared before the form, so the two screens are in place when the form is made and still
    // there when it is destroyed.
    ScopedServices use(std::make_shared<TwoScreens>());
    TProbe f;
    // x 1500 lies between 1280 and 3200, hence on the second screen, though the first one is the
    // primary.
    ShowAt(f, 1500, 300, 300, 200);
    f.Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(f.BoundsRect(), (RECT{1280, 40, 3200, 1080}));
    f.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f.BoundsRect(), (RECT{1500, 300, 1800, 500}));

    // The form may hang its frame outside: the position is relative to the work area.
    f.AddHook(HookStage::After, [](Message& m) {
        // The hook runs after the form's own handling, so ptMaxSize already holds the work area's
        // 1920 by 1040 and the additions make it 1928 by 1048.
        if (m.msg == WM_GETMINMAXINFO) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(m.lParam);
            mmi->ptMaxPosition = POINT{-4, -4};
            mmi->ptMaxSize.x += 8;
            mmi->ptMaxSize.y += 8;
        }
        return false;
    });
    f.Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    // The work area's corner (1280, 40) plus (-4, -4) gives (1276, 36); adding 1928 and 1048 gives
    // 3204 and 1084.
    EXPECT_EQ(f.BoundsRect(), (RECT{1276, 36, 3204, 1084}));
}

TEST(Forms, AltSpaceOpensTheSystemMenuWhoseItemsArePostedBackAsSystemCommands)
{
    TProbe f;
    ShowAt(f, 100, 100, 300, 200);
    TPanelControl child(&f);
    child.SetParent(&f);
    child.SetBounds(10, 10, 50, 50);
    child.SetTabStop(true);
    child.SetFocus();
    QTest::keyClick(&child, Qt::Key_Space, Qt::AltModifier);  // from a child: up to the form
    ASSERT_NE(f.Last(WM_SYSCOMMAND), nullptr);
    EXPECT_EQ(f.Last(WM_SYSCOMMAND)->wParam, SC_KEYMENU);
    QMenu* menu = f.SystemMenuPopup();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(f.Count(WM_INITMENUPOPUP), 1);

    QAction* restore = nullptr;
    QAction* minimise = nullptr;
    // The items are found by the command in their data, so the test does not depend on their
    // captions.
    for (QAction* a : menu->actions()) {
        if (a->data().toUInt() == SC_RESTORE)
            restore = a;
        if (a->data().toUInt() == SC_MINIMIZE)
            minimise = a;
    }
    ASSERT_TRUE(restore && minimise);
    EXPECT_FALSE(restore->isEnabled()) << "greyed while normal";
    EXPECT_EQ(menu->defaultAction()->data().toUInt(), SC_MAXIMIZE);

    // Opening the menu already left a WM_SYSCOMMAND in `seen`, which Last would find. The length
    // at this moment tells old messages from new ones, and unlike a pointer it stays valid while
    // the vector grows.
    const size_t before = f.seen.size();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(minimise).center());
    const Message* command = f.Last(WM_COMMAND);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(LOWORD(command->wParam), SC_MINIMIZE);
    EXPECT_EQ(f.WindowState(), wsNormal) << "the system command is posted, not sent";
    EXPECT_EQ(f.Count(WM_UNINITMENUPOPUP), 1);
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        const Message* m = f.Last(WM_SYSCOMMAND);
        // The difference from data() is the message's index; beyond `before` it must have come
        // after the click.
        return m && size_t(m - f.seen.data()) > before;
    })) << "the posted command never came";
    // Fetched anew, because the events handled since may have moved the messages in memory.
    const Message* sys = f.Last(WM_SYSCOMMAND);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->wParam, SC_MINIMIZE);
    EXPECT_GT(size_t(sys - f.seen.data()), before);
    EXPECT_EQ(f.WindowState(), wsMinimized);
}

TEST(Forms, ShapesAreStoredAsTheWindowMask)
{
    TForm f;
    ShowAt(f, 100, 100, 100, 80);
    const TRegion round = TRegion::RoundRect(RECT{0, 0, 101, 81}, 20, 20);
    f.SetWindowShape(round);
    EXPECT_TRUE(f.HasWindowShape());
    EXPECT_EQ(f.mask(), round.ToQRegion()) << "offscreen the mask is stored, not applied";
    // The points avoid the curve itself: (50, 0) and (0, 40) lie in the middle of an edge, the
    // ones expected outside at the corners. How the curve falls on single pixels does not matter.
    EXPECT_TRUE(f.WindowShape().Contains(50, 40));
    EXPECT_TRUE(f.WindowShape().Contains(50, 0)) << "the straight top edge";
    EXPECT_FALSE(f.WindowShape().Contains(0, 0)) << "the corner is cut";
    EXPECT_FALSE(f.WindowShape().Contains(1, 1));
    EXPECT_TRUE(f.WindowShape().Contains(0, 40));
    EXPECT_FALSE(f.WindowShape().Contains(100, 0));
    EXPECT_EQ(f.WindowShape().Box(), (RECT{0, 0, 101, 81}));
    // An empty region takes the shape away; it does not leave a window with nothing visible.
    f.SetWindowShape(TRegion());
    EXPECT_FALSE(f.HasWindowShape());
    EXPECT_TRUE(f.mask().isEmpty());
}

TEST(Forms, FramePaintsThroughNonClientPaintOverTheWholeWindow)
{
    class TFramed : public TForm {
    public:
        TFramed() : TForm(nullptr)
        {
            // The message brings its drawing surface in wParam. The count goes up before the null
            // check, so it counts messages and not successful paintings.
            SetHandler(WM_NCPAINT, [this](Message& m) {
                TCanvas* c = TCanvas::FromHandle(HDC(m.wParam));
                ++paints;
                if (!c)
                    return;
                c->Brush().SetColor(clRed);
                c->FillRect(RECT{0, 0, Width(), Height()});  // the client area is clipped away
            });
        }
        int paints = 0;
    } f;
    f.SetColor(clBlue);
    ShowAt(f, 100, 100, 120, 90);
    // grab() paints the window into a pixmap, so the handler has run by the time the counter and
    // the pixels are looked at.
    const QImage shot = f.grab().toImage();
    const POINT o = f.ClientOffset();
    EXPECT_GT(f.paints, 0);
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::red));
    // The last pixel of the 120 by 90 window: the frame's painting reaches the far corner too.
    EXPECT_EQ(shot.pixelColor(119, 89), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(o.x + 5, o.y + 5), QColor(Qt::blue)) << "the client area erases itself";
}

TEST(Forms, OwnedWindowsStayWithTheirOwnerAndTheActivationOrderFindsThem)
{
    TForm owner, other;
    // Has no component owner and is made with new, so the test deletes it itself at the end.
    auto* popup = new TForm(nullptr);
    popup->SetOwnerWindow(&owner);
    // The link between the native windows exists before either form is shown.
    EXPECT_EQ(popup->windowHandle()->transientParent(), owner.windowHandle());
    // The popup already belongs to this form; the reverse link would close a circle of owners.
    EXPECT_THROW(owner.SetOwnerWindow(popup), EInvalidOperation);
    ShowAt(owner, 10, 10, 200, 150);
    ShowAt(other, 300, 10, 200, 150);
    ShowAt(*popup, 40, 40, 150, 100);
    // The order counts: `other` comes last and is thus the active form, and the popup was active
    // later than its owner. The lookups below must find the popup although a third form is in
    // front.
    for (TForm* f : {&owner, popup, &other}) {
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    }
    EXPECT_EQ(FormActivation::ActiveForm(), &other);
    EXPECT_EQ(FormActivation::Forms().front(), &other);
    EXPECT_EQ(FormActivation::FindOwnedPopup(&owner), popup);
    EXPECT_EQ(FormActivation::LastActivePopup(&owner), popup);
    EXPECT_EQ(FormActivation::FindOwnedPopup(&other), nullptr);
    // A form that owns no popup is its own last active one, so the answer is not null.
    EXPECT_EQ(FormActivation::LastActivePopup(&other), &other);

    owner.Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(popup->isVisible()) << "hidden with its minimised owner";
    owner.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(popup->isVisible());

    const QPointer<TForm> guard(popup);
    TForm* gone = new TForm(nullptr);
    // The popup changes hands first, so deleting `gone` tests the loss of an owner without
    // touching the first one. The popup must outlive it, without an owner and hidden.
    popup->SetOwnerWindow(gone);
    delete gone;
    ASSERT_TRUE(guard);
    EXPECT_EQ(popup->OwnerWindow(), nullptr);
    EXPECT_FALSE(popup->isVisible()) << "no owned window stays on screen without its owner";
    delete popup;
    EXPECT_EQ(FormActivation::FindOwnedPopup(&owner), nullptr);
}

TEST(Forms, ModalFormDisablesOnlyItsOwnerAndReturnsItsResult)
{
    TForm owner, other, dialog;
    ShowAt(owner, 10, 10, 200, 150);
    ShowAt(other, 300, 10, 200, 150);
    dialog.SetOwnerWindow(&owner);
    dialog.SetBounds(40, 40, 150, 100);
    bool checked = false;
    const auto modal = [&] { return dialog.isVisible() && (dialog.FormState() & fsModal); };
    // ShowModal does not return before the form has a result, so whatever should happen during the
    // loop has to be set up before the call.
    testsupport::whenReady(modal, [&] {
        checked = true;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.FormState() & fsModal);
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(other.isEnabled()) << "another top-level window stays usable";
        EXPECT_THROW(dialog.ShowModal(), EInvalidOperation) << "Cannot make a visible window modal";
        // Setting the result is what ends the loop; ShowModal then returns this value.
        dialog.SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.FormState() & fsModal);

    // Alt+F4 closes a modal form: mrCancel.
    testsupport::whenReady(modal, [&] { QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier); });
    // The same form runs a second time: the mrOk of the first run must neither end this one at
    // once nor come back as its result.
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(owner.isEnabled());
}

// Disabling the owner for the modal loop takes the focus from its control;
// the control has it back once the modal form is gone, not the first one
// of the owner's tab chain.
TEST(Forms, AModalFormGivesTheFocusBackToItsOwnersControl)
{
    TForm owner, dialog;
    // Made before `second`, it comes first in the tab chain. A focus that merely fell back to the
    // start of the chain would land here and fail the test.
    auto* first = new QLineEdit(&owner);
    auto* second = new QLineEdit(&owner);
    second->move(0, 40);
    ShowAt(owner, 10, 10, 200, 150);
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    second->setFocus();
    ASSERT_TRUE(second->hasFocus());
    dialog.SetOwnerWindow(&owner);
    dialog.SetBounds(40, 40, 150, 100);
    testsupport::whenReady([&] { return dialog.isVisible() && (dialog.FormState() & fsModal); },
                           [&] { dialog.SetModalResult(mrOk); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    // Waits for the focus to be on any widget at all; which one it is gets checked afterwards, so
    // a wrong widget fails at once and not by a timeout.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(first->hasFocus());
}

TEST(Forms, ModalLoopEndsWithCancelWhenItsOwnerGoesAndDeletesReleasedFormsLater)
{
    // Made with new because the timer below deletes it while ShowModal is still running.
    auto* owner = new TForm(nullptr);
    ShowAt(*owner, 10, 10, 200, 150);
    TForm dialog;
    dialog.SetOwnerWindow(owner);
    auto* extra = new TForm(nullptr);
    const QPointer<TForm> extraGuard(extra);
    bool aliveRightAfterRelease = false;
    bool deletedInLoop = false;
    // Once the released form is gone (or after ten seconds), the owner goes.
    QElapsedTimer waited;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The time limit keeps the test from hanging if the released form stays alive: the owner
        // is deleted either way, and deletedInLoop records which of the two it was.
        if (!extraGuard.isNull() && waited.elapsed() < 10000)
            return;
        // Stopped before the owner is deleted, so that no further tick can delete it again.
        poll.stop();
        deletedInLoop = extraGuard.isNull();
        delete owner;
    });
    // Fires inside the loop of ShowModal, which starts only after this line. Release must leave
    // the form alive for the moment; the guard is read straight after it.
    QTimer::singleShot(20, [&] {
        extra->Release();
        aliveRightAfterRelease = !extraGuard.isNull();
        waited.start();
        poll.start(10);
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(aliveRightAfterRelease);
    EXPECT_TRUE(deletedInLoop) << "released inside the loop, deleted by it";
    EXPECT_FALSE(dialog.isVisible());

    ModalLoop loop;
    QTimer::singleShot(10, [&] { loop.End(mrOk); });
    EXPECT_EQ(loop.Run(), mrOk);
    int polls = 0;
    // The loop asks the function again and again, and 0 means go on. The third call gives mrRetry,
    // which ends the run. The loop object serves again after its earlier End.
    EXPECT_EQ(loop.Run([&] { return ++polls == 3 ? mrRetry : 0; }), mrRetry);

    // The application ending cancels every running loop, the innermost and the outer one.
    ModalLoop outer, inner;
    int innerResult = -1;
    // The first timer fires within the outer loop and starts the inner one there, so the depth is
    // 1 just before. The second timer fires within the inner loop, when both are running.
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(10, [] { ModalLoop::CancelAll(); });
        EXPECT_EQ(ModalLoop::Depth(), 1);
        innerResult = inner.Run();
    });
    EXPECT_EQ(outer.Run(), mrCancel);
    EXPECT_EQ(innerResult, mrCancel);
    EXPECT_EQ(ModalLoop::Depth(), 0);
}

// A window system that shows fades, as X11 does.
class Fading : public PlatformServices {
public:
    // With this answer AnimateWindow really fades on the offscreen platform, where the service
    // otherwise says no.
    bool ShowsWindowFades() override { return true; }
};

TEST(Forms, AnimateWindowFadesAndRevealsForItsTimeAndRestoresTheWindow)
{
    ScopedServices use(std::make_shared<Fading>());
    TForm f;
    f.SetBounds(100, 100, 120, 80);
    const TRegion shape(RECT{0, 0, 60, 80});
    f.SetWindowShape(shape);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(AnimateWindow(&f, 60, AW_BLEND | AW_ACTIVATE));
    // Leaves 10 of the 60 milliseconds as slack for the timers.
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_TRUE(f.isVisible());
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
    EXPECT_FALSE(AnimateWindow(&f, 60, AW_BLEND)) << "already shown";
    // A slide works through the window's mask, so the shape set above has to be put back once the
    // window is hidden.
    EXPECT_TRUE(AnimateWindow(&f, 40, AW_SLIDE | AW_VER_NEGATIVE | AW_HIDE));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.mask(), shape.ToQRegion()) << "the shape comes back after a reveal";

    // A fade from the centre, as forms show themselves: the window fades as
    // a whole, its shape untouched throughout. What the fade shows is looked
    // at whenever the fade lets events run, however few times a busy machine
    // lets it.
    double leastOpacity = 2;
    bool shapeKept = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &f, [&] {
        if (!f.isVisible())
            return;
        // The least value starts at 2, above any opacity. If the watch never saw the window, it
        // stays there and the expectation of less than 1.0 fails instead of passing unnoticed.
        leastOpacity = std::min(leastOpacity, f.windowOpacity());
        shapeKept = shapeKept && f.mask() == shape.ToQRegion();
    });
    watch.start(1);
    EXPECT_TRUE(AnimateWindow(&f, 80, AW_BLEND | AW_CENTER | AW_ACTIVATE));
    watch.stop();
    EXPECT_TRUE(f.isVisible());
    EXPECT_LT(leastOpacity, 1.0) << "the window did not fade in";
    EXPECT_TRUE(shapeKept);
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
}

// Offscreen the window system shows no opacity: a fade neither waits nor
// asks for one (each request would only warn), the window simply comes and
// goes; a reveal through the window's shape still runs its time.
TEST(Forms, WithoutFadesOnTheWindowSystemAFadeShowsAndHidesAtOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    ASSERT_FALSE(Services().ShowsWindowFades());
    // Collects Qt's messages from here on, so it has to stand before the first fade.
    const testsupport::QtMessages warnings;
    TForm f;
    f.SetBounds(100, 100, 120, 80);
    EXPECT_TRUE(AnimateWindow(&f, 400, AW_BLEND | AW_ACTIVATE));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowOpacity(), 1.0);
    EXPECT_TRUE(AnimateWindow(&f, 400, AW_BLEND | AW_HIDE));
    EXPECT_FALSE(f.isVisible());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(AnimateWindow(&f, 60, AW_SLIDE | AW_VER_POSITIVE | AW_ACTIVATE));
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(warnings.containing("opacity").empty()) << warnings.text();
}

TEST(Forms, MouseDragLoopFollowsTheMouseUntilTheReleaseOrEscape)
{
    TProbe f;
    ShowAt(f, 100, 100, 200, 150);
    std::vector<QPoint> moves;
    auto follow = [&](POINT p) { moves.emplace_back(p.x, p.y); };
    // Runs inside TrackMouseDrag, which returns only when the drag is over.
    QTimer::singleShot(20, [&] {
        QTest::mouseMove(&f, QPoint(50, 50));
        QTest::mouseMove(&f, QPoint(60, 55));
        QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(60, 55));
    });
    EXPECT_EQ(TrackMouseDrag(&f, follow), mrOk);
    // Two moves are reported, both in screen coordinates; the release at the same place as the
    // last move adds no third.
    EXPECT_EQ(moves, (std::vector<QPoint>{f.mapToGlobal(QPoint(50, 50)), f.mapToGlobal(QPoint(60, 55))}));
    EXPECT_EQ(f.Count(WM_MOUSEMOVE), 0) << "the drag takes the mouse";

    QTimer::singleShot(20, [&] {
        QTest::keyClick(&f, Qt::Key_A);
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_EQ(TrackMouseDrag(&f, follow, true), mrCancel);
    EXPECT_EQ(f.Count(WM_KEYDOWN), 0) << "keys are dropped while dragging";
}

TEST(Forms, ActivationReachesTheFormAsNonClientActivationAndActivation)
{
    TProbe a;
    TForm b;
    ShowAt(a, 10, 10, 200, 150);
    ShowAt(b, 300, 10, 200, 150);
    a.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    const Message* nc = a.Last(WM_NCACTIVATE);
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->wParam, WPARAM(TRUE));
    ASSERT_NE(a.Last(WM_ACTIVATE), nullptr);
    // The high word of wParam tells whether the window is minimised, so the low word alone is
    // compared.
    EXPECT_EQ(LOWORD(a.Last(WM_ACTIVATE)->wParam), WA_ACTIVE);
    b.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    // Asked again and not read through `nc`, which points to the earlier message and may be stale
    // by now.
    EXPECT_EQ(a.Last(WM_NCACTIVATE)->wParam, WPARAM(FALSE));
    EXPECT_EQ(LOWORD(a.Last(WM_ACTIVATE)->wParam), WA_INACTIVE);
}

// The program becoming active tells every form, shown or not, once;
// activation moving between its own windows tells nobody. Whether the
// program is active is the window system's to say: the offscreen platform
// never takes it back from a process one of whose windows was active once,
// so the test runs as a process of its own beside a window manager.
TEST(Forms, TheProgramBecomingActiveReachesEveryFormOnce)
{
    // The body below runs in a process where onRealDisplay() is true; elsewhere the test hands
    // over and returns.
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive) << "no window was active yet";
    TProbe a, hidden;
    TProbe b;
    ShowAt(a, 10, 10, 200, 150);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    for (TProbe* f : {&a, &hidden, &b}) {
        // `hidden` is never shown and `b` not yet, but both must have heard it just as the active
        // form did.
        ASSERT_EQ(f->Count(WM_ACTIVATEAPP), 1);
        EXPECT_EQ(f->Last(WM_ACTIVATEAPP)->wParam, WPARAM(TRUE));
    }
    // Showing and activating `b` moves the activation inside the program, so the counts must stay
    // at 1.
    ShowAt(b, 300, 10, 200, 150);
    b.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    EXPECT_EQ(a.Count(WM_ACTIVATEAPP), 1);
    EXPECT_EQ(b.Count(WM_ACTIVATEAPP), 1);
}

// Controls on QWidget: handlers by number with Inherited, hooks before and
// after, messages through the handle table, painting over the parent, real
// input through QTest, the tab order, alignment and anchors, colours and
// fonts that follow the parent, the redraw lock, scaling, and a window of
// platform/gui inside a panel.
#include "Controls.h"
#include "GuiDraw.h"
#include "GuiWindows.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <stdexcept>
#include <thread>

using namespace vcl;

namespace {

// Points to a list in the running test, or is null when nothing is traced. A test that sets it
// must set it back to null before its list goes out of scope.
std::vector<std::string>* g_trace = nullptr;
// Does nothing while no list is set, so the handlers of TBase can call it in tests that do not
// trace, such as the one that sends WM_USER + 1 from a thread.
void Trace(const std::string& s)
{
    if (g_trace)
        g_trace->push_back(s);
}

// A base class and a derived class that both handle WM_USER + 1.
class TBase : public TCustomControl {
public:
    // Binds message numbers to member functions. TDerived binds WM_USER + 1 again after this has
    // run, which puts its handler in front of UserBase.
    explicit TBase(TComponent* owner) : TCustomControl(owner)
    {
        OnMessage(WM_USER + 1, &TBase::UserBase);
        OnMessage(WM_USER + 2, &TBase::Throws);
    }
    // The last stop of a message that every handler has passed on with Inherited. Only WM_USER + 1
    // is traced, to show that the chain really ends here.
    void DefaultHandler(Message& m) override
    {
        if (m.msg == WM_USER + 1)
            Trace("default");
        TCustomControl::DefaultHandler(m);
    }
    std::vector<Message> seen;
    int paints = 0;
    // How many of the coming paints are to ask for another one. Paint lowers it, so the repeats
    // come to an end.
    int invalidateInPaint = 0;
    TColor box = clRed;

protected:
    // Notes the listed messages before they are handled. The test from WM_USER upwards also lets
    // in the notices of changed visibility and enabling that other tests count.
    void WndProc(Message& m) override
    {
        if (m.msg >= WM_USER || m.msg == WM_TIMER || m.msg == WM_SYSCHAR || m.msg == WM_CHAR ||
            m.msg == WM_SYSKEYDOWN || m.msg == WM_MOUSEWHEEL || m.msg == CM_MOUSEENTER ||
            m.msg == CM_MOUSELEAVE || m.msg == WM_LBUTTONDOWN)
            seen.push_back(m);
        TCustomControl::WndProc(m);
    }
    void Paint() override
    {
        ++paints;
        Canvas().Brush().SetColor(box);
        Canvas().FillRect(RECT{0, 0, 4, 4});
        // Lowered before Invalidate() is called: each unit asks for exactly one more paint and not
        // for an endless row of them.
        if (invalidateInPaint > 0) {
            --invalidateInPaint;
            Invalidate();
        }
    }

private:
    // Adds 1 to the result and passes the message on. With the 10 from TDerived the sum shows that
    // both handlers ran on the same message.
    void UserBase(Message& m)
    {
        Trace("base");
        m.result += 1;
        Inherited(m);
    }
    // Lets an exception out of a handler, so that a test can check that Perform still returns
    // normally.
    void Throws(Message&) { throw std::runtime_error("a handler that fails"); }
};

class TDerived : public TBase {
public:
    explicit TDerived(TComponent* owner) : TBase(owner) { OnMessage(WM_USER + 1, &TDerived::UserDerived); }

private:
    void UserDerived(Message& m)
    {
        Trace("derived");
        m.result += 10;
        Inherited(m);
    }
};

// A graphic control that paints a box and leaves the rest to its parent.
class TBox : public TGraphicControl {
public:
    explicit TBox(TComponent* owner) : TGraphicControl(owner) {}
    // Paints only its top left 4 by 4 pixels, so any pixel further in shows what lies behind the
    // control.
    void Paint() override
    {
        Canvas().Brush().SetColor(clRed);
        Canvas().FillRect(RECT{0, 0, 4, 4});
    }
};

// Counts the noted messages with this number. Tests often compare with a count taken earlier,
// because real input may have left some already.
int Count(const std::vector<Message>& seen, UINT msg)
{
    return int(std::count_if(seen.begin(), seen.end(), [msg](const Message& m) { return m.msg == msg; }));
}

// Waits until the window is exposed, not until it is active. Tests that need the keyboard focus
// activate the panel themselves.
std::unique_ptr<TPanelControl> ShownPanel(int w = 200, int h = 100)
{
    auto panel = std::make_unique<TPanelControl>(nullptr);
    panel->SetBounds(0, 0, w, h);
    panel->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    return panel;
}

// The trace gives the order of the calls and the result gives their sum. Later parts check a hook
// that claims a message, a handler that throws and a number without a handler.
TEST(Controls, HandlersRunByNumberWithInheritedAndHooksAroundThem)
{
    std::vector<std::string> trace;
    g_trace = &trace;
    TDerived c(nullptr);
    // The returned number is what RemoveHook needs later. Returning false lets the message go on.
    const int before = c.AddHook(HookStage::Before, [](Message& m) {
        if (m.msg == WM_USER + 1)
            Trace("before");
        return false;
    });
    c.AddHook(HookStage::After, [](Message& m) {
        if (m.msg == WM_USER + 1)
            Trace("after " + std::to_string(m.result));
        return false;
    });
    // TDerived adds 10, TBase adds 1, and the default adds nothing: 11. The hook after the
    // procedure already sees the finished result.
    EXPECT_EQ(c.Perform(WM_USER + 1), 11);
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "derived", "base", "default", "after 11"}));

    // A hook before the procedure may take the message for itself.
    trace.clear();
    // The first hook goes so that it cannot add to the trace. The hook after the procedure stays,
    // and its absence from the next trace shows that a claimed message does not reach it.
    c.RemoveHook(before);
    const int taking = c.AddHook(HookStage::Before, [](Message& m) {
        if (m.msg != WM_USER + 1)
            return false;
        m.result = 7;
        Trace("taken");
        return true;
    });
    EXPECT_EQ(c.Perform(WM_USER + 1), 7);
    EXPECT_EQ(trace, (std::vector<std::string>{"taken"}));
    c.RemoveHook(taking);

    EXPECT_EQ(c.Perform(WM_USER + 2), 0) << "no exception leaves a handler";
    EXPECT_EQ(c.Perform(WM_USER + 9, 1, 2), 0) << "no handler: the default";
    // The list is a local of this test, so the pointer must not outlive it.
    g_trace = nullptr;
}

// The control gets its messages through its window handle in three ways: posted, sent from another
// thread, and from a timer.
TEST(Controls, PostedSentAndTimerMessagesReachTheControlThroughItsHandle)
{
    TBase c(nullptr);
    HWND h = c.Handle();
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(TWinControl::FromHandle(h), &c);
    EXPECT_TRUE(PostMessage(h, WM_USER + 3, 1, 0));
    EXPECT_TRUE(PostMessage(h, WM_USER + 4, 2, 0));
    // Waits for the second message posted; the first must then already be there, ahead of it.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return Count(c.seen, WM_USER + 4) == 1; }));
    EXPECT_EQ(c.seen[0].msg, WM_USER + 3) << "in posting order";

    // Starts at -1, a value the handler does not give, so the change marks the end of the call. It
    // is atomic because the worker writes it while this thread reads it.
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = SendMessage(h, WM_USER + 1, 0, 0); });
    // SendMessage in the worker returns only when this thread has handled the message, so events
    // must run here before join(). Joining first would leave both threads waiting for each other.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, 1);

    ASSERT_EQ(SetTimer(h, 5, 10), 5u);
    // Two ticks and not one, to show that the timer repeats until it is killed.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return Count(c.seen, WM_TIMER) >= 2; }));
    KillTimer(h, 5);
    const auto it = std::find_if(c.seen.begin(), c.seen.end(), [](const Message& m) { return m.msg == WM_TIMER; });
    EXPECT_EQ(it->wParam, 5u);

    // Stored as "Marker" and read as "marker": property names do not depend on case.
    SetPropW(h, u"Marker", HANDLE(&c));
    EXPECT_EQ(GetPropW(h, u"marker"), HANDLE(&c));
}

TEST(Controls, AGraphicControlShowsItsParentWhereItDoesNotPaint)
{
    auto panel = ShownPanel();
    panel->SetColor(clBlue);
    // Declared after the panel and therefore destroyed before it. A QWidget deletes the children
    // it still has, which must not happen to objects on the stack.
    TBox box(nullptr);
    box.SetParent(panel.get());
    box.SetBounds(10, 10, 30, 20);
    TBase windowed(nullptr);
    windowed.SetParent(panel.get());
    windowed.SetBounds(100, 10, 30, 20);
    windowed.SetColor(clLime);
    const QImage shot = panel->grab().toImage();
    // The control begins at (10, 10) and its box covers 4 pixels, so (11, 11) lies in the box.
    // (30, 25) is inside the control but outside the box, where the panel must show.
    EXPECT_EQ(shot.pixelColor(11, 11), QColor(255, 0, 0)) << "the graphic control's box";
    EXPECT_EQ(shot.pixelColor(30, 25), QColor(0, 0, 255)) << "its parent around it";
    EXPECT_EQ(shot.pixelColor(101, 11), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(120, 25), QColor(0, 255, 0)) << "a windowed control erases with its colour";
    windowed.SetParentBackground(true);
    EXPECT_EQ(panel->grab().toImage().pixelColor(120, 25), QColor(0, 0, 255))
        << "unless its parent shows through";
}

TEST(Controls, AnInvalidationMadeDuringAPaintIsPaintedNext)
{
    auto panel = ShownPanel();
    TBase c(nullptr);
    c.SetParent(panel.get());
    c.SetBounds(0, 0, 50, 50);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return c.paints >= 1; }));
    const int first = c.paints;
    c.invalidateInPaint = 1;
    c.Invalidate();
    // Two more paints are needed: one for the Invalidate() above and one for the call made inside
    // that paint. If the inner call were lost, the count would stop at first + 1.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return c.paints >= first + 2; }, std::chrono::seconds(5)));
}

// Clicks, enter and leave, an Alt key, text from an input method and the wheel are sent as Qt
// events and checked as the messages or events the control gets.
TEST(Controls, RealInputArrivesAsMessagesAndEvents)
{
    auto panel = ShownPanel();
    TBase c(nullptr);
    c.SetParent(panel.get());
    c.SetBounds(10, 10, 60, 40);
    int clicks = 0;
    TShiftState downShift = 0;
    c.OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, &c);
        ++clicks;
    };
    // Runs for the right button too, so the shift state is kept only for the left one; the right
    // click must not overwrite it.
    c.OnMouseDown = [&](QObject*, TMouseButton b, TShiftState s, int x, int y) {
        if (b == mbLeft)
            downShift = s;
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 6);
    };
    QTest::mouseClick(&c, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(downShift & ssShift);
    EXPECT_TRUE(downShift & ssLeft);
    QTest::mouseClick(&c, Qt::RightButton, {}, QPoint(5, 6));
    EXPECT_EQ(clicks, 1) << "only the left button clicks";

    // Counted beforehand, since the clicks above may already have brought the mouse in. Only the
    // difference made by the two events sent by hand is checked.
    const int entered = Count(c.seen, CM_MOUSEENTER);
    const int left = Count(c.seen, CM_MOUSELEAVE);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&c, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&c, &leave);
    EXPECT_EQ(Count(c.seen, CM_MOUSEENTER), entered + 1);
    EXPECT_EQ(Count(c.seen, CM_MOUSELEAVE), left + 1);

    c.SetFocus();
    // With Alt held, the character comes as WM_SYSCHAR and not as WM_CHAR, so the input method's
    // text below is the first WM_CHAR noted.
    QTest::keyClick(&c, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(Count(c.seen, WM_SYSCHAR), 1);
    EXPECT_EQ(Count(c.seen, WM_CHAR), 0);
    QInputMethodEvent commit;
    // Text committed by an input method has no key behind it. It must still arrive as a character
    // message with its code, here 0xFC.
    commit.setCommitString(QStringLiteral("\u00fc"));
    QApplication::sendEvent(&c, &commit);
    ASSERT_EQ(Count(c.seen, WM_CHAR), 1);
    EXPECT_EQ(std::find_if(c.seen.begin(), c.seen.end(), [](const Message& m) { return m.msg == WM_CHAR; })->wParam,
              WPARAM(0xFC));

    // A wheel the child does not take goes on to its parent.
    TBase inner(nullptr);
    inner.SetParent(&c);
    inner.SetBounds(0, 0, 10, 10);
    QWheelEvent wheel(QPointF(2, 2), QPointF(inner.mapToGlobal(QPoint(2, 2))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&inner, &wheel);
    EXPECT_EQ(Count(inner.seen, WM_MOUSEWHEEL), 1);
    EXPECT_EQ(Count(c.seen, WM_MOUSEWHEEL), 1);
}

TEST(Controls, TabMovesTheFocusInTabOrder)
{
    auto panel = ShownPanel();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    TBase a(nullptr), b(nullptr), c(nullptr);
    for (TBase* x : {&a, &b, &c}) {
        x->SetParent(panel.get());
        x->SetTabStop(true);
    }
    // The order is given by joining the parent: a is 0, b is 1 and c is 2. Moving c to 0 pushes
    // the other two up by one.
    EXPECT_EQ(a.TabOrder(), 0);
    EXPECT_EQ(c.TabOrder(), 2);
    c.SetTabOrder(0);  // c, a, b
    EXPECT_EQ(a.TabOrder(), 1);
    EXPECT_EQ(b.TabOrder(), 2);
    c.SetFocus();
    ASSERT_TRUE(c.Focused());
    QTest::keyClick(&c, Qt::Key_Tab);
    EXPECT_TRUE(a.Focused());
    QTest::keyClick(&a, Qt::Key_Tab);
    EXPECT_TRUE(b.Focused());
}

// A control that goes grey while it has the focus (on itself or on the
// widget it hosts) hands the focus on as Tab would, past other grey ones;
// the window keeps a control to type to.
TEST(Controls, AControlThatGoesGreyHandsItsFocusOnAsTabWould)
{
    auto panel = ShownPanel();
    // A widget has the focus only in the active window, so every check below depends on this wait.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    TBase a(nullptr), b(nullptr), c(nullptr), d(nullptr);
    // b hosts a button that takes its focus, as the skinned buttons do.
    auto* inner = new QPushButton(&b);
    inner->setFocusPolicy(Qt::StrongFocus);
    // Focus given to b lands on the button, so the button is what has to be asked for it.
    b.setFocusProxy(inner);
    for (TBase* x : {&a, &b, &c, &d}) {
        x->SetParent(panel.get());
        x->SetTabStop(true);
    }
    b.SetFocus();
    ASSERT_TRUE(inner->hasFocus());
    // c is greyed while b has the focus, so nothing moves yet. It only becomes a control that must
    // be skipped when b is greyed next.
    c.SetEnabled(false);
    b.SetEnabled(false);
    EXPECT_TRUE(d.Focused()) << "past the grey c to d";
    d.SetEnabled(false);
    EXPECT_TRUE(a.Focused()) << "round the end of the chain";
    b.SetEnabled(true);
    EXPECT_TRUE(a.Focused()) << "coming back takes nothing";
    // c and d are still grey, so the search goes from a to b and ends at the button inside it.
    a.SetEnabled(false);
    EXPECT_TRUE(inner->hasFocus());
    // A control without the focus changes nothing.
    a.SetEnabled(true);
    c.SetEnabled(true);
    EXPECT_TRUE(inner->hasFocus());
    // Greyed while some work runs, the controls come back with the focus.
    {
        // Greys b and c for as long as it lives. At the end of the block it enables them and gives
        // the focus back, unlike the plain SetEnabled(true) further up, which leaves the focus
        // where it is.
        const TGreyedWhileBusy busy{&b, &c};
        EXPECT_FALSE(b.Enabled());
        EXPECT_TRUE(a.Focused()) << "the focus moved on meanwhile (d is still grey)";
    }
    EXPECT_TRUE(b.Enabled() && c.Enabled());
    EXPECT_TRUE(inner->hasFocus()) << "and came back";
}

TEST(Controls, AlignmentAndAnchorsFollowTheParent)
{
    TPanelControl panel(nullptr);
    panel.SetBounds(0, 0, 200, 100);
    TBase top(nullptr), client(nullptr), right(nullptr), stretch(nullptr);
    for (TBase* x : {&top, &client, &right, &stretch})
        x->SetParent(&panel);
    // alTop takes the width from the parent and leaves the height, so the height has to be set
    // here. The client control gets what remains: 100 - 20 = 80.
    top.SetHeight(20);
    top.SetAlign(alTop);
    client.SetAlign(alClient);
    // Ends at 180 in a panel 200 wide, so 20 from the right edge. At a width of 300 that gives a
    // left of 300 - 20 - 30 = 250.
    right.SetBounds(150, 30, 30, 10);
    right.SetAnchors(akRight | akTop);
    // Starts at 10 and ends at 110, leaving 90 on the right. At a width of 300 it is 300 - 10 - 90
    // = 200 wide.
    stretch.SetBounds(10, 50, 100, 10);
    stretch.SetAnchors(akLeft | akRight | akTop);
    EXPECT_EQ(top.BoundsRect().right, 200);
    EXPECT_EQ(client.Top(), 20);
    EXPECT_EQ(client.Height(), 80);
    panel.SetBounds(0, 0, 300, 150);
    EXPECT_EQ(top.Width(), 300);
    EXPECT_EQ(client.Height(), 130);
    EXPECT_EQ(right.Left(), 250) << "anchored right: keeps its distance to the right edge";
    EXPECT_EQ(right.Width(), 30);
    EXPECT_EQ(stretch.Left(), 10);
    EXPECT_EQ(stretch.Width(), 200) << "anchored both sides: stretches";
    panel.SetBounds(0, 0, 200, 100);
    EXPECT_EQ(right.Left(), 150) << "and comes back";
}

// Aligned children keep out of the border and the padding; alCustom ones go
// in the order and to the places the parent's handlers give; a parent with
// AutoSize takes the size its children need.
TEST(Controls, AlignmentKeepsPaddingAndBorderAndAsksForCustomPlaces)
{
    TPanelControl panel(nullptr);
    panel.SetBounds(0, 0, 200, 100);
    panel.SetBorderWidth(2);
    panel.Padding()->setProperty("Left", 10);
    panel.Padding()->SetTop(5);
    TBase top(nullptr), first(nullptr), second(nullptr);
    // The position handler below notes these names to show the order of placing.
    first.setObjectName("first");
    second.setObjectName("second");
    for (TBase* x : {&top, &first, &second})
        x->SetParent(&panel);
    top.SetHeight(20);
    top.SetAlign(alTop);
    // Left is border 2 plus padding 10, top is 2 plus 5. The width is 200 - 12 on the left - 2 on
    // the right = 186, as no padding is set on the right.
    EXPECT_EQ(QRect(top.Left(), top.Top(), top.Width(), top.Height()), QRect(12, 7, 186, 20));

    std::vector<std::string> placed;
    panel.OnAlignInsertBefore = [&](QObject*, QObject* c1, QObject* c2, bool& before) {
        before = c1 == &second && c2 == &first;  // the second goes first
    };
    // Places the control at the corner of the free area and then takes 30 off the left of that
    // area, so the next control lands beside it. The height is left as it came in.
    panel.OnAlignPosition = [&](QObject* sender, QObject* control, int& left, int& top, int& width, int&,
                                RECT& rest) {
        EXPECT_EQ(sender, &panel);
        placed.push_back(control->objectName().toStdString());
        left = rest.left;
        top = rest.top;
        width = 30;
        rest.left += 30;
    };
    first.SetBounds(0, 0, 10, 10);
    second.SetBounds(0, 0, 10, 10);
    first.SetAlign(alCustom);
    // Aligning the first control has already called the handler. The list is cleared so that it
    // holds only the round in which both are placed.
    placed.clear();
    second.SetAlign(alCustom);
    EXPECT_EQ(placed, std::vector<std::string>({"second", "first"}));
    EXPECT_EQ(QPoint(second.Left(), second.Top()), QPoint(12, 27)) << "below the top band";
    EXPECT_EQ(QPoint(first.Left(), first.Top()), QPoint(42, 27));
    EXPECT_EQ(first.Width(), 30);

    // The size the children need: the top band's height and the custom
    // ones' bottom, with the margins on the right and at the bottom.
    panel.Padding()->SetBottom(4);
    panel.SetAutoSize(true);
    // The custom controls start at 27 and are 10 high, then come padding 4 and border 2: 43. The
    // width is the first control's left 42 plus 30 plus border 2: 74.
    EXPECT_EQ(panel.Height(), 27 + 10 + 4 + 2);
    EXPECT_EQ(panel.Width(), 42 + 30 + 2);
    EXPECT_EQ(top.Width(), 74 - 14) << "the band follows the new size";
    // Only the height changes, from 10 to 40, and the panel must follow although nothing was set
    // on the panel itself.
    first.SetBounds(first.Left(), first.Top(), 30, 40);
    EXPECT_EQ(panel.Height(), 27 + 40 + 4 + 2) << "and grows with a child";
}

TEST(Controls, ColourAndFontFollowTheParentUntilSetThemselves)
{
    TPanelControl panel(nullptr);
    TBase child(nullptr);
    // Following the colour is switched on here, while following the font is checked further down
    // without having been set.
    child.SetParentColor(true);
    child.SetParent(&panel);
    panel.SetColor(clNavy);
    EXPECT_EQ(child.Color(), clNavy);
    EXPECT_TRUE(child.ParentColor());
    child.SetColor(clRed);
    EXPECT_FALSE(child.ParentColor());
    panel.SetColor(clGreen);
    EXPECT_EQ(child.Color(), clRed);

    EXPECT_TRUE(child.ParentFont());
    panel.Font().SetSize(12);
    EXPECT_EQ(child.Font().Size(), 12);
    // Changing the font object itself is enough to end the following; no separate call is needed.
    child.Font().SetSize(9);
    EXPECT_FALSE(child.ParentFont());
    panel.Font().SetSize(14);
    EXPECT_EQ(child.Font().Size(), 9);
}

TEST(Controls, TheRedrawLockHoldsPaintsBack)
{
    auto panel = ShownPanel();
    TBase c(nullptr);
    c.SetParent(panel.get());
    c.SetBounds(0, 0, 40, 40);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return c.paints >= 1; }));
    // Locked twice, so that the first unlock can be seen to change nothing.
    c.LockRedraw();
    c.LockRedraw();
    EXPECT_TRUE(c.RedrawLocked());
    EXPECT_FALSE(c.updatesEnabled());
    const int before = c.paints;
    c.Invalidate();
    // The condition is never true, so this just runs events for 50 milliseconds. A paint that
    // slipped past the lock would happen in that time.
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(c.paints, before);
    c.UnlockRedraw();
    EXPECT_FALSE(c.updatesEnabled()) << "locks count";
    c.UnlockRedraw();
    EXPECT_TRUE(c.updatesEnabled());
    // The invalidation made under the lock is not lost; its paint comes once the last lock is
    // gone.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return c.paints > before; }));
}

TEST(Controls, ScalingAndVisibility)
{
    TPanelControl panel(nullptr);
    panel.SetBounds(0, 0, 96, 48);
    TBase c(nullptr);
    c.SetParent(&panel);
    c.SetBounds(10, 20, 30, 40);
    c.Font().SetSize(9);  // its own font, no longer the parent's
    EXPECT_FALSE(c.ParentFont());
    // The factor is 120 / 96 = 1.25. For the child 10 becomes 12.5 and then 13, 20 becomes 25, 30
    // becomes 37.5 and then 38, and 40 becomes 50.
    panel.ScaleBy(120, 96);
    EXPECT_EQ(panel.Width(), 120);
    EXPECT_EQ(c.Left(), 13) << "MulDiv rounds half away from zero: 12.5 -> 13";
    EXPECT_EQ(c.Top(), 25);
    EXPECT_EQ(c.Width(), 38);
    EXPECT_EQ(c.Height(), 50);
    EXPECT_EQ(c.Font().Height(), -15) << "an own font scales too: -12 x 1.25";

    c.SetVisible(false);
    c.SetEnabled(false);
    EXPECT_FALSE(c.Visible());
    EXPECT_FALSE(c.Enabled());
    EXPECT_FALSE(c.isEnabled());
    EXPECT_EQ(Count(c.seen, CM_VISIBLECHANGED), 1);
    EXPECT_EQ(Count(c.seen, CM_ENABLEDCHANGED), 1);
    c.SetVisible(false);
    EXPECT_EQ(Count(c.seen, CM_VISIBLECHANGED), 1) << "only a change is told";
}

TEST(Controls, AWindowOfPlatformGuiLivesInsideAPanel)
{
    auto panel = ShownPanel();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    // DefWindowProcW fills the background with the class brush, so the black seen in the picture
    // comes from the guest without any paint code of its own.
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = u"Panel Guest";
    RegisterClassW(&wc);
    // Covers x 20 to 60 and y 10 to 40 of the panel, so the pixel (30, 20) checked below lies
    // inside it.
    HWND guest = CreateWindowExW(0, u"Panel Guest", u"", WS_CHILD | WS_VISIBLE, 20, 10, 40, 30, panel->Handle(),
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(guest, nullptr);
    // The two systems must agree in both directions: the guest's widget has the panel as its
    // parent, and the guest's parent handle is the panel's.
    EXPECT_EQ(gui::WidgetOf(guest)->parentWidget(), panel.get());
    EXPECT_EQ(GetParent(guest), panel->Handle());
    EXPECT_EQ(gui::WindowOf(panel.get()), panel->Handle());
    const QImage shot = panel->grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 20), QColor(0, 0, 0)) << "the guest draws inside the panel";
    gui::DestroyWindow(guest);
}

// The filter turns the key events of a plain QLineEdit into messages for its hooks, without a
// control around the edit.
TEST(Controls, AWrappedQtWidgetHasHooksBeforeAndAfterItsOwnHandling)
{
    QLineEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    MessageFilter filter(&edit);
    std::vector<QString> textAfterKeyDown;
    filter.AddHook(HookStage::Before, [](Message& m) {
        return m.msg == WM_CHAR && m.wParam == WPARAM('x');  // x never reaches the edit
    });
    // Runs once the edit has dealt with the key, so the text already holds the new letter: "a"
    // after the first key and "ab" after the last.
    filter.AddHook(HookStage::After, [&](Message& m) {
        if (m.msg == WM_KEYDOWN)
            textAfterKeyDown.push_back(edit.text());
        return false;
    });
    // Claiming the character of x takes the whole key press from the edit, so there are two
    // entries for three keys.
    QTest::keyClicks(&edit, "axb");
    EXPECT_EQ(edit.text(), "ab");
    ASSERT_EQ(textAfterKeyDown.size(), 2u) << "the taken key does not reach the hooks after";
    EXPECT_EQ(textAfterKeyDown[0], "a") << "hooks after see what the widget did";
    EXPECT_EQ(textAfterKeyDown[1], "ab");
}

} // namespace

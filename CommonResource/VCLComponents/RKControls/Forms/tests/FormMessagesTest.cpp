// The non-client messages of a skinned form: hit tests against the skin's
// metrics and the caption buttons, caption and edge drags, the system menu
// from the icon and from Alt+Space, the maximised rectangle, modal forms,
// and the two small frame classes.
#include "FormTestSupport.h"
#include "TestSupport.h"
#include "WhenShown.h"
#include "Application.h"
#include "Hints.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

using namespace vcl;
using formtest::At;
using formtest::HitAt;
using formtest::ShowAt;

namespace {

// Fixture for the tests that build skinned forms. The default skin is put in place before each
// test body, so a form created there finds its frame metrics and caption buttons ready to measure.
class FormMessages : public ::testing::Test {
protected:
    void SetUp() override { formtest::UseDefaultSkin(); }
};

// Records the messages a form sees before its own handling.
void Record(TCustomForm& f, std::vector<Message>& seen)
{
    // The hook stores a copy of the message as it arrives, before the form can change its fields.
    // Returning false lets the form's own handling go on, so recording does not alter what the
    // test observes.
    f.AddHook(HookStage::Before, [&seen](Message& m) {
        seen.push_back(m);
        return false;
    });
}

// A window system that shows fades, as X11 does.
class Fading : public PlatformServices {
public:
    bool ShowsWindowFades() override { return true; }
};

int Count(const std::vector<Message>& seen, UINT msg, WPARAM w)
{
    // Message and wParam must both match exactly and lParam is ignored. SC_MOVE | HTCAPTION is
    // therefore not counted by a search for plain SC_MOVE.
    return int(std::count_if(seen.begin(), seen.end(), [&](const Message& m) { return m.msg == msg && m.wParam == w; }));
}

} // namespace

// Positions are window coordinates, with (0, 0) at the outer corner of the frame. The caption band
// covers rows T to T + C - 1, so row T + C is the first client row. Button positions come from the
// buttons' own bounds, so they follow the skin's layout.
TEST_F(FormMessages, HitTestFollowsTheSkinMetricsAndTheCaptionButtons)
{
    TSkinForm f;
    ShowAt(f, 100, 100, 400, 300);
    const TNCMetrics& m = f.NCMetrics();
    const int T = m.Top(), C = m.CaptionHeight(), W = 400, H = 300;
    // With a top side of height 0, {200, T} and {200, 0} would be the same point while expecting
    // HTCAPTION and HTTOP, so the table needs a real top side.
    ASSERT_GT(T, 0);
    const QPoint close = f.CloseButton()->Bounds().center();
    const QPoint minimise = f.MinButton()->Bounds().center();
    const QPoint maximise = f.MaxButton()->Bounds().center();
    const QPoint icon = f.SysMenuIcon()->Bounds().center();
    const struct {
        QPoint at;
        LRESULT hit;
    } cases[] = {
        {{200, T}, HTCAPTION},           // the caption band starts below the top side
        {{200, C - 1}, HTCAPTION},       // just below CaptionHeight counted from the top
        {{200, T + C - 1}, HTCAPTION},   // the last row of the caption band
        {{200, T + C}, HTCLIENT},
        {close, HTCLOSE},
        {minimise, HTMINBUTTON},
        {maximise, HTMAXBUTTON},
        {icon, HTSYSMENU},
        {{0, 0}, HTTOPLEFT},
        {{W - 1, 0}, HTTOPRIGHT},
        {{W - 1, H - 1}, HTBOTTOMRIGHT},
        {{0, H - 1}, HTBOTTOMLEFT},
        {{0, 150}, HTLEFT},
        {{W - 1, 150}, HTRIGHT},
        {{200, 0}, HTTOP},
        {{200, H - 1}, HTBOTTOM},
        {{2, 15}, HTLEFT},               // the side wins over the caption band
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitAt(f, c.at), c.hit) << c.at.x() << "," << c.at.y();

    // A disabled button answers HTOBJECT and swallows the press; a disabled
    // icon answers HTCAPTION.
    f.MinButton()->SetEnabled(false);
    f.SysMenuIcon()->SetEnabled(false);
    EXPECT_EQ(HitAt(f, minimise), HTOBJECT);
    EXPECT_EQ(HitAt(f, icon), HTCAPTION);
    // The request counter is read before the click because only its change matters: a press on a
    // disabled button must not fall through to a caption drag.
    const int drags = f.LastDragRequest().count;
    QTest::mouseClick(&f, Qt::LeftButton, {}, minimise);
    EXPECT_EQ(f.LastDragRequest().count, drags) << "neither drags";
    EXPECT_EQ(f.WindowState(), wsNormal) << "nor reaches the system";

    // Maximised: no sizing sides.
    f.MinButton()->SetEnabled(true);
    f.SetWindowState(wsMaximized);
    // The same point, (0, 150), answered HTLEFT in the table above while the form was in its
    // normal state.
    EXPECT_NE(HitAt(f, QPoint(0, 150)), HTLEFT);
}

// Without a border the client area starts at the window's top, so the caption band lies inside it.
// The hit test must still answer HTCAPTION there, or such a form could not be dragged.
TEST_F(FormMessages, BorderlessFormIsDraggedByItsCaptionBand)
{
    TSkinForm f;
    f.SetBorderStyle(bsNone);
    ShowAt(f, 100, 100, 300, 200);
    EXPECT_EQ(f.ClientOffset().y, 0) << "no client adjustment";
    EXPECT_EQ(HitAt(f, QPoint(150, f.NCMetrics().Top() + 2)), HTCAPTION);
    EXPECT_EQ(HitAt(f, QPoint(150, 150)), HTCLIENT);
}

// The system move is asked for first and refused here, so the form follows the mouse itself. The
// recorded request shows that the attempt was made, and the geometry shows what the fallback did
// with it.
TEST_F(FormMessages, CaptionPressMovesAndRightEdgeSizesByTheFallback)
{
    TSkinForm f;
    ShowAt(f, 100, 100, 300, 200);
    std::vector<Message> seen;
    Record(f, seen);
    const QPoint grab(150, 15);
    // The grab point is kept in screen coordinates because the form moves under the mouse. At
    // (100, 100) the local point (150, 15) is (250, 115) on the screen.
    const QPoint start = f.mapToGlobal(grab);
    QTest::mousePress(&f, Qt::LeftButton, {}, grab);
    EXPECT_EQ(Count(seen, WM_SYSCOMMAND, SC_MOVE | HTCAPTION), 1) << "asks for the system move";
    EXPECT_TRUE(f.LastDragRequest().move);
    EXPECT_FALSE(f.LastDragRequest().accepted);
    ASSERT_TRUE(f.ManualDragging());
    QTest::mouseMove(&f, f.mapFromGlobal(start + QPoint(40, 30)));
    // The target is mapped again for the release. After the move by (40, 30) the same screen point
    // has different local coordinates, and reusing the old ones would describe a further move.
    QTest::mouseRelease(&f, Qt::LeftButton, {}, f.mapFromGlobal(start + QPoint(40, 30)));
    EXPECT_EQ(f.geometry(), QRect(140, 130, 300, 200));

    // The last column of the 300-pixel-wide window, halfway down, lies on the right side and clear
    // of the corners, so only the right edge takes part in the sizing.
    const QPoint edge(299, 100);
    const QPoint edgeStart = f.mapToGlobal(edge);
    QTest::mousePress(&f, Qt::LeftButton, {}, edge);
    EXPECT_FALSE(f.LastDragRequest().move);
    EXPECT_EQ(f.LastDragRequest().edges, Qt::RightEdge);
    QTest::mouseMove(&f, f.mapFromGlobal(edgeStart + QPoint(50, 0)));
    QTest::mouseRelease(&f, Qt::LeftButton, {}, f.mapFromGlobal(edgeStart + QPoint(50, 0)));
    // Sizing by the right edge adds 50 to the width, 300 to 350, and leaves the position from the
    // first drag as it was.
    EXPECT_EQ(f.geometry(), QRect(140, 130, 350, 200));
    // The button keeps its distance from the right side: its left is 314 in the 350-pixel window,
    // where the same distance gave 264 at 300.
    EXPECT_EQ(f.CloseButton()->Bounds().left(), 350 - 8 - 28) << "buttons follow the size";
}

// The first press opens the system menu, and the second click of a double click shows up only as
// that menu closing. The form compares the time between the two: 200 ms counts as a double click
// and closes the form, 700 ms only closes the menu.
TEST_F(FormMessages, DoubleClickOnTheIconClosesOnlyWithinTheDoubleClickTime)
{
    auto services = std::make_shared<formtest::TestServices>();
    ScopedServices use(services);
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "slow");
        TSkinForm f;
        ShowAt(f, 100, 100, 300, 200);
        const QPoint icon = f.SysMenuIcon()->Bounds().center();
        // The real cursor is put on the icon too, because a simulated press carries its own
        // position and does not have to move the cursor.
        QCursor::setPos(f.mapToGlobal(icon));
        QTest::mousePress(&f, Qt::LeftButton, {}, icon);
        QMenu* menu = f.SystemMenuPopup();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->pos(), f.mapToGlobal(QPoint(12, 26))) << "below the icon";
        // The test services supply the tick count, so the wait is simulated by advancing it and
        // the outcome does not depend on the machine's speed.
        services->tick += quick ? 200 : 700;  // the second click closes the menu
        menu->close();
        // Work that was posted while the menu closed gets its turn before the form's visibility is
        // checked.
        QApplication::processEvents();
        EXPECT_EQ(f.Visible(), !quick);
    }
}

// Choosing the menu item sends WM_COMMAND at once, but the WM_SYSCOMMAND that follows is posted.
// The minimise button's click handler therefore runs only when events are next processed, after
// the menu's own mouse handling has returned.
TEST_F(FormMessages, AltSpaceMenuMinimiseGoesThroughAPostedSystemCommand)
{
    TSkinForm f;
    ShowAt(f, 100, 100, 300, 200);
    std::vector<Message> seen;
    Record(f, seen);
    int clicks = 0;
    // The existing handler is saved and called from the counting one, because it does the
    // minimising. Replacing it outright would leave the form in its normal state and fail the last
    // check.
    auto minimise = f.MinButton()->OnClick;
    f.MinButton()->OnClick = [&](QObject* s) {
        ++clicks;
        minimise(s);
    };
    QTest::keyClick(&f, Qt::Key_Space, Qt::AltModifier);
    QMenu* menu = f.SystemMenuPopup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pos(), f.mapToGlobal(QPoint(12, 26)));
    QAction* item = nullptr;
    // Each action carries its system command in its data, so the item is found without depending
    // on its text or its place in the menu.
    for (QAction* a : menu->actions())
        if (a->data().toUInt() == SC_MINIMIZE)
            item = a;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_EQ(Count(seen, WM_COMMAND, SC_MINIMIZE), 1);
    EXPECT_EQ(clicks, 0) << "posted, not sent";
    ASSERT_TRUE(testsupport::pumpUntil([&] { return clicks == 1; }));
    EXPECT_EQ(Count(seen, WM_SYSCOMMAND, SC_MINIMIZE), 1);
    EXPECT_EQ(f.WindowState(), wsMinimized);
}

// ShowModal does not return until a modal result is set, so the checks made while the dialog is up
// are handed to whenReady beforehand and run from inside the modal loop. The unrelated third form
// shows that only the owner is disabled.
TEST_F(FormMessages, ModalFormDisablesOnlyItsOwnerAndReturnsItsResult)
{
    TSkinForm owner, other, dialog;
    ShowAt(owner, 10, 10, 300, 200);
    ShowAt(other, 400, 10, 300, 200);
    dialog.SetOwnerWindow(&owner);
    dialog.SetBounds(40, 40, 200, 120);
    bool checked = false;
    // After the dialog's fade-in, during which its owner is still enabled.
    testsupport::whenReady(
        [&] { return dialog.isVisible() && (dialog.FormState() & fsModal) && dialog.windowOpacity() == 1.0; }, [&] {
        checked = true;
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(other.isEnabled());
        // Setting the result ends the modal loop. The value comes back from ShowModal, and by then
        // the owner is enabled again and the dialog hidden.
        dialog.SetModalResult(mrYes);
    });
    EXPECT_EQ(dialog.ShowModal(), mrYes);
    // Shows that the checks inside the callback really ran and were not skipped.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(dialog.isVisible());
}

// The second monitor starts at y 0 but its work area at y 40, so the expected top tells the two
// apart. The dialog is first placed on that screen, then pushed past its right and top edges while
// modal.
TEST_F(FormMessages, ModalFormStaysInsideTheWorkAreaOfItsOwnScreen)
{
    auto services = std::make_shared<formtest::TestServices>();
    services->monitors = {formtest::MakeMonitor(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, true),
                          formtest::MakeMonitor(RECT{1280, 0, 3200, 1080}, RECT{1280, 40, 3200, 1080}, false)};
    ScopedServices use(services);
    TSkinForm dialog;
    dialog.SetBounds(2000, 300, 300, 200);
    testsupport::whenReady([&] { return dialog.isVisible() && (dialog.FormState() & fsModal); }, [&] {
        // The proposed right side is 3100 + 300 = 3400, past the work area's 3200, so the left
        // becomes 3200 - 300 = 2900. The top of 10 is raised to 40, and the size does not change.
        dialog.SetBounds(3100, 10, 300, 200);
        EXPECT_EQ(dialog.geometry(), QRect(2900, 40, 300, 200)) << "the second screen's work area";
        dialog.SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
}

// The maximised window hangs its system frame outside the work area. The work area here is 1400 by
// 960 at (200, 40), so with frame sides of 4, for example, the rectangle would be (196, 36) with
// size 1408 by 968.
TEST_F(FormMessages, MaximisedRectangleUsesTheWorkAreasSize)
{
    auto services = std::make_shared<formtest::TestServices>();
    // A task bar on the left and one at the top: the work area starts at (200, 40).
    services->monitors = {formtest::MakeMonitor(RECT{0, 0, 1600, 1000}, RECT{200, 40, 1600, 1000}, true)};
    ScopedServices use(services);
    TSkinForm f;
    // The expected rectangle is built from the system frame's sizes, so they are read before the
    // form is shown and measured.
    f.ReadSystemMetrics();
    ShowAt(f, 300, 300, 300, 200);
    const TNCMetrics& s = f.SystemNCMetrics();
    const QRect expected(200 - s.Left(), 40 - s.Top(), 1400 + 2 * s.Right(), 960 + 2 * s.Bottom());
    EXPECT_EQ(ToQRect(f.MaximizedBounds()), expected);
    f.SetWindowState(wsMaximized);
    EXPECT_EQ(f.geometry(), expected);
    f.SetWindowState(wsNormal);
    // Going back to normal restores the bounds from before maximising, not a rectangle derived
    // from the maximised one.
    EXPECT_EQ(f.geometry(), QRect(300, 300, 300, 200));
}

// A standard message box the form opens is centred over it when it takes
// the activation, with the size it has then (Qt places a dialog before it is
// shown; on X11 it takes its final size only once it is up), and only once:
// moved away and activated again from the form, it stays.
TEST_F(FormMessages, StandardDialogIsCentredOverItsFormOnce)
{
    TSkinForm f;
    ShowAt(f, 40, 40, 700, 500);  // inside the screen, so that the box fits where it belongs
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Reelpress"),
                    QStringLiteral("1 titleset(s) hold no clips: Titleset1. Add clips to them or remove them "
                                   "first, then start the job again from the output page."),
                    QMessageBox::Ok, &f);
    // The box must not be modal, since the form has to be activated again later while the box is
    // still open.
    box.setWindowModality(Qt::NonModal);
    box.show();
    // Growing the box by 120 by 80 moves its centre by (60, 40). A position worked out from the
    // earlier size would miss the 2-pixel tolerance below by far.
    box.setFixedSize(box.width() + 120, box.height() + 80);  // laid out once it is up
    box.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &box);
    const QPoint off = box.frameGeometry().center() - f.frameGeometry().center();
    // The tolerance allows for rounding, as the centre of an even-sized rectangle falls between
    // two pixels.
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();

    box.move(box.pos() + QPoint(40, 30));
    const QPoint moved = box.pos();
    // The activation goes to the form and back so that the box is activated from the form a second
    // time, the same event that centred it before.
    f.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &f);
    box.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &box);
    EXPECT_EQ(box.pos(), moved) << "centred again";
}

// A right or bottom smaller than the left or top cannot be an edge, so it is taken as a size: {10,
// 5, 6, 4} is 6 by 4 at (10, 5). Otherwise they are edges, and {10, 5, 30, 25} gives 30 - 10 = 20
// by 25 - 5 = 20.
TEST(CaptionButton, BoundsReadSmallRightAndBottomAsWidthAndHeight)
{
    TCaptionButton b(nullptr);
    b.SetBounds(RECT{10, 5, 6, 4});
    EXPECT_EQ(b.Bounds(), QRect(10, 5, 6, 4));
    b.SetBounds(RECT{10, 5, 30, 25});
    EXPECT_EQ(b.Bounds(), QRect(10, 5, 20, 20));
}

// A setter fires OnChanging and OnChange once each, and only when the value differs. Changes
// grouped by BeginUpdate and EndUpdate are dropped from notification, not delayed, so code that
// groups them gets no event afterwards.
TEST(NCMetrics, ChangeEventsOnlyForChangedValuesOutsideAnUpdate)
{
    TNCMetrics m;
    int changing = 0, changed = 0;
    m.OnChanging = [&](QObject*) { ++changing; };
    m.OnChange = [&](QObject*) { ++changed; };
    m.SetCaptionHeight(TNCMetrics::DefaultCaptionHeight);
    EXPECT_EQ(changed, 0) << "same value";
    m.SetLeft(7);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    m.BeginUpdate();
    m.SetTop(9);
    m.Reset();
    m.EndUpdate();
    EXPECT_EQ(changed, 1) << "nothing inside an update, nor at its end";
    // Reset inside the update did take effect: the left side went from 7 back to its default of 4,
    // although no event told of it.
    EXPECT_EQ(m.Left(), 4);
    TNCMetrics other;
    other.SetRight(11);
    // After the reset the two objects differ only in the right side, and assigning the whole set
    // raises a single change event.
    m.Assign(other);
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(m.SameAs(other));
}

// The form answers CM_HINTSHOW for its caption buttons, which are not controls of their own. It
// looks for a button under the cursor, replaces the hint text and narrows the rectangle in which
// the hint stays valid.
TEST_F(FormMessages, CaptionButtonsGiveTheirHintAndRectangle)
{
    TSkinForm f;
    f.SetHint(QStringLiteral("The form"));
    ShowAt(f, 100, 100, 300, 200);
    f.CloseButton()->SetHint(QStringLiteral("Close"));
    const POINT o = f.ClientOffset();
    // Button bounds are in window coordinates while hint positions are in client coordinates, so
    // the client offset is subtracted. The caption lies above the client area, hence the negative
    // top checked below.
    const QRect close = f.CloseButton()->Bounds().translated(-o.x, -o.y);
    THintInfo info;
    info.HintControl = &f;
    info.HintStr = f.Hint();
    info.CursorPos = POINT{close.center().x(), close.center().y()};
    // The record is passed by address and filled in by the form during the call. An answer of 0
    // lets the hint be shown.
    EXPECT_EQ(f.Perform(CM_HINTSHOW, 0, LPARAM(&info)), 0);
    EXPECT_EQ(info.HintStr, QStringLiteral("Close"));
    EXPECT_EQ(ToQRect(info.CursorRect), close) << "client coordinates: above the client area";
    EXPECT_LT(info.CursorRect.top, 0);

    const QRect minimise = f.MinButton()->Bounds().translated(-o.x, -o.y);
    THintInfo plain;
    plain.HintControl = &f;
    plain.HintStr = f.Hint();
    plain.CursorPos = POINT{minimise.center().x(), minimise.center().y()};
    EXPECT_EQ(f.Perform(CM_HINTSHOW, 0, LPARAM(&plain)), 0);
    EXPECT_EQ(plain.HintStr, QStringLiteral("The form")) << "a button without a hint gives the form's";
}

// Show returns only when the fade is over, which is why the elapsed time can be measured around it
// and the window is fully opaque right after. The limit of 100 against 120 ms leaves room for
// timer rounding.
TEST_F(FormMessages, ShowingFadesInForTheAnimationTime)
{
    // The services are declared before the form, so they are still in force while the form is
    // destroyed.
    ScopedServices use(std::make_shared<Fading>());
    TSkinForm f;
    f.SetAnimateTime(120);
    f.SetBounds(100, 100, 300, 200);
    QElapsedTimer clock;
    clock.start();
    f.Show();
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_TRUE(f.isVisible());
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
    EXPECT_TRUE(f.ActiveCaption());
    f.SetVisible(false);
    EXPECT_FALSE(f.isVisible());

    f.SetWindowState(wsMaximized);
    // The clock is restarted after the hide, which may itself take time to fade and must not count
    // towards the maximised show.
    clock.restart();
    f.Show();
    EXPECT_LT(clock.elapsed(), 100) << "a maximised form does not animate";
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FormMessages, HidingFadesOutBeforeTheWindowGoes)
{
    ScopedServices use(std::make_shared<Fading>());
    TSkinForm f;
    f.SetAnimateTime(150);
    // Animation is off while the form is first shown and on again afterwards, so only the hide is
    // a fade.
    f.SetShowAnimate(false);
    ShowAt(f, 100, 100, 300, 200);
    f.SetShowAnimate(true);
    // During the hide the window is still there, fading: looked at whenever
    // the fade lets events run, however few times a busy machine lets it.
    bool shownFading = false;
    QTimer watch;
    // The timer can fire only while SetVisible lets events run, so it samples the window in the
    // middle of the fade. The flag keeps its value once set, and one sighting below full opacity
    // is enough.
    QObject::connect(&watch, &QTimer::timeout, &f, [&] {
        shownFading = shownFading || (f.isVisible() && f.windowOpacity() < 1.0);
    });
    watch.start(1);
    QElapsedTimer clock;
    clock.start();
    f.SetVisible(false);
    watch.stop();
    EXPECT_GE(clock.elapsed(), 130);
    EXPECT_TRUE(shownFading);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.Visible());
    // The fade must put the opacity back after hiding, otherwise a later show without animation
    // would bring up an invisible window.
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0) << "the next show starts opaque";

    // Without ShowAnimate, and for a maximised form, the window goes at once.
    struct Case {
        bool animate;
        TWindowState state;
    };
    // Each case removes one condition for the fade: the first has animation off in a normal
    // window, the second has it on in a maximised one.
    for (const Case c : {Case{false, wsNormal}, Case{true, wsMaximized}}) {
        // Animation is off for the show and set to the case's value only afterwards, so the clock
        // measures the hide alone.
        f.SetShowAnimate(false);
        f.SetWindowState(c.state);
        f.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.SetShowAnimate(c.animate);
        clock.restart();
        f.SetVisible(false);
        EXPECT_LT(clock.elapsed(), 100) << "state " << c.state;
        EXPECT_FALSE(f.isVisible());
    }

    // An owned form whose owner goes is hidden at once, not faded.
    auto* owner = new TSkinForm;
    owner->SetShowAnimate(false);
    ShowAt(*owner, 50, 50, 200, 150);
    // The last case left the form maximised, a state that does not fade anyway. Back in the normal
    // state with animation on, a quick hide can come only from the owner's going.
    f.SetWindowState(wsNormal);
    f.SetShowAnimate(false);
    f.SetOwnerWindow(owner);
    f.Show();
    f.SetShowAnimate(true);
    clock.restart();
    delete owner;
    EXPECT_LT(clock.elapsed(), 100);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.Visible());
}

// Setting the border style reads the system frame again without a separate call, and the values
// before the change stay available as the previous metrics. A sizeable border uses the frame
// sizes, a dialog or single border the thinner dialog frame, and no border gives zeros.
TEST_F(FormMessages, ChangingTheBorderStyleReReadsTheSystemFrame)
{
    TSkinForm f;
    ASSERT_EQ(f.BorderStyle(), bsSizeable);
    EXPECT_EQ(f.SystemNCMetrics().Left(), GetSystemMetrics(SM_CXFRAME));
    f.SetBorderStyle(bsDialog);
    EXPECT_EQ(f.SystemNCMetrics().Left(), GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(f.SystemNCMetrics().Bottom(), GetSystemMetrics(SM_CYDLGFRAME));
    EXPECT_EQ(f.PrevSystemNCMetrics().Left(), GetSystemMetrics(SM_CXFRAME));
    f.SetBorderStyle(bsToolWindow);
    EXPECT_EQ(f.SystemNCMetrics().CaptionHeight(), GetSystemMetrics(SM_CYCAPTION))
        << "without the tool window style a tool border counts as a dialog";
    f.SetBorderStyle(bsNone);
    EXPECT_EQ(f.SystemNCMetrics().CaptionHeight(), 0);
    EXPECT_EQ(f.SystemNCMetrics().Left(), 0);
    f.SetBorderStyle(bsSingle);
    EXPECT_EQ(f.SystemNCMetrics().Left(), GetSystemMetrics(SM_CXDLGFRAME));
}

// The extended style decides between the normal and the small caption, while the side width stays
// that of the dialog frame. The form picks up the new style when WM_STYLECHANGED arrives, and the
// metrics read before it become the previous ones.
TEST_F(FormMessages, ToolWindowStyleMakesASingleBorderCountAsAToolWindow)
{
    TSkinForm f;
    f.SetBorderStyle(bsSingle);
    f.ReadSystemMetrics();
    EXPECT_EQ(f.SystemNCMetrics().CaptionHeight(), GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(f.SystemNCMetrics().Left(), GetSystemMetrics(SM_CXDLGFRAME));
    f.SetExStyle(f.ExStyle() | WS_EX_TOOLWINDOW);
    f.Perform(WM_STYLECHANGED, WPARAM(GWL_EXSTYLE), 0);
    EXPECT_EQ(f.SystemNCMetrics().CaptionHeight(), GetSystemMetrics(SM_CYSMCAPTION));
    EXPECT_EQ(f.SystemNCMetrics().Left(), GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(f.PrevSystemNCMetrics().CaptionHeight(), GetSystemMetrics(SM_CYCAPTION));

    f.SetBorderStyle(bsNone);
    // A settings change makes the form read the system sizes again. A borderless form must still
    // come out with zeros and not pick up a caption or sides on the way.
    f.Perform(WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(f.SystemNCMetrics().CaptionHeight(), 0);
    EXPECT_EQ(f.SystemNCMetrics().Left(), 0);
    EXPECT_EQ(f.SystemNCMetrics().Bottom(), 0);
}

namespace {

// Records what the form asks of the task bar, and answers as a window
// system with the hint would.
class TaskbarServices : public formtest::TestServices {
public:
    // Calls are kept in order with their window handle, so one comparison checks the sequence, the
    // number of calls and the window they were for.
    std::vector<std::pair<std::string, HWND>> calls;
    HRESULT TaskbarAddTab(HWND hwnd) override
    {
        calls.emplace_back("add", hwnd);
        return S_OK;
    }
    HRESULT TaskbarDeleteTab(HWND hwnd) override
    {
        calls.emplace_back("delete", hwnd);
        return S_OK;
    }
};

} // namespace

// The task bar entry is decided by the form's extended style and requested through the platform
// services. The application's own window stays a tool window, so it does not add a button beside
// those of the forms.
TEST_F(FormMessages, TheTaskBarListsAFormWithATaskIconAndSkipsOneWithout)
{
    auto services = std::make_shared<TaskbarServices>();
    ScopedServices scoped(services);
    TSkinForm f;
    f.SetShowAnimate(false);
    // The handle is taken before the first show. Every recorded call must name it, so the test
    // also fails if a style change gives the form a new handle.
    const HWND h = f.Handle();
    ShowAt(f, 100, 100, 300, 200);
    f.SetVisible(false);
    f.SetTaskIcon(true);
    EXPECT_TRUE(f.ExStyle() & WS_EX_APPWINDOW);
    EXPECT_TRUE(Application().ExStyle() & WS_EX_TOOLWINDOW) << "task buttons are per form";
    EXPECT_FALSE(Application().ExStyle() & WS_EX_APPWINDOW);
    ShowAt(f, 100, 100, 300, 200);
    f.SetTaskIcon(false);
    EXPECT_FALSE(f.ExStyle() & WS_EX_APPWINDOW);
    f.SetTaskIcon(true);
    f.SetVisible(false);
    // Skipped at its first show, listed from the change on (hidden or not),
    // before each show and at each change; hiding asks nothing.
    EXPECT_EQ(services->calls, (std::vector<std::pair<std::string, HWND>>{
                                   {"delete", h}, {"add", h}, {"add", h}, {"delete", h}, {"add", h}}));
}

// The services are called directly with the handle of a form that is really shown, so the failure
// comes from the platform's lack of support and not from a missing window.
TEST_F(FormMessages, WithoutTheWindowSystemsHintTheTaskBarCallsAnswerFailure)
{
    // Offscreen there is no task bar: the default services refuse.
    TSkinForm f;
    f.SetShowAnimate(false);
    ShowAt(f, 100, 100, 300, 200);
    EXPECT_EQ(Services().TaskbarAddTab(f.Handle()), E_FAIL);
    EXPECT_EQ(Services().TaskbarDeleteTab(f.Handle()), E_FAIL);
}

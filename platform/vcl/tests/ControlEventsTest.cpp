// What every control publishes: handlers of every event shape bound by
// name, keys before the control's own handling (also those of a wrapped Qt
// widget), enter and exit between controls, the context menu, the wheel,
// dragging one control onto another, a press into a window that is not
// active, ShowHint and BiDiMode that follow the parent, size constraints,
// and actions, with real input.
#include "Controls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

using namespace vcl;

namespace {

// A control that notes the keys and presses it handles itself.
class TKeyed : public TCustomControl {
public:
    // Takes an empty name by default, so tests that never read Name() can leave it out. The strong
    // focus policy lets the keyboard and mouse focus reach the control; a test that wants a mere
    // container sets the policy back to Qt::NoFocus afterwards.
    explicit TKeyed(TComponent* owner, const QString& name = QString()) : TCustomControl(owner)
    {
        SetName(name);
        SetTabStop(true);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Copies in order of arrival. Each is taken as it enters WndProc, after the key events have
    // run, so a key that a handler changed shows its new value here and a key taken away is
    // missing.
    std::vector<Message> seen;

protected:
    // Notes the message first and only then passes it to the base class, so the copy holds what
    // came in and not what the base handling made of it.
    void WndProc(Message& m) override
    {
        // Tests compare the list of noted messages as a whole or by index. Letting another message
        // through here would shift those positions.
        if (m.msg == WM_KEYDOWN || m.msg == WM_KEYUP || m.msg == WM_CHAR || m.msg == WM_LBUTTONDOWN)
            seen.push_back(m);
        TCustomControl::WndProc(m);
    }
};

// The panel is 300 wide, so a second one placed at x 400 stands clear of the first. It becomes the
// active window before it is returned, which also makes any panel shown earlier inactive. The wait
// is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
std::unique_ptr<TPanelControl> ShownPanel(int x = 0)
{
    auto panel = std::make_unique<TPanelControl>(nullptr);
    panel->SetBounds(x, 0, 300, 200);
    panel->show();
    panel->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    return panel;
}

// T needs a constructor that takes an owner and a name. The parent is set before the bounds, so
// that x and y count from the parent's corner. show() is called last because Qt does not show a
// child by itself when it joins a parent that is already visible.
template <typename T>
T* Place(TWinControl* parent, int x, int y, int w = 60, int h = 40, const QString& name = QString())
{
    auto* c = new T(nullptr, name);
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    c->show();
    return c;
}

// The handlers a form file binds by name.
class THandlers : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE puts the method into the meta-object, where it can be found by its name. The key
    // comes by reference: an 'A' goes back to the caller as 'B', while the lists keep the key as
    // it came in.
    Q_INVOKABLE void ChangeKey(QObject* sender, WORD& key, vcl::TShiftState shift)
    {
        keys.push_back(key);
        shifts.push_back(shift);
        if (key == 'A')
            key = 'B';
    }
    Q_INVOKABLE void Press(QObject* sender, vcl::TMouseButton button, vcl::TShiftState, int x, int y)
    {
        presses.push_back(QPoint(x, y));
    }
    // Claims every request by setting handled, so the request counts as answered here.
    Q_INVOKABLE void Popup(QObject* sender, POINT at, bool& handled)
    {
        popups.push_back(QPoint(at.x, at.y));
        handled = true;
    }
    // Shapes that fit no event.
    Q_INVOKABLE void KeyByValue(QObject* sender, WORD key, vcl::TShiftState shift) {}
    // Takes the key by reference as OnKeyDown wants, but lacks the shift state, so the number of
    // arguments is what rules it out.
    Q_INVOKABLE void KeyWithoutShift(QObject* sender, WORD& key) {}

    // Filled together with shifts by ChangeKey: the same index in both lists belongs to the same
    // key press.
    std::vector<WORD> keys;
    std::vector<vcl::TShiftState> shifts;
    std::vector<QPoint> presses, popups;
};

// Wrong shapes are tried before the right ones, so each refusal is seen while no handler is bound.
// Real input then shows that the bound methods get their arguments and that a changed argument
// travels back to the control.
TEST(ControlEvents, HandlersOfEveryShapeBindByName)
{
    auto panel = ShownPanel();
    auto* c = Place<TKeyed>(panel.get(), 10, 10);
    THandlers form;
    for (const char* event : {"OnKeyDown", "OnKeyUp", "OnKeyPress", "OnEnter", "OnExit", "OnClick", "OnMouseDown",
                              "OnContextPopup", "OnMouseWheel", "OnMouseWheelUp", "OnMouseWheelDown",
                              "OnMouseActivate", "OnMouseEnter", "OnResize"})
        EXPECT_TRUE(IsEventPublished(c, event)) << event;

    EXPECT_FALSE(BindEvent(c, "OnKeyDown", &form, "KeyByValue")) << "the key is the handler's to change";
    EXPECT_FALSE(BindEvent(c, "OnKeyDown", &form, "KeyWithoutShift"));
    // A mouse handler offered for a key event: the types differ and not just the way the key is
    // passed.
    EXPECT_FALSE(BindEvent(c, "OnKeyDown", &form, "Press"));
    ASSERT_TRUE(BindEvent(c, "OnKeyDown", &form, "ChangeKey"));
    // The name is written in lower case on purpose: an event is found whatever the case of its
    // letters.
    ASSERT_TRUE(BindEvent(c, "onmousedown", &form, "Press"));
    ASSERT_TRUE(BindEvent(c, "OnContextPopup", &form, "Popup"));

    c->SetFocus();
    // With a modifier given, QTest presses Shift itself before the A. The handler therefore hears
    // two key downs, VK_SHIFT and then 'A', and the A stands at index 1 in keys, shifts and seen.
    QTest::keyClick(c, Qt::Key_A, Qt::ShiftModifier);
    ASSERT_EQ(form.keys, std::vector<WORD>({VK_SHIFT, 'A'}));
    EXPECT_TRUE(form.shifts[1] & ssShift);
    // The control handles the key the handler gave back.
    ASSERT_GE(c->seen.size(), 2u);
    EXPECT_EQ(c->seen[1].msg, UINT(WM_KEYDOWN));
    EXPECT_EQ(c->seen[1].wParam, WPARAM('B'));

    // The point counts from the control's own corner. The handler gets (7, 9) although the control
    // sits at (10, 10) in the panel.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(7, 9));
    EXPECT_EQ(form.presses, std::vector<QPoint>({QPoint(7, 9)}));
    // The event carries the point twice, local and global, and the two must agree. sendEvent
    // returns only after the handling, so the result can be checked right away.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 4), c->mapToGlobal(QPoint(3, 4)));
    QApplication::sendEvent(c, &menu);
    EXPECT_EQ(form.popups, std::vector<QPoint>({QPoint(3, 4)}));
}

// Three cases: a key or character taken away by a handler, a key that a focused child passes up to
// its parent, and a wrapped line edit whose characters go through its wrapper's events.
TEST(ControlEvents, KeysReachTheEventsBeforeTheControl)
{
    auto panel = ShownPanel();
    auto* c = Place<TKeyed>(panel.get(), 10, 10);
    std::vector<std::string> heard;
    // The text is noted before the key is cleared, so the list shows what the handler was given.
    // Setting the key to 0 is how a handler takes a key away.
    c->OnKeyDown = [&](QObject*, WORD& key, TShiftState) {
        heard.push_back("down " + std::string(1, char(key)));
        if (key == 'X')
            key = 0;  // taken away
    };
    c->OnKeyUp = [&](QObject*, WORD& key, TShiftState) { heard.push_back("up " + std::string(1, char(key))); };
    // For characters the null QChar does what 0 does for keys: the character goes no further.
    c->OnKeyPress = [&](QObject*, QChar& key) {
        heard.push_back("press " + QString(key).toStdString());
        if (key == 'q')
            key = QChar();
    };
    c->SetFocus();
    QTest::keyClick(c, Qt::Key_X);
    QTest::keyClick(c, Qt::Key_Q);
    // Taking away the key down of X does not hold back the character that follows: "press x" is
    // still heard. Keys come as upper case key codes, characters as typed, hence X and x.
    EXPECT_EQ(heard, std::vector<std::string>({"down X", "press x", "up X", "down Q", "press q", "up Q"}));
    std::vector<UINT> handled;
    for (const Message& m : c->seen)
        handled.push_back(m.msg);
    // X leaves its character and its key up, since its key down was taken. Q leaves its key down
    // and key up, since its character was taken. Together that gives the four messages in this
    // order.
    EXPECT_EQ(handled, std::vector<UINT>({WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}))
        << "the key X and the character q never reach the control";

    // Keys a focused child passes up are the child's, not the parent's.
    heard.clear();
    auto* child = Place<TKeyed>(c, 2, 2, 20, 20);
    child->SetFocus();
    // Sent straight to the parent while the child has the focus, which is how a key arrives that
    // the child did not use. No key event of the parent may fire for it.
    QTest::keyClick(c, Qt::Key_F5);
    EXPECT_TRUE(heard.empty());
    // VK_F1 + 4 is F5. The last message noted is its key up, as a function key types no character.
    EXPECT_EQ(c->seen.back().wParam, WPARAM(VK_F1 + 4)) << "the control itself still sees it";

    // A wrapped Qt widget hands its keys over: taken away, they never type.
    auto* wrapper = Place<TKeyed>(panel.get(), 100, 10, 120, 30);
    auto* field = new QLineEdit(wrapper);
    field->setGeometry(0, 0, 120, 30);
    field->show();
    // From here on the field's input passes through the wrapper's events first. Without it
    // OnKeyPress below would have no say in what the field types.
    wrapper->ForwardInput(field);
    wrapper->OnKeyPress = [](QObject*, QChar& key) {
        if (key == 'z')
            key = QChar();
    };
    field->setFocus();
    // Both z characters are replaced by the null character and only the a arrives. The key downs
    // are left alone, so clearing the character is enough to stop the typing.
    QTest::keyClicks(field, "zaz");
    EXPECT_EQ(field->text(), "a");
}

// The focus moves between two controls inside a group and one outside it. A container counts as
// entered when the focus comes to something inside it and as left only when the focus goes
// outside.
TEST(ControlEvents, EnterAndExitFollowTheFocusBetweenControls)
{
    auto panel = ShownPanel();
    auto* group = Place<TKeyed>(panel.get(), 10, 10, 150, 80, "group");
    // Undoes the policy set in the constructor. The group never has the focus itself and must
    // still hear of enter and exit through its children.
    group->setFocusPolicy(Qt::NoFocus);
    auto* first = Place<TKeyed>(group, 5, 5, 40, 30, "first");
    auto* second = Place<TKeyed>(group, 60, 5, 40, 30, "second");
    auto* other = Place<TKeyed>(panel.get(), 200, 10, 40, 30, "other");
    std::vector<QString> heard;
    for (TKeyed* c : {group, first, second, other}) {
        // The control is captured by value, because the loop variable is gone by the time the
        // handler runs; the list is shared by reference.
        c->OnEnter = [&heard, c](QObject*) { heard.push_back("enter " + c->Name()); };
        c->OnExit = [&heard, c](QObject*) { heard.push_back("exit " + c->Name()); };
    }
    struct Step {
        TKeyed* focus;
        std::vector<QString> heard;
    };
    // Each step starts from the focus the one before it left, so the order of the rows matters.
    // From first to second only the two controls are told. From second to other the group is left
    // too, and on the way back it is entered again.
    const Step steps[] = {
        {first, {"enter group", "enter first"}},  // outermost first
        {second, {"exit first", "enter second"}},  // the group holds both
        {other, {"exit second", "exit group", "enter other"}},  // innermost first
        {first, {"exit other", "enter group", "enter first"}},
    };
    for (const Step& step : steps) {
        // Cleared before each move, so that the comparison covers this step alone.
        heard.clear();
        step.focus->SetFocus();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return step.focus->Focused(); }));
        EXPECT_EQ(heard, step.heard) << step.focus->Name().toStdString();
    }

    // Another window taking the focus and giving it back tells nothing.
    heard.clear();
    // Showing the second panel makes it the active window and takes the focus away from the first
    // one, which still remembers its control "first" from the last step.
    auto away = ShownPanel(400);
    auto* elsewhere = Place<TKeyed>(away.get(), 10, 10);
    elsewhere->SetFocus();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    EXPECT_TRUE(first->Focused());
    EXPECT_TRUE(heard.empty());
}

// The handler is asked first and may claim the request; otherwise the control's popup menu opens.
// The later parts deal with a line edit inside the control, whose own context menu must give way
// while the control has a menu and come back afterwards.
TEST(ControlEvents, TheContextMenuGoesToTheHandlerThenToThePopupMenu)
{
    auto panel = ShownPanel();
    auto* c = Place<TKeyed>(panel.get(), 10, 10, 100, 60);
    TPopupMenu popup(nullptr);
    QMenu& menu = *popup.Menu();
    menu.addAction("Remove");
    c->SetPopupMenu(&popup);
    std::vector<QPoint> asked;
    // Read by the handler at each call, so that the test can switch between claiming a request and
    // letting it pass without binding a new handler.
    bool handle = true;
    c->OnContextPopup = [&](QObject*, POINT at, bool& handled) {
        asked.push_back(QPoint(at.x, at.y));
        handled = handle;
    };
    // The point is local to the control. Sending the event directly gives control over its reason,
    // so that a request from the keyboard can be told from one made with the mouse.
    auto request = [&](QContextMenuEvent::Reason reason, QPoint at) {
        QContextMenuEvent e(reason, at, c->mapToGlobal(at));
        QApplication::sendEvent(c, &e);
    };
    request(QContextMenuEvent::Mouse, QPoint(8, 9));
    EXPECT_EQ(asked, std::vector<QPoint>({QPoint(8, 9)}));
    EXPECT_FALSE(menu.isVisible()) << "the handler showed its own";

    handle = false;
    int popups = 0;
    // Counts the times the menu is about to open. The sender is the popup menu itself; the control
    // it opens for is read from PopupComponent().
    popup.OnPopup = [&](QObject* sender) {
        EXPECT_EQ(sender, &popup);
        ++popups;
    };
    // The point (0, 0) is deliberately not what the handler gets: for the keyboard reason it is
    // replaced by (-1, -1).
    request(QContextMenuEvent::Keyboard, QPoint(0, 0));
    EXPECT_EQ(asked.back(), QPoint(-1, -1)) << "from the keyboard there is no point";
    ASSERT_TRUE(testsupport::pumpUntil([&] { return menu.isVisible(); }));
    // The control is 100 by 60, so its centre is (50, 30). Either the menu starts exactly there or
    // its area covers the point just inside, which leaves room for the menu to be moved a little
    // on the screen.
    EXPECT_TRUE(menu.geometry().contains(c->mapToGlobal(QPoint(50, 30)) + QPoint(1, 1)) ||
                menu.pos() == c->mapToGlobal(QPoint(50, 30)))
        << "shown at the control's centre";
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(popup.PopupComponent(), c);
    // Hidden again so that the next wait for a visible menu cannot be met by this one.
    menu.hide();

    // A wrapped text field leaves the request to the control while it has a
    // menu (its own edit menu otherwise); without AutoPopup nothing shows.
    auto* field = new QLineEdit(c);
    // The menu was first set before the field existed. It is set again now, and the field's policy
    // is checked after that.
    c->SetPopupMenu(&popup);
    // With this policy Qt leaves the request to the widget's parent, which is how the control gets
    // to answer it.
    EXPECT_EQ(field->contextMenuPolicy(), Qt::NoContextMenu);
    QContextMenuEvent onField(QContextMenuEvent::Mouse, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(field, &onField);
    // The field sits at the control's corner, so (2, 2) is the same point for both.
    EXPECT_EQ(asked.back(), QPoint(2, 2));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return menu.isVisible(); }));
    menu.hide();
    popup.SetAutoPopup(false);
    request(QContextMenuEvent::Mouse, QPoint(8, 9));
    // The two counted are the one from the keyboard and the one on the field. With AutoPopup off
    // the menu stays hidden and OnPopup is not called either.
    EXPECT_EQ(popups, 2);
    EXPECT_FALSE(menu.isVisible());
    c->SetPopupMenu(nullptr);
    EXPECT_EQ(field->contextMenuPolicy(), Qt::DefaultContextMenu);

    // A menu freed while it is the control's gives the field its own back.
    auto* passing = new TPopupMenu(nullptr);
    c->SetPopupMenu(passing);
    EXPECT_EQ(field->contextMenuPolicy(), Qt::NoContextMenu);
    // The control must forget the menu as it goes; otherwise PopupMenu() would return a pointer to
    // a deleted object.
    delete passing;
    EXPECT_EQ(c->PopupMenu(), nullptr);
    EXPECT_EQ(field->contextMenuPolicy(), Qt::DefaultContextMenu);
}

// The order of asking is OnMouseWheel, then the handler for the direction, then the parent. The
// first one to set handled ends the search.
TEST(ControlEvents, TheWheelAsksTheHandlersThenTheParent)
{
    auto panel = ShownPanel();
    auto* c = Place<TKeyed>(panel.get(), 10, 10, 100, 60);
    std::vector<std::string> heard;
    bool handle = false;
    c->OnMouseWheel = [&](QObject*, TShiftState, int delta, POINT at, bool& handled) {
        heard.push_back("wheel " + std::to_string(delta));
        handled = handle;
    };
    c->OnMouseWheelUp = [&](QObject*, TShiftState, POINT, bool& handled) {
        heard.push_back("up");
        handled = true;
    };
    // Leaves handled untouched, so a turn downwards goes on to the parent, while the handler for
    // upwards claims its turn.
    c->OnMouseWheelDown = [&](QObject*, TShiftState, POINT, bool&) { heard.push_back("down"); };
    panel->OnMouseWheel = [&](QObject*, TShiftState, int delta, POINT, bool&) { heard.push_back("parent"); };
    // The amount goes into the vertical angle delta, where 120 is one notch. A positive value
    // turns up and a negative one down.
    auto turn = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), QPointF(c->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(c, &e);
    };
    turn(120);
    turn(-240);
    handle = true;
    turn(120);
    // The first turn ends at "up", which claims it. The second passes "wheel" and "down" unclaimed
    // and reaches the parent; two notches still make a single "down". The third is claimed at once
    // by OnMouseWheel, so neither "up" nor the parent hears of it.
    EXPECT_EQ(heard, std::vector<std::string>({"wheel 120", "up", "wheel -240", "down", "parent", "wheel 120"}));
}

// Three drags in a row: one accepted, one refused and one started by hand. Moves are given
// relative to the source at x 10, and the target at x 100 hears them relative to itself, so 90
// comes off every x.
TEST(ControlEvents, AControlIsDraggedOntoAnotherThatAcceptsIt)
{
    auto panel = ShownPanel();
    auto* source = Place<TKeyed>(panel.get(), 10, 10, 40, 40, "source");
    auto* target = Place<TKeyed>(panel.get(), 100, 10, 80, 40, "target");
    // Set by the name of the value, as text, and read back as the enumeration.
    source->setProperty("DragMode", QStringLiteral("dmAutomatic"));
    EXPECT_EQ(source->GetDragMode(), dmAutomatic);
    std::vector<std::string> heard;
    source->OnStartDrag = [&](QObject*) { heard.push_back("start"); };
    // The state is noted as a number: in the lists below 0 is the first report over the target, 1
    // the one on leaving and 2 a move within it.
    target->OnDragOver = [&](QObject*, QObject* from, int x, int y, TDragState state, bool& accept) {
        EXPECT_EQ(from, source);
        heard.push_back("over " + std::to_string(state) + " " + std::to_string(x));
        accept = x < 40;  // only its left half takes it
    };
    target->OnDragDrop = [&](QObject*, QObject* from, int x, int y) {
        heard.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
    };
    // Starts as the source, which neither outcome gives, so the first check proves that OnEndDrag
    // has written it.
    QObject* endedOn = source;
    source->OnEndDrag = [&](QObject*, QObject* on, int, int) {
        heard.push_back("end");
        endedOn = on;
    };
    int downs = 0;
    source->OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int, int) { ++downs; };

    // Dropped on the left half: the target takes it.
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    // With dmAutomatic the press alone starts the drag, before the mouse has moved.
    EXPECT_TRUE(source->Dragging());
    QTest::mouseMove(source, QPoint(100, 15));  // over the target at x 10
    QTest::mouseMove(source, QPoint(110, 15));
    QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(110, 15));
    // x 100 on the source is 10 on the target and x 110 is 20. Both are below 40, so the target
    // accepts and the drop comes before the end.
    EXPECT_EQ(heard, std::vector<std::string>({"start", "over 0 10", "over 2 20", "drop 20,15", "end"}));
    EXPECT_EQ(endedOn, target);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(downs, 0) << "an automatic drag takes the press";
    EXPECT_FALSE(QApplication::overrideCursor()) << "the drag cursor goes with the drag";

    // Dropped where it is refused: nothing takes it; leaving tells the target.
    heard.clear();
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    // x 150 on the source is 60 on the target, beyond the 40 it accepts.
    QTest::mouseMove(source, QPoint(150, 15));
    QTest::mouseMove(source, QPoint(5, 100));
    QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(5, 100));
    // The second move ends at x 15 in the panel, which is 15 - 100 = -85 for the target: the
    // leaving report uses the target's coordinates even outside it. No drop follows, and the end
    // names no control.
    EXPECT_EQ(heard, std::vector<std::string>({"start", "over 0 60", "over 1 -85", "end"}));
    EXPECT_EQ(endedOn, nullptr);

    // A manual control drags only when asked, once the mouse moved far enough.
    heard.clear();
    source->SetDragMode(dmManual);
    // Replaces the counting handler. The first argument asks for a drag that does not start at
    // once, the second for a distance of 20 before it does.
    source->OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int, int) { source->BeginDrag(false, 20); };
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    // Only 7 from the press at x 5, so below the 20 asked for. The next move covers 100.
    QTest::mouseMove(source, QPoint(12, 5));
    EXPECT_FALSE(source->Dragging()) << "within the threshold";
    QTest::mouseMove(source, QPoint(105, 15));
    EXPECT_TRUE(source->Dragging());
    QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(105, 15));
    // "start" comes only once the threshold is passed. The release at the same point adds no
    // further report before the drop: 105 on the source is 15 on the target.
    EXPECT_EQ(heard, std::vector<std::string>({"start", "over 0 15", "drop 15,15", "end"}));
}

// A control that goes in the middle of its drag takes the drag along: the
// drag cursor goes and the next drag starts afresh.
TEST(ControlEvents, AControlThatGoesWhileDraggedEndsItsDrag)
{
    auto panel = ShownPanel();
    auto* doomed = Place<TKeyed>(panel.get(), 10, 10, 40, 40, "doomed");
    auto* other = Place<TKeyed>(panel.get(), 100, 10, 40, 40, "other");
    doomed->SetDragMode(dmAutomatic);
    other->SetDragMode(dmAutomatic);
    QTest::mousePress(doomed, Qt::LeftButton, {}, QPoint(5, 5));
    // x 60 is 70 in the panel, in the gap between the two controls, so the drag is under way with
    // no other control beneath it.
    QTest::mouseMove(doomed, QPoint(60, 15));
    ASSERT_TRUE(doomed->Dragging());
    delete doomed;
    EXPECT_FALSE(QApplication::overrideCursor());

    // Drag state left over from the deleted control would show here, as a missing start or as a
    // cursor that stays after the release.
    int starts = 0;
    other->OnStartDrag = [&](QObject*) { ++starts; };
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(other->Dragging());
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(other->Dragging());
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(QApplication::overrideCursor());
}

// The same press is made with two different answers and then once more after the window has become
// active. Counting the questions and the presses separately shows which of the two steps was left
// out.
TEST(ControlEvents, APressIntoAWindowThatIsNotActiveAsksFirst)
{
    auto back = ShownPanel();
    auto* c = Place<TKeyed>(back.get(), 10, 10);
    // Becomes the active window, so that the panel behind it is not. x 400 keeps the two apart.
    auto front = ShownPanel(400);
    ASSERT_FALSE(back->isActiveWindow());
    std::vector<QPoint> asked;
    // Read at each call, so the test changes the reply by assigning to it.
    TMouseActivate answer = maActivateAndEat;
    c->OnMouseActivate = [&](QObject*, TMouseButton button, TShiftState, int x, int y, int hit,
                             TMouseActivate& activate) {
        EXPECT_EQ(button, mbLeft);
        EXPECT_EQ(hit, HTCLIENT);
        asked.push_back(QPoint(x, y));
        activate = answer;
    };
    int downs = 0;
    c->OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(4, 5));
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(4, 5));
    EXPECT_EQ(asked, std::vector<QPoint>({QPoint(4, 5)}));
    EXPECT_EQ(downs, 0) << "the press was eaten";

    answer = maActivate;
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(6, 7));
    // The handler was asked a second time, so the eaten press had not made the window active.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(downs, 1);

    // In the active window nothing is asked.
    back->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(back.get()));
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(4, 5));
    // Still two questions, but a second press: the active window passes the press on without
    // asking.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(downs, 2);
}

// Each property is tried the same way: it passes down two levels, stops where a child sets its own
// value, and is taken up again when the child is told to follow its parent.
TEST(ControlEvents, ShowHintBiDiModeAndCtl3DFollowTheParentUntilSet)
{
    TPanelControl form(nullptr);
    auto* panel = Place<TKeyed>(&form, 0, 0, 200, 100);
    auto* child = Place<TKeyed>(panel, 0, 0);
    auto* field = new QLineEdit(child);

    form.SetShowHint(true);
    EXPECT_TRUE(panel->ShowHint());
    EXPECT_TRUE(child->ShowHint());
    child->SetShowHint(false);
    EXPECT_FALSE(child->ParentShowHint());
    // Switched off and on again so that a real change passes by the child, which must not take it.
    form.SetShowHint(false);
    form.SetShowHint(true);
    EXPECT_FALSE(child->ShowHint()) << "set for itself, it no longer follows";
    // Following again takes the parent's present value at once, without waiting for its next
    // change.
    child->SetParentShowHint(true);
    EXPECT_TRUE(child->ShowHint());
    auto* late = Place<TKeyed>(panel, 0, 50);
    EXPECT_TRUE(late->ShowHint()) << "placed later, it takes its parent's";

    form.SetBiDiMode(bdRightToLeft);
    EXPECT_FALSE(form.ParentBiDiMode());
    EXPECT_EQ(child->GetBiDiMode(), bdRightToLeft);
    EXPECT_TRUE(child->ParentBiDiMode());
    EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft) << "wrapped Qt widgets mirror with it";
    child->SetBiDiMode(bdRightToLeftReadingOnly);
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight) << "reading order only: the layout stays";
    form.SetBiDiMode(bdLeftToRight);
    EXPECT_EQ(panel->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(child->GetBiDiMode(), bdRightToLeftReadingOnly);

    int changes = 0;
    // Adds 1 for each matching message and 0 for the rest, and returns false so that no message is
    // claimed. Exactly one notice is expected for one change of the form.
    child->AddHook(HookStage::After, [&](Message& m) {
        changes += m.msg == CM_CTL3DCHANGED;
        return false;
    });
    EXPECT_TRUE(child->Ctl3D());
    form.SetCtl3D(false);
    EXPECT_FALSE(form.ParentCtl3D());
    EXPECT_FALSE(child->Ctl3D());
    EXPECT_TRUE(child->ParentCtl3D());
    EXPECT_EQ(changes, 1) << "the control hears of its new look";
    child->SetCtl3D(true);
    EXPECT_FALSE(child->ParentCtl3D());
    form.SetCtl3D(true);
    form.SetCtl3D(false);
    EXPECT_TRUE(child->Ctl3D()) << "set for itself, it no longer follows";
    child->SetParentCtl3D(true);
    EXPECT_FALSE(child->Ctl3D());
    EXPECT_FALSE(Place<TKeyed>(panel, 0, 80)->Ctl3D()) << "placed later, it takes its parent's";
}

// The size asked for goes to OnCanResize, which may change or refuse it,
// then within the limits OnConstrainedResize gives; aligned controls too.
TEST(ControlEvents, ResizingAsksTheHandlersWithinTheLimits)
{
    TPanelControl form(nullptr);
    form.SetBounds(0, 0, 500, 500);
    auto* c = Place<TKeyed>(&form, 0, 0, 100, 50);
    // Comes back as the first of the four limits handed to OnConstrainedResize; the three that
    // were not set arrive as 0.
    c->Constraints()->SetMinWidth(50);
    std::vector<std::string> heard;
    bool allow = true;
    c->OnCanResize = [&](QObject*, int& width, int& height, bool& resize) {
        heard.push_back("can " + std::to_string(width) + "x" + std::to_string(height));
        // The handler may change the size it is asked about: 400 becomes 300 before the limits are
        // looked at.
        width = std::min(width, 300);
        resize = allow;
    };
    c->OnConstrainedResize = [&](QObject*, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
        heard.push_back("limits " + std::to_string(minWidth) + " " + std::to_string(minHeight) + " " +
                        std::to_string(maxWidth) + " " + std::to_string(maxHeight));
        maxHeight = 80;
    };
    c->SetBounds(5, 6, 400, 200);
    // OnCanResize hears the size as asked for, not yet limited. Width 400 is then cut to 300 by
    // that handler and height 200 to 80 by the greatest height set in the other.
    EXPECT_EQ(heard, std::vector<std::string>({"can 400x200", "limits 50 0 0 0"}));
    EXPECT_EQ(QRect(c->Left(), c->Top(), c->Width(), c->Height()), QRect(5, 6, 300, 80));
    c->SetBounds(5, 6, 20, 20);
    EXPECT_EQ(QSize(c->Width(), c->Height()), QSize(50, 20)) << "the least width holds";
    allow = false;
    c->SetBounds(9, 9, 120, 60);
    // A refusal drops the whole request: the position (9, 9) is not taken over either.
    EXPECT_EQ(QRect(c->Left(), c->Top(), c->Width(), c->Height()), QRect(5, 6, 50, 20)) << "refused: it stays";
    allow = true;
    c->SetAlign(alClient);
    // The form offers 500 by 500. The handlers cut that to 300 by 80 just as for a direct
    // SetBounds.
    EXPECT_EQ(QSize(c->Width(), c->Height()), QSize(300, 80)) << "aligned within the same limits";
}

// The input method of a control that takes text follows ImeMode: off,
// Latin only, or the desktop's; a widget the focus comes into later takes
// it then; the widgets of other controls inside keep theirs.
TEST(ControlEvents, TheInputMethodFollowsImeMode)
{
    auto panel = ShownPanel();
    auto* wrapper = Place<TKeyed>(panel.get(), 10, 10, 200, 40);
    auto* field = new QLineEdit(wrapper);
    field->show();
    // A control nested in the wrapper with a field of its own. It marks the border that the
    // wrapper's mode must not cross.
    auto* inner = Place<TKeyed>(wrapper, 100, 0, 100, 40);
    auto* innerField = new QLineEdit(inner);
    auto enabled = [](QWidget* w) { return w->testAttribute(Qt::WA_InputMethodEnabled); };
    auto latin = [](QWidget* w) { return (w->inputMethodHints() & Qt::ImhLatinOnly) != 0; };
    EXPECT_EQ(wrapper->GetImeMode(), imDontCare);

    // Qt keeps an unknown name as a dynamic property, so the call leaves the control's mode as it
    // was.
    wrapper->setProperty("ImeMode", QStringLiteral("imDisable"));  // not published by this class
    EXPECT_EQ(wrapper->GetImeMode(), imDontCare);
    for (TImeMode off : {imDisable, imClose}) {
        wrapper->SetImeMode(off);
        EXPECT_FALSE(enabled(field));
        EXPECT_TRUE(enabled(innerField)) << "another control's own";
    }
    wrapper->SetImeMode(imSAlpha);
    EXPECT_TRUE(enabled(field));
    EXPECT_TRUE(latin(field));
    // Has to clear the Latin hint left by imSAlpha as well as keep the input method on.
    wrapper->SetImeMode(imHira);
    EXPECT_TRUE(enabled(field));
    EXPECT_FALSE(latin(field));
    EXPECT_EQ(wrapper->GetImeMode(), imHira) << "read and kept";

    wrapper->SetImeMode(imDisable);
    auto* later = new QLineEdit(wrapper);
    later->show();
    // A widget added after the mode was set is still untouched here. The mode reaches it only when
    // the focus comes in, which is why the test waits for the focus.
    EXPECT_TRUE(enabled(later));
    later->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return later->hasFocus(); }));
    EXPECT_FALSE(enabled(later)) << "switched off as the focus came in";
}

TEST(ControlEvents, ConstraintsKeepTheSizeWithinTheirLimits)
{
    TPanelControl form(nullptr);
    auto* c = Place<TKeyed>(&form, 0, 0, 100, 50);
    TSizeConstraints* limits = c->Constraints();
    ASSERT_TRUE(limits);
    EXPECT_EQ(c->property("Constraints").value<TSizeConstraints*>(), limits) << "published";
    limits->setProperty("MinWidth", 120);
    EXPECT_EQ(c->Width(), 120) << "a new limit applies at once";
    limits->SetMaxHeight(30);
    EXPECT_EQ(c->Height(), 30);
    // Both limits act on one call: 10 is raised to 120 and 300 cut to 30, while the position is
    // taken as asked.
    c->SetBounds(5, 6, 10, 300);
    EXPECT_EQ(QRect(c->Left(), c->Top(), c->Width(), c->Height()), QRect(5, 6, 120, 30));
    limits->SetMinWidth(0);
    limits->SetMaxHeight(0);
    c->SetBounds(5, 6, 10, 300);
    EXPECT_EQ(QSize(c->Width(), c->Height()), QSize(10, 300)) << "0 is no limit";
}

TEST(ControlEvents, AnActionDrivesTheControlsLinkedToIt)
{
    TPanelControl form(nullptr);
    auto* plain = Place<TKeyed>(&form, 0, 0);
    auto* own = Place<TKeyed>(&form, 0, 50);
    // Set before the action is linked, because linking must leave a caption alone that the control
    // already has.
    own->SetCaption("Mine");
    auto* action = new TAction(nullptr);
    action->SetCaption("Remove");
    action->SetHint("Removes the clip");
    int runs = 0;
    action->OnExecute = [&](QObject* sender) {
        EXPECT_EQ(sender, action);
        ++runs;
    };
    // Linked through the property, which takes the action as a plain QObject pointer, while the
    // other control uses the setter.
    plain->setProperty("Action", QVariant::fromValue(static_cast<QObject*>(action)));
    own->SetAction(action);
    EXPECT_EQ(plain->Action(), action);
    EXPECT_EQ(plain->Caption(), "Remove");
    EXPECT_EQ(plain->Hint(), "Removes the clip");
    EXPECT_EQ(own->Caption(), "Mine") << "linking keeps what the control set itself";

    // Linking spared the caption "Mine", but a later change of the action overwrites it. Both
    // controls are checked for the new caption and for being disabled.
    action->SetEnabled(false);
    action->SetCaption("Delete");
    for (TKeyed* c : {plain, own}) {
        EXPECT_FALSE(c->Enabled());
        EXPECT_EQ(c->Caption(), "Delete") << "a change of the action reaches every control";
    }
    // A disabled control takes no clicks, so the action is enabled again before the mouse is used.
    action->SetEnabled(true);
    form.show();
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(runs, 1) << "a click without OnClick runs the action";
    int clicks = 0;
    plain->OnClick = [&](QObject*) { ++clicks; };
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
    // With OnClick set, the click goes to that handler and the action is not run as well.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clicks, 1);

    // Both controls must drop their pointer when the action goes. The last click below, with no
    // OnClick and no action left, must then find nothing to run.
    delete action;
    EXPECT_EQ(plain->Action(), nullptr) << "an action that goes is let go";
    EXPECT_EQ(own->Action(), nullptr);
    plain->OnClick = nullptr;
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace

#include "ControlEventsTest.moc"

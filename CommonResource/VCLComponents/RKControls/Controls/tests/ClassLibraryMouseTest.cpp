// The mouse and the keys as the class library hands them to the published
// controls, read from a form file and driven through the window as a
// user's mouse and keyboard: a greyed control hears nothing, a click is one
// click and comes before the release's OnMouseUp, a double click is a click
// and a double click, a button drawn in an edit's border fires only its own
// events, a click gives the focus only to a control that takes it itself
// (a left click, after its OnMouseDown), and a typed key is one OnKeyDown,
// OnKeyPress and OnKeyUp wherever the focus is.
#include "ControlsTestSupport.h"
#include "Forms.h"
#include "RKButtonEdit.h"
#include "RKMemo.h"
#include "RKListView.h"
#include "RKSpinEdit.h"
#include "RealDisplay.h"
#include "RegisterControls.h"
#include "RegisterEdits.h"
#include "RegisterItemControls.h"
#include "TestSupport.h"
#include "XMLReader.h"

#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <optional>

namespace {

using vcl::TControl;

// A window whose handlers the form file binds; each call is noted as
// "control.event" with what tells it apart (the button, a double press).
class TSequenceForm : public vcl::TForm {
    Q_OBJECT
public:
    using vcl::TForm::TForm;
    Q_INVOKABLE void Down(QObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int, int)
    {
        Note(sender, "OnMouseDown " + Button(button) + ((shift & vcl::ssDouble) ? " double" : ""));
    }
    Q_INVOKABLE void Up(QObject* sender, vcl::TMouseButton button, vcl::TShiftState, int, int)
    {
        Note(sender, "OnMouseUp " + Button(button));
    }
    Q_INVOKABLE void Move(QObject* sender, vcl::TShiftState, int, int) { Note(sender, "OnMouseMove"); }
    Q_INVOKABLE void Click(QObject* sender) { Note(sender, "OnClick"); }
    Q_INVOKABLE void DblClick(QObject* sender) { Note(sender, "OnDblClick"); }
    Q_INVOKABLE void Popup(QObject* sender, POINT at, bool& handled)
    {
        Note(sender, QString("OnContextPopup %1,%2").arg(at.x).arg(at.y));
        handled = handleMenus;
    }
    Q_INVOKABLE void Wheel(QObject* sender, vcl::TShiftState, int, POINT, bool& handled)
    {
        Note(sender, "OnMouseWheel");
        handled = true;
    }
    Q_INVOKABLE void ButtonDown(QObject* sender, vcl::TMouseButton, vcl::TShiftState, int, int)
    {
        Note(sender, "OnButtonMouseDown");
    }
    Q_INVOKABLE void ButtonUp(QObject* sender, vcl::TMouseButton, vcl::TShiftState, int, int)
    {
        Note(sender, "OnButtonMouseUp");
    }
    Q_INVOKABLE void ButtonClick(QObject* sender) { Note(sender, "OnButtonClick"); }
    Q_INVOKABLE void SpinClick(QObject* sender, TUDBtnType button)
    {
        Note(sender, button == btPrev ? "OnClick up" : "OnClick down");
    }
    Q_INVOKABLE void KeyDown(QObject* sender, WORD& key, vcl::TShiftState) { Note(sender, QString("OnKeyDown %1").arg(key)); }
    Q_INVOKABLE void KeyUp(QObject* sender, WORD& key, vcl::TShiftState) { Note(sender, QString("OnKeyUp %1").arg(key)); }
    Q_INVOKABLE void KeyPress(QObject* sender, QChar& key)
    {
        Note(sender, "OnKeyPress " + (key.unicode() < 0x20 ? QString("#%1").arg(key.unicode()) : QString(key)));
    }
    Q_INVOKABLE void Change(QObject* sender) { Note(sender, "OnChange"); }
    Q_INVOKABLE void Enter(QObject* sender) { Note(sender, "OnEnter"); }
    Q_INVOKABLE void Exit(QObject* sender) { Note(sender, "OnExit"); }
    QStringList calls;
    // Left unhandled, a request goes on to whoever else would be asked (an
    // edit's own menu).
    bool handleMenus = false;

private:
    static QString Button(vcl::TMouseButton b) { return b == vcl::mbLeft ? "L" : b == vcl::mbRight ? "R" : "M"; }
    void Note(QObject* sender, const QString& event) { calls << sender->objectName() + "." + event; }
};

const char* kMouse = R"(OnMouseDown="Down" OnMouseUp="Up" OnMouseMove="Move" OnDblClick="DblClick")"
                     R"( OnContextPopup="Popup" OnMouseWheel="Wheel" OnEnter="Enter" OnExit="Exit")";

const char* kKeys = R"(OnKeyDown="KeyDown" OnKeyPress="KeyPress" OnKeyUp="KeyUp")"
                    R"( OnContextPopup="Popup" OnEnter="Enter" OnExit="Exit")";

std::unique_ptr<TSequenceForm> ReadForm(const std::vector<ctltest::Placed>& placed, int w, int h,
                                        const char* handlers = kMouse)
{
    ctltest::UseDefaultSkin();
    RegisterControlClasses();
    RegisterEditClasses();
    RegisterItemControlClasses();
    RegisterListViewClasses();
    auto form = std::make_unique<TSequenceForm>(nullptr);
    formkit::TXMLReader reader;
    EXPECT_TRUE(reader.LoadFromData(ctltest::FormFileOf("TSequenceForm", placed, handlers).toUtf8()));
    EXPECT_NE(reader.ReadRootComponent(form.get()), nullptr);
    form->SetBounds(40, 40, w, h);
    form->Show();  // as the program shows its windows: the controls can take the focus
    ctltest::ShowActive(*form, w, h);
    return form;
}

// The user's mouse, through the window as the platform delivers it: Qt
// picks the widget under it, hands a greyed one's input to its parent,
// makes the context menu request and tells a double click.
class UserMouse {
public:
    explicit UserMouse(QWidget* window) : window_(window) {}
    void MoveTo(QPoint at) { QTest::mouseMove(window_->windowHandle(), At(at)); }
    void Click(QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        MoveTo(at);
        QTest::mouseClick(window_->windowHandle(), b, {}, At(at));
    }
    void DoubleClick(QPoint at)
    {
        MoveTo(at);
        QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {}, At(at));
    }
    // One notch away from the user, over whatever lies at the point.
    void Wheel(QPoint at)
    {
        MoveTo(at);
        QWidget* under = window_->childAt(window_->mapFromGlobal(at));
        if (!under)
            under = window_;
        QWheelEvent e(under->mapFromGlobal(at), at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(under, &e);
    }

private:
    QPoint At(QPoint global) const { return window_->mapFromGlobal(global); }
    QWidget* window_;
};

QPoint Middle(TControl* c)
{
    return c->mapToGlobal(QPoint(c->Width() / 2, c->Height() / 2));
}

// Each published control under the mouse, each doing one thing; exactly
// the handlers listed run, in that order (none: nothing at all).
TEST(ClassLibraryMouse, EachControlHearsExactlyWhatTheClassLibraryTellsIt)
{
    auto form = ReadForm(
        {
            {"TRKButton", "btnPush", R"(Caption="Push" OnClick="Click")"},
            {"TRKSkinButton", "sbPicture", R"(SkinName="Button" Caption="Skin" OnClick="Click")"},
            {"TRKCheckBox", "chkOn", R"(Caption="Check" AutoSize="False" OnClick="Click")"},
            {"TRKRadioButton", "rbOne", R"(Caption="Radio" AutoSize="False" OnClick="Click")"},
            {"TRKLabel", "lblText", R"(Caption="A label" AutoSize="False" OnClick="Click")"},
            {"TRKPanel", "pnlPlain", R"(OnClick="Click")"},
            {"TRKGroupBox", "grpBox", R"(Caption="Group" OnClick="Click")"},
            {"TRKProgressBar", "pbDone", R"(OnClick="Click")"},
            {"TRKVideoTrackBar", "trkTime", R"(OnClick="Click")"},
            {"TRKSkinImage", "imgSkin", R"(OnClick="Click")"},
            {"TRKImage", "imgView", R"(OnClick="Click")"},
            {"TRKEdit", "edtText", R"(Text="some text" OnClick="Click")"},
            {"TRKButtonEdit", "bedFolder",
             R"(OnClick="Click" OnButtonClick="ButtonClick" OnButtonMouseDown="ButtonDown")"
             R"( OnButtonMouseUp="ButtonUp")"},
            {"TRKSpinEdit", "sedCount", R"(OnClick="SpinClick")"},
            {"TRKMaskEdit", "medTime", R"(OnClick="Click")"},
            {"TRKMemo", "memNotes", R"(OnClick="Click")"},
            {"TRKComboBox", "cbKind", R"(OnClick="Click")"},
            {"TRKTreeView", "tvNodes", R"(OnClick="Click")"},
            {"TRKListView", "lvEmpty", R"(OnClick="Click")"},
            {"TRKListView", "lvItems", R"(OnClick="Click")"},
        },
        520, 230);
    ASSERT_FALSE(testing::Test::HasFailure());
    UserMouse mouse(form.get());
    if (auto* list = dynamic_cast<TRKListView*>(form->FindComponent("lvItems")))
        for (const char* caption : {"one", "two", "three", "four"})
            list->Items()->Add()->SetCaption(caption);
    // The reader binds no event a class does not publish.
    for (const char* event : {"OnMouseDown", "OnMouseUp", "OnMouseMove", "OnMouseWheel"})
        EXPECT_FALSE(vcl::IsEventPublished(form->FindComponent("cbKind")->Object(), event)) << event;

    using Calls = std::optional<QStringList>;  // none: the row does not try it
    // The class library clicks before the release's OnMouseUp; a control
    // that clicks itself does so after it.
    const QStringList click = {"OnMouseMove", "OnMouseDown L", "OnClick", "OnMouseUp L"};
    const QStringList doubleClick = click + QStringList{"OnDblClick", "OnMouseDown L double", "OnMouseUp L"};
    const QStringList twoClicks = click + QStringList{"OnMouseDown L", "OnClick", "OnMouseUp L"};
    const QStringList ownClick = {"OnMouseMove", "OnMouseDown L", "OnMouseUp L", "OnClick"};
    const QStringList twoOwnClicks = ownClick + QStringList{"OnMouseDown L", "OnMouseUp L", "OnClick"};
    const QStringList noClick = {"OnMouseMove", "OnMouseDown L", "OnMouseUp L"};
    const QStringList right = {"OnMouseMove", "OnMouseDown R", "OnContextPopup", "OnMouseUp R"};
    const QStringList buttonClick = {"OnButtonMouseDown", "OnButtonClick", "OnButtonMouseUp"};
    struct Row {
        const char* control;
        Calls click, doubleClick, right;
        Calls buttonClick = {}, buttonDoubleClick = {};  // on a button drawn in the border
    };
    const Row rows[] = {
        // The buttons have no double clicks: a quick second click is a click.
        {"btnPush", click, twoClicks, right},
        {"sbPicture", ownClick, twoOwnClicks, right},
        {"chkOn", ownClick, twoOwnClicks, right},
        // Checked by the click, it is clicked no more; it hears no right press.
        {"rbOne", ownClick, noClick + QStringList{"OnMouseDown L", "OnMouseUp L"},
         QStringList{"OnMouseMove", "OnContextPopup", "OnMouseUp R"}},
        {"lblText", click, doubleClick, right},
        {"pnlPlain", click, doubleClick, right},
        {"grpBox", click, doubleClick, right},
        {"pbDone", click, doubleClick, right},
        {"trkTime", click, doubleClick, right},
        {"imgSkin", click, doubleClick, right},
        {"imgView", click, doubleClick, right},
        {"edtText", click, doubleClick, right},
        {"bedFolder", click, doubleClick, right, buttonClick, buttonClick + buttonClick},
        // The spin edit's OnClick is its buttons'.
        {"sedCount", noClick, noClick + QStringList{"OnDblClick", "OnMouseDown L double", "OnMouseUp L"}, right,
         QStringList{"OnClick up"}, QStringList{"OnClick up", "OnClick up"}},
        {"medTime", click, doubleClick, right},
        {"memNotes", click, doubleClick, right},
        // It publishes no mouse events; a click opens the list.
        {"cbKind", {}, {}, QStringList{"OnContextPopup"}},
        {"tvNodes", click, doubleClick, right},
        // A list hears the same with items as without.
        {"lvEmpty", click, doubleClick, right},
        {"lvItems", click, doubleClick, right},
    };
    // What is done, and which of a row's lists it expects (none: a greyed
    // control hears nothing at all).
    struct Action {
        const char* name;
        Calls Row::*expected;
        bool onButton;
        std::function<void(QPoint)> act;
    };
    const Action actions[] = {
        {"greyed, a right click", nullptr, false, [&](QPoint p) { mouse.Click(p, Qt::RightButton); }},
        {"greyed, the wheel", nullptr, false, [&](QPoint p) { mouse.Wheel(p); }},
        {"a right click", &Row::right, false, [&](QPoint p) { mouse.Click(p, Qt::RightButton); }},
        {"a click", &Row::click, false, [&](QPoint p) { mouse.Click(p); }},
        {"a double click", &Row::doubleClick, false, [&](QPoint p) { mouse.DoubleClick(p); }},
        {"a click on the button", &Row::buttonClick, true, [&](QPoint p) { mouse.Click(p); }},
        {"a double click on the button", &Row::buttonDoubleClick, true, [&](QPoint p) { mouse.DoubleClick(p); }},
    };
    const QPoint aside = form->mapToGlobal(QPoint(510, 220));  // over no control
    for (const Row& r : rows) {
        auto* control = dynamic_cast<TControl*>(form->FindComponent(r.control));
        ASSERT_NE(control, nullptr) << r.control;
        const QPoint at = Middle(control);
        // The point on the button in the border (the spin edit's up button).
        QPoint onButton;
        if (auto* b = dynamic_cast<TRKCustomButtonEdit*>(control))
            onButton = b->mapToGlobal(b->ButtonRect().center());
        else if (auto* s = dynamic_cast<TRKCustomSpinEdit*>(control))
            onButton = s->mapToGlobal(s->UpRect().center());
        for (const Action& a : actions) {
            const Calls expected = a.expected ? r.*a.expected : QStringList();
            if (!expected)
                continue;
            control->SetEnabled(a.expected);
            form->handleMenus = a.expected;  // no menu takes the release
            mouse.MoveTo(aside);
            form->calls.clear();
            a.act(a.onButton ? onButton : at);
            QStringList want;
            for (const QString& call : *expected)
                want << QString(r.control) + "." + call;
            // The request's point: the middle of the control, in its client area.
            const POINT client = control->ScreenToClient(POINT{at.x(), at.y()});
            want.replaceInStrings("OnContextPopup", QString("OnContextPopup %1,%2").arg(client.x).arg(client.y));
            QStringList heard;  // the focus is the other table's
            for (const QString& call : form->calls)
                if (!call.endsWith(".OnEnter") && !call.endsWith(".OnExit"))
                    heard << call;
            EXPECT_EQ(heard.join(", ").toStdString(), want.join(", ").toStdString()) << r.control << ": " << a.name;
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                menu->close();  // an edit's own menu, the handler having left the request
        }
        control->SetEnabled(true);
    }
}

// A click gives the focus only to a control that takes it itself, and only
// a left click: elsewhere a focused spin edit keeps the number typed into
// it (leaving would rewrite it). A button or a check box takes the focus
// after its OnMouseDown, a radio button and an edit before it.
TEST(ClassLibraryMouse, AClickGivesTheFocusOnlyToAControlThatTakesIt)
{
    auto form = ReadForm(
        {
            {"TRKSpinEdit", "sedCount", R"(MaxValue="100")"},
            {"TRKPanel", "pnlPlain"},
            {"TRKGroupBox", "grpBox", R"(Caption="Group")"},
            {"TRKImage", "imgView"},
            {"TRKButton", "btnOff", R"(Caption="Off" Enabled="False")"},
            {"TRKEdit", "edtText"},
            {"TRKButton", "btnPush", R"(Caption="Push")"},
            {"TRKCheckBox", "chkOn", R"(Caption="Check" AutoSize="False")"},
            {"TRKRadioButton", "rbOne", R"(Caption="Radio" AutoSize="False")"},
            {"TRKButtonEdit", "bedFolder", R"(OnButtonMouseDown="ButtonDown")"},
        },
        520, 130);
    ASSERT_FALSE(testing::Test::HasFailure());
    UserMouse mouse(form.get());
    auto* spin = dynamic_cast<TRKSpinEdit*>(form->FindComponent("sedCount"));
    ASSERT_NE(spin, nullptr);
    auto place = [&](const char* name) { return Middle(dynamic_cast<TControl*>(form->FindComponent(name))); };
    auto* folder = dynamic_cast<TRKCustomButtonEdit*>(form->FindComponent("bedFolder"));
    ASSERT_NE(folder, nullptr);
    const QPoint onFolderButton = folder->mapToGlobal(folder->ButtonRect().center());
    const QStringList left = {"sedCount.OnExit"};  // the spin edit was left
    struct Row {
        const char* where;
        QPoint at;
        Qt::MouseButton button;
        QStringList heard;  // the presses and the focus moving, in order
    };
    const Row rows[] = {
        {"a panel", place("pnlPlain"), Qt::LeftButton, {"pnlPlain.OnMouseDown L"}},
        {"a group box", place("grpBox"), Qt::LeftButton, {"grpBox.OnMouseDown L"}},
        {"a picture", place("imgView"), Qt::LeftButton, {"imgView.OnMouseDown L"}},
        {"the window's empty space", form->mapToGlobal(QPoint(300, 120)), Qt::LeftButton, {}},
        {"a greyed button", place("btnOff"), Qt::LeftButton, {}},
        {"a button, right", place("btnPush"), Qt::RightButton, {"btnPush.OnMouseDown R"}},
        {"a check box, right", place("chkOn"), Qt::RightButton, {"chkOn.OnMouseDown R"}},
        {"a radio button, right", place("rbOne"), Qt::RightButton, {}},
        {"an edit", place("edtText"), Qt::LeftButton, {"sedCount.OnExit", "edtText.OnEnter", "edtText.OnMouseDown L"}},
        {"a button", place("btnPush"), Qt::LeftButton, {"btnPush.OnMouseDown L", "sedCount.OnExit", "btnPush.OnEnter"}},
        {"a check box", place("chkOn"), Qt::LeftButton, {"chkOn.OnMouseDown L", "sedCount.OnExit", "chkOn.OnEnter"}},
        {"a radio button", place("rbOne"), Qt::LeftButton, {"sedCount.OnExit", "rbOne.OnEnter", "rbOne.OnMouseDown L"}},
        {"a button edit's button", onFolderButton, Qt::LeftButton,
         {"bedFolder.OnButtonMouseDown", "sedCount.OnExit", "bedFolder.OnEnter"}},
    };
    for (const Row& r : rows) {
        spin->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return spin->Focused(); }));
        spin->SetText("250");
        form->handleMenus = true;  // no menu takes the release
        form->calls.clear();
        mouse.Click(r.at, r.button);
        QStringList heard;
        for (const QString& call : form->calls)
            if (call.contains(".OnEnter") || call.contains(".OnExit") || call.contains("MouseDown"))
                heard << call;
        EXPECT_EQ(heard.join(", ").toStdString(), r.heard.join(", ").toStdString()) << r.where;
        const bool takes = r.heard.contains("sedCount.OnExit");
        EXPECT_EQ(spin->Focused(), !takes) << r.where;
        EXPECT_EQ(spin->Text(), takes ? "100" : "250") << r.where;
    }
}

// The keyboard's Menu key in a memo asks OnContextPopup as a right click
// does (the request goes to the memo, not to the part that shows the text).
// Only a real display turns the key into a request.
TEST(ClassLibraryMouse, TheMenuKeyInAMemoAsksOnContextPopup)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    auto form = ReadForm({{"TRKMemo", "memNotes", R"(Text="notes")"}}, 300, 100);
    ASSERT_FALSE(testing::Test::HasFailure());
    auto* memo = dynamic_cast<TRKMemo*>(form->FindComponent("memNotes"));
    ASSERT_NE(memo, nullptr);
    memo->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->Focused(); }));
    form->calls.clear();
    ASSERT_TRUE(testsupport::x11::press(Qt::Key_Menu));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !form->calls.isEmpty(); }));
    EXPECT_EQ(form->calls.join(", ").toStdString(), "memNotes.OnContextPopup -1,-1");
    // Left unhandled, the memo's own menu follows.
    EXPECT_TRUE(testsupport::pumpUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        menu->close();
}

// Each control that takes the focus, with the focus, as the user types:
// exactly the handlers listed run, in that order (the class library's:
// key down, key press, change, key up). Tab and Enter are the window's
// where a control does not ask for them: Tab moves on, so the edit's own
// handlers never hear it; Enter breaks a memo's line.
TEST(ClassLibraryKeys, AFocusedControlHearsEveryKeyOnce)
{
    const char* change = R"(OnChange="Change")";
    auto form = ReadForm(
        {
            {"TRKButton", "btnPush", R"(Caption="Push")"},
            {"TRKCheckBox", "chkOn", R"(Caption="Check" AutoSize="False")"},
            {"TRKRadioButton", "rbOne", R"(Caption="Radio" AutoSize="False" Checked="True")"},
            {"TRKEdit", "edtText", change},
            {"TRKButtonEdit", "bedFolder", change},
            {"TRKSpinEdit", "sedCount", change},
            {"TRKMaskEdit", "medTime", change},
            {"TRKMemo", "memNotes", change},
            {"TRKComboBox", "cbKind", change},
            {"TRKTreeView", "tvNodes"},
            {"TRKListView", "lvEmpty"},
            {"TRKListView", "lvItems"},
        },
        520, 180, kKeys);
    ASSERT_FALSE(testing::Test::HasFailure());
    if (auto* list = dynamic_cast<TRKListView*>(form->FindComponent("lvItems")))
        for (const char* caption : {"one", "two"})
            list->Items()->Add()->SetCaption(caption);

    using Calls = std::optional<QStringList>;  // none: the row does not try it
    auto typed = [](QChar c, bool changes) {
        const QString key = QString::number(c.toUpper().unicode());
        QStringList calls{"OnKeyDown " + key, QString("OnKeyPress ") + c};
        if (changes)
            calls << "OnChange";
        return calls << "OnKeyUp " + key;
    };
    const QStringList tabbedAway = {"OnExit"};
    const QStringList enter = {"OnKeyDown 13", "OnKeyPress #13", "OnChange", "OnKeyUp 13"};
    struct Row {
        const char* control;
        QChar letter;
        Calls letterCalls, tab = {}, enter = {};
    };
    const Row rows[] = {
        {"btnPush", 'b', typed('b', false)},
        {"chkOn", 'b', typed('b', false)},
        {"rbOne", 'b', typed('b', false)},
        {"edtText", 'b', typed('b', true), tabbedAway},
        {"bedFolder", 'b', typed('b', true)},
        {"sedCount", '5', typed('5', true), tabbedAway},
        {"medTime", '5', typed('5', true), tabbedAway},
        // The second Enter on the empty line the first made.
        {"memNotes", 'b', typed('b', true), tabbedAway, enter + enter},
        {"cbKind", 'b', typed('b', true)},
        {"tvNodes", 'b', typed('b', false)},
        {"lvEmpty", 'b', typed('b', false)},
        {"lvItems", 'b', typed('b', false)},
    };
    struct Action {
        const char* name;
        Calls Row::*expected;
        std::function<void(const Row&)> act;
    };
    QWindow* window = form->windowHandle();
    const Action actions[] = {
        {"a typed character", &Row::letterCalls,
         [&](const Row& r) { QTest::keyClick(window, Qt::Key(r.letter.toUpper().unicode())); }},
        {"Tab", &Row::tab, [&](const Row&) { QTest::keyClick(window, Qt::Key_Tab); }},
        {"Enter twice", &Row::enter,
         [&](const Row&) {
             QTest::keyClick(window, Qt::Key_Return);
             QTest::keyClick(window, Qt::Key_Return);
         }},
    };
    for (const Row& r : rows) {
        auto* control = dynamic_cast<vcl::TWinControl*>(form->FindComponent(r.control));
        ASSERT_NE(control, nullptr) << r.control;
        for (const Action& a : actions) {
            const Calls expected = r.*a.expected;
            if (!expected)
                continue;
            control->SetFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return control->Focused(); })) << r.control;
            form->calls.clear();
            a.act(r);
            QApplication::processEvents();
            QStringList heard;  // what the next control hears is its own
            for (const QString& call : form->calls)
                if (call.startsWith(QString(r.control) + "."))
                    heard << call.mid(int(strlen(r.control)) + 1);
            EXPECT_EQ(heard.join(", ").toStdString(), expected->join(", ").toStdString()) << r.control << ": " << a.name;
        }
    }
}

// Shift+F10 and the Menu key ask the focused control for its menu, as a
// right click does: one OnContextPopup at (-1, -1), after the key's own
// messages (Shift+F10 after its press, the Menu key after its release).
// Only a real display has a Menu key that asks by itself. (The keys are
// let go in the order they went down.)
TEST(ClassLibraryKeys, ShiftF10AndTheMenuKeyAskOnContextPopupOnce)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    auto form = ReadForm({{"TRKEdit", "edtText"}, {"TRKPanel", "pnlPlain"}}, 300, 100, kKeys);
    ASSERT_FALSE(testing::Test::HasFailure());
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QStringList heard;
    };
    const Key keys[] = {
        {Qt::Key_F10, Qt::ShiftModifier,
         {"OnKeyDown 16", "OnKeyDown 121", "OnContextPopup -1,-1", "OnKeyUp 16", "OnKeyUp 121"}},
        {Qt::Key_Menu, Qt::NoModifier, {"OnKeyDown 93", "OnKeyUp 93", "OnContextPopup -1,-1"}},
    };
    for (const char* name : {"edtText", "pnlPlain"}) {
        auto* control = dynamic_cast<vcl::TWinControl*>(form->FindComponent(name));
        ASSERT_NE(control, nullptr);
        for (const Key& k : keys) {
            control->SetFocus();
            ASSERT_TRUE(testsupport::pumpUntil([&] { return control->Focused(); })) << name;
            form->handleMenus = true;  // no menu of the control's own follows
            form->calls.clear();
            ASSERT_TRUE(testsupport::x11::press(k.key, k.mods));
            QStringList want;
            for (const QString& call : k.heard)
                want << QString(name) + "." + call;
            EXPECT_TRUE(testsupport::pumpUntil([&] { return form->calls.size() >= want.size(); }));
            QTest::qWait(50);  // nothing further comes
            EXPECT_EQ(form->calls.join(", ").toStdString(), want.join(", ").toStdString()) << name;
        }
    }
}

} // namespace

#include "ClassLibraryMouseTest.moc"

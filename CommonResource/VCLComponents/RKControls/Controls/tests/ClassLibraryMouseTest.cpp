// The mouse as the class library hands it to the published controls, read
// from a form file and driven through the window as a user's mouse: a
// greyed control hears nothing, a click is one click and comes before the
// release's OnMouseUp, a double click is a click and a double click, a
// button drawn in an edit's border fires only its own events, and a click
// gives the focus only to a control that takes it itself.
#include "ControlsTestSupport.h"
#include "Forms.h"
#include "RKButtonEdit.h"
#include "RKMemo.h"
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

std::unique_ptr<TSequenceForm> ReadForm(const std::vector<ctltest::Placed>& placed, int w, int h)
{
    ctltest::UseDefaultSkin();
    RegisterControlClasses();
    RegisterEditClasses();
    RegisterItemControlClasses();
    auto form = std::make_unique<TSequenceForm>(nullptr);
    formkit::TXMLReader reader;
    EXPECT_TRUE(reader.LoadFromData(ctltest::FormFileOf("TSequenceForm", placed, kMouse).toUtf8()));
    EXPECT_NE(reader.ReadRootComponent(form.get()), nullptr);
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
        },
        520, 230);
    ASSERT_FALSE(testing::Test::HasFailure());
    UserMouse mouse(form.get());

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

// A click where nothing takes the focus leaves it where it was: a focused
// spin edit keeps the number typed into it (leaving would rewrite it).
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
        },
        520, 130);
    ASSERT_FALSE(testing::Test::HasFailure());
    UserMouse mouse(form.get());
    auto* spin = dynamic_cast<TRKSpinEdit*>(form->FindComponent("sedCount"));
    ASSERT_NE(spin, nullptr);
    auto place = [&](const char* name) { return Middle(dynamic_cast<TControl*>(form->FindComponent(name))); };
    struct Row {
        const char* where;
        QPoint at;
        bool takes;
    };
    const Row rows[] = {
        {"a panel", place("pnlPlain"), false},
        {"a group box", place("grpBox"), false},
        {"a picture", place("imgView"), false},
        {"the window's empty space", form->mapToGlobal(QPoint(300, 110)), false},
        {"a greyed button", place("btnOff"), false},
        {"an edit", place("edtText"), true},
    };
    for (const Row& r : rows) {
        spin->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return spin->Focused(); }));
        spin->SetText("250");
        form->calls.clear();
        mouse.Click(r.at);
        QStringList focusCalls;
        for (const QString& call : form->calls)
            if (call.endsWith(".OnEnter") || call.endsWith(".OnExit"))
                focusCalls << call;
        if (r.takes) {
            EXPECT_EQ(focusCalls, QStringList({"sedCount.OnExit", "edtText.OnEnter"})) << r.where;
            EXPECT_EQ(spin->Text(), "100") << r.where << ": the spin edit was left";
        } else {
            EXPECT_TRUE(spin->Focused()) << r.where;
            EXPECT_EQ(focusCalls, QStringList()) << r.where;
            EXPECT_EQ(spin->Text(), "250") << r.where;
        }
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

} // namespace

#include "ClassLibraryMouseTest.moc"

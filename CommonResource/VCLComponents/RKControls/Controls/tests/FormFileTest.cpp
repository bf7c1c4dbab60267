// The controls placed by a form file (built-in form data): every published
// class is made, its properties and handlers are set, and the buttons work
// inside the form: a click reaches the bound handler, tab order and anchors
// hold, and a modal result closes a modal form.
#include "ControlsTestSupport.h"
#include "Docking.h"
#include "Forms.h"
#include "PublishedProperties.h"
#include "RKButton.h"
#include "RKCheckBox.h"
#include "RKGaugeBar.h"
#include "RKGroupBox.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKProgressBar.h"
#include "RKSkinButton.h"
#include "RKTrackBar.h"
#include "RealDisplay.h"
#include "RegisterControls.h"
#include "RegisterEdits.h"
#include "RegisterItemControls.h"
#include "TestSupport.h"
#include "WhenShown.h"
#include "XMLReader.h"

#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Records every handler the form file binds, so a test can compare what ran, in which order and
// for which sender. Q_INVOKABLE puts the methods into the meta-object, where they can be found by
// name; renaming one breaks its binding in the form file.
class TCtlFormFileForm : public vcl::TForm {
    Q_OBJECT
public:
    explicit TCtlFormFileForm(vcl::TComponent* owner = nullptr) : vcl::TForm(owner) {}
    Q_INVOKABLE void OkClick(QObject* sender) { calls.push_back({"OkClick", sender}); }
    Q_INVOKABLE void PlayClick(QObject* sender) { calls.push_back({"PlayClick", sender}); }
    Q_INVOKABLE void EffectsClick(QObject* sender) { calls.push_back({"EffectsClick", sender}); }
    Q_INVOKABLE void TrailClick(QObject* sender) { calls.push_back({"TrailClick", sender}); }
    Q_INVOKABLE void ProgressChange(QObject* sender) { calls.push_back({"ProgressChange", sender}); }
    Q_INVOKABLE void TrackChange(QObject* sender) { calls.push_back({"TrackChange", sender}); }
    Q_INVOKABLE void ImageProgress(QObject* sender, TProgressStage stage, int percent, bool, const RECT&,
                                   const QString&)
    {
        // Stage and percent go into the noted text, so a test can compare the whole course of a
        // load as strings such as "ImageProgress 2 100%".
        calls.push_back({QString("ImageProgress %1 %2%").arg(stage).arg(percent), sender});
    }
    // The base's events.
    Q_INVOKABLE void StartDrag(QObject* sender) { calls.push_back({"StartDrag", sender}); }
    // The last argument is left as the caller set it, so this handler notes the call without
    // changing whether the drop is accepted.
    Q_INVOKABLE void DragOver(QObject* sender, QObject*, int, int, vcl::TDragState, bool&)
    {
        calls.push_back({"DragOver", sender});
    }
    Q_INVOKABLE void DragDrop(QObject* sender, QObject*, int, int) { calls.push_back({"DragDrop", sender}); }
    Q_INVOKABLE void EndDrag(QObject* sender, QObject* target, int, int)
    {
        // The target's name becomes part of the entry: a drop on the group box reads "EndDrag
        // grpOutput", a drag without a target "EndDrag none".
        calls.push_back({"EndDrag " + (target ? target->objectName() : "none"), sender});
    }
    Q_INVOKABLE void StartDock(QObject* sender) { calls.push_back({"StartDock", sender}); }
    Q_INVOKABLE void EndDock(QObject* sender, QObject*, int, int) { calls.push_back({"EndDock", sender}); }
    Q_INVOKABLE void DockOver(QObject* sender, QObject*, int, int, vcl::TDragState, bool&)
    {
        calls.push_back({"DockOver", sender});
    }
    Q_INVOKABLE void DockDrop(QObject* sender, QObject*, int, int) { calls.push_back({"DockDrop", sender}); }
    Q_INVOKABLE void GetSiteInfo(QObject* sender, QObject*, RECT&, POINT, bool&)
    {
        calls.push_back({"GetSiteInfo", sender});
    }
    Q_INVOKABLE void UnDock(QObject* sender, QObject*, QObject*, bool&) { calls.push_back({"UnDock", sender}); }
    // The sizes and the flag pass through untouched, here and in ConstrainedResize, so noting the
    // calls does not alter the resize under test.
    Q_INVOKABLE void CanResize(QObject* sender, int&, int&, bool&) { calls.push_back({"CanResize", sender}); }
    Q_INVOKABLE void ConstrainedResize(QObject* sender, int&, int&, int&, int&)
    {
        calls.push_back({"ConstrainedResize", sender});
    }
    Q_INVOKABLE void AlignInsertBefore(QObject* sender, QObject*, QObject*, bool&)
    {
        calls.push_back({"AlignInsertBefore", sender});
    }
    Q_INVOKABLE void AlignPosition(QObject* sender, QObject*, int& left, int& top, int&, int&, RECT& rest)
    {
        left = rest.left;  // side by side from the top left
        top = rest.top;
        // The rectangle is a reference, so what is taken off here is missing for the next control:
        // when it starts at left 7, the first label lands at 7 and the second at 27.
        rest.left += 20;
        calls.push_back({"AlignPosition", sender});
    }
    Q_INVOKABLE void CutChanging(QObject* sender, TCutPointer pointer)
    {
        // The number tells the markers apart: the track bar test expects 0 when the start marker
        // is dragged and 1 for the end marker.
        calls.push_back({QString("CutChanging %1").arg(int(pointer)), sender});
    }
    Q_INVOKABLE void CutChange(QObject* sender, TCutPointer pointer)
    {
        calls.push_back({QString("CutChange %1").arg(int(pointer)), sender});
    }
    // Draws the line of every other tick.
    Q_INVOKABLE bool TrackDrawTick(QObject* sender, QPoint at, int height, int value)
    {
        // The value is noted before the answer, so declined ticks are listed too. For ticks 0 to
        // 500 in steps of 50 that gives 11 entries, of which the 6 multiples of 100 are drawn.
        ticks.push_back(value);
        return value % 100 == 0;
    }
    // Handler name and sender, in call order. The list also fills while the form is shown and laid
    // out, so a test that looks at all senders clears it first.
    std::vector<std::pair<QString, QObject*>> calls;
    std::vector<int> ticks;
};

// Gives each test a new form, filled from its built-in layout but not yet shown. Tests that only
// read properties use it as it is; those that send mouse or key input call ShowForm first. They
// then compare the form's call list, through Calls or directly, with what the input should have
// caused.
class FormFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctltest::UseDefaultSkin();
        // The classes have to be registered before the layout is loaded, because the form file
        // names them only as text.
        RegisterControlClasses();
        form = new TCtlFormFileForm;
        ASSERT_TRUE(formkit::LoadFormLayout(form, "TForm"));
    }
    // The form has no owner, so the fixture deletes it. TearDown runs even when an assertion in
    // SetUp failed, in which case googletest skips the test body.
    void TearDown() override { delete form; }

    // Looks a component up by name and checks its type; a missing name and a wrong class both give
    // null. The check is EXPECT because ASSERT cannot be used in a function that returns a value.
    // Tests therefore fetch what they need and then stop on HasFailure before using the pointers.
    template <typename T>
    T* Find(const char* name)
    {
        auto* c = dynamic_cast<T*>(form->FindComponent(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Waits for activation because the key tests send their keys to QApplication::focusWidget(),
    // which is null while no window of the program is active.
    void ShowForm()
    {
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    // Names of the noted calls in order, for one sender or, with null, for all of them.
    QStringList Calls(QObject* sender = nullptr) const
    {
        QStringList out;
        for (const auto& [name, s] : form->calls)
            if (!sender || s == sender)
                out << name;
        return out;
    }

    TCtlFormFileForm* form = nullptr;
};

TEST_F(FormFileTest, EveryControlIsMadeWithItsProperties)
{
    auto* panel = Find<TRKPanel>("pnlButtons");
    auto* ok = Find<TRKButton>("btnOk");
    auto* cancel = Find<TRKButton>("btnCancel");
    auto* play = Find<TRKSkinButton>("sbPlay");
    auto* effects = Find<TRKCheckBox>("chkEffects");
    auto* pal = Find<TRKRadioButton>("rbPal");
    auto* ntsc = Find<TRKRadioButton>("rbNtsc");
    auto* site = Find<TRKLabel>("lblSite");
    auto* group = Find<TRKGroupBox>("grpOutput");
    auto* burn = Find<TRKCheckBox>("chkBurn");
    auto* progress = Find<TRKProgressBar>("pbTotal");
    auto* gauge = Find<TRKGaugeBar>("gauge");
    auto* track = Find<TRKVideoTrackBar>("track");
    auto* logo = Find<TRKSkinImage>("imgLogo");
    auto* preview = Find<TRKImage>("imgPreview");
    // Find reports a miss without ending the test, so this line keeps the checks below from using
    // a null pointer.
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(ok->Parent(), panel);
    EXPECT_EQ(play->Parent(), panel);
    EXPECT_EQ(burn->Parent(), group);
    EXPECT_EQ(ok->Caption(), "&OK");
    // The hosted button receives the caption with its ampersand, which Qt takes as the accelerator
    // mark.
    EXPECT_EQ(ok->Button()->text(), "&OK");
    EXPECT_TRUE(ok->Default());
    EXPECT_FALSE(ok->Cancel());
    EXPECT_EQ(ok->ModalResult(), vcl::mrOk);
    EXPECT_EQ(ok->Layout(), TRKButton::blGlyphTop);
    EXPECT_EQ(ok->GetAnchors(), vcl::akTop | vcl::akRight);
    EXPECT_TRUE(ok->TabStop());
    EXPECT_EQ(ok->Button()->Glyph().size(), QSize(3, 2));
    EXPECT_FALSE(ok->ParentFont());
    EXPECT_TRUE(ok->Button()->font().bold());  // the control's font is the button's
    EXPECT_FALSE(cancel->Button()->font().bold());
    EXPECT_TRUE(cancel->Cancel());
    EXPECT_EQ(cancel->ModalResult(), vcl::mrCancel);
    EXPECT_EQ(cancel->SkinName(), "Button");
    EXPECT_EQ(play->GlyphSkinName(), "ScrollBar(5)");
    EXPECT_TRUE(play->Exclusive());
    EXPECT_EQ(play->GroupIndex(), 3);
    EXPECT_EQ(play->Layout(), TRKSkinButton::blGlyphRight);
    EXPECT_TRUE(play->ThemedFrame());
    EXPECT_TRUE(effects->Checked());
    EXPECT_EQ(effects->Spacing(), 6);
    EXPECT_EQ(effects->Button()->text(), "&Effects");
    // A check box sizes itself to its glyph and caption.
    EXPECT_EQ(QSize(effects->Width(), effects->Height()), effects->Button()->Look().AutoSize());
    EXPECT_TRUE(pal->Checked());
    EXPECT_FALSE(ntsc->Checked());
    EXPECT_EQ(ntsc->GroupIndex(), 1);
    EXPECT_TRUE(site->IsHyperLink());
    EXPECT_EQ(site->HyperLink(), "https://example.org");
    EXPECT_EQ(site->UnderLineType(), hlAlways);
    EXPECT_EQ(site->TrailLabel(), "Update");
    EXPECT_FALSE(group->Ctl3D());
    EXPECT_EQ(progress->Max(), 1000);
    EXPECT_EQ(progress->Position(), 250);
    EXPECT_TRUE(progress->ShowPercent());
    EXPECT_EQ(gauge->GaugeMode(), GMD9);
    EXPECT_EQ(gauge->Position(), 5000);
    EXPECT_EQ(gauge->BarHint, "Free");
    EXPECT_EQ(track->Max(), 500);
    EXPECT_EQ(track->Position(), 100);
    EXPECT_TRUE(track->ShowTicks);
    EXPECT_NE(logo->SkinPart(), nullptr);
    EXPECT_EQ(QSize(logo->Width(), logo->Height()), QSize(48, 48));
    // Asserted rather than expected, since the next line reads pixel (2, 0), which exists only if
    // the picture is at least 3 wide.
    ASSERT_EQ(preview->Picture().size(), QSize(3, 2));
    EXPECT_EQ(preview->Picture().pixelColor(2, 0), QColor(0, 0, 255));
    EXPECT_FLOAT_EQ(preview->Zoom(), 200);
    EXPECT_FLOAT_EQ(preview->Rotation(), 270);
    EXPECT_TRUE(preview->Center());
    // At 200 percent the 3 x 2 picture becomes 6 x 4. The rotation by 270 degrees is not counted
    // in, or the size would be 4 x 6.
    EXPECT_EQ(preview->ZoomedSize(), QSize(6, 4));
    EXPECT_TRUE(preview->IncrementalDisplay());
    // A PNG picture reads whole: its start and its end.
    EXPECT_EQ(Calls(preview), QStringList({"ImageProgress 0 0%", "ImageProgress 2 100%"}));

    // A control made outside the form shows the defaults. In the rows below, the second entry is
    // the value read from the form file and the third, where given, that of the fresh control.
    TRKSkinButton freshButton(nullptr);
    EXPECT_TRUE(testsupport::readAsPublished(play, &freshButton,
                                             {{"Alignment", "taLeftJustify", "taCenter"},
                                              {"VerticalAlignment", "taAlignTop", "taVerticalCenter"},
                                              {"Transparent", "False", "True"},
                                              {"Stretch", "False", "True"}}));
    TRKVideoTrackBar freshTrack(nullptr);
    EXPECT_TRUE(testsupport::readAsPublished(track, &freshTrack,
                                             {{"TickStyle", "tkOwnerDraw", "tkStandard"},
                                              {"TickStep", "50"},
                                              {"ShowCuts", "True"},
                                              {"CutStartPos", "200"},
                                              {"CutEndPos", "400"}}));
    EXPECT_EQ(Find<TRKLabel>("lblQuality")->FocusControl(), cancel);

    // Handlers bound by name, with the control as sender.
    progress->SetPosition(300);
    track->SetPosition(200);
    // The list was not cleared after loading, so a single entry also shows that reading Position
    // 250 and 100 from the file did not call the change handlers; only the two SetPosition calls
    // did.
    EXPECT_EQ(Calls(progress), QStringList{"ProgressChange"});
    EXPECT_EQ(Calls(track), QStringList{"TrackChange"});
}

TEST_F(FormFileTest, ClicksReachTheBoundHandlersWithTheControlAsSender)
{
    ShowForm();
    auto* ok = Find<TRKButton>("btnOk");
    auto* play = Find<TRKSkinButton>("sbPlay");
    auto* effects = Find<TRKCheckBox>("chkEffects");
    auto* ntsc = Find<TRKRadioButton>("rbNtsc");
    auto* pal = Find<TRKRadioButton>("rbPal");
    ASSERT_FALSE(HasFailure());

    // What lies under the mouse on the control is its button.
    ASSERT_EQ(form->childAt(ok->mapTo(form, QPoint(20, 12))), ok->Button());
    // The click goes to the inner button, which is what a user would hit, yet the handler has to
    // see the outer control as its sender.
    QTest::mouseClick(ok->Button(), Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(Calls(ok), QStringList{"OkClick"});
    EXPECT_TRUE(ok->Focused());
    EXPECT_EQ(form->ModalResult(), vcl::mrOk);  // handed over though the form is not modal

    QTest::mouseClick(play->Button(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Calls(play), QStringList{"PlayClick"});
    // The button is exclusive in group 3, so one click leaves it down after the mouse is released.
    EXPECT_TRUE(play->Down());

    QTest::mouseClick(effects->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    // The form file has the box checked, so the first click clears it and the second, sent to the
    // control itself, sets it again.
    EXPECT_FALSE(effects->Checked());
    EXPECT_EQ(Calls(effects), QStringList{"EffectsClick"});
    // A click sent to the control itself is its button's; a greyed one hears none.
    QTest::mouseClick(effects, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(effects->Checked());
    effects->SetEnabled(false);
    QTest::mouseClick(effects, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(effects->Checked());
    // Three clicks were sent but two are noted: the one sent while the control was disabled adds
    // nothing.
    EXPECT_EQ(Calls(effects), QStringList({"EffectsClick", "EffectsClick"}));
    effects->SetEnabled(true);

    // Radio buttons of one group under the same parent exclude each other;
    // only the checked one is a tab stop.
    QTest::mouseClick(ntsc->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(ntsc->Checked());
    EXPECT_FALSE(pal->Checked());
    EXPECT_TRUE(ntsc->TabStop());
    EXPECT_FALSE(pal->TabStop());
}

TEST_F(FormFileTest, KeysOfTheHostedButtons)
{
    ShowForm();
    auto* ok = Find<TRKButton>("btnOk");
    auto* effects = Find<TRKCheckBox>("chkEffects");
    ASSERT_FALSE(HasFailure());
    // The accelerator of a check box toggles it without a click.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    // The box starts checked and its state is followed through the whole test: Alt+E clears it,
    // Enter leaves it cleared, and Space sets it again. A key that toggled it by mistake would
    // show up at the next check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !effects->Checked(); }, 2000));
    EXPECT_TRUE(effects->Focused());
    EXPECT_TRUE(Calls(effects).isEmpty());
    // Enter on a check box is the default button's.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // btnOk has Default set, so it takes the Enter while the check box keeps its state.
    EXPECT_EQ(Calls(ok), QStringList{"OkClick"});
    EXPECT_FALSE(effects->Checked());
    // Space on the check box clicks it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(effects->Checked());
    EXPECT_EQ(Calls(effects), QStringList{"EffectsClick"});
}

TEST_F(FormFileTest, TheTrackBarsEventsFireFromItsMarkersAndItsTicks)
{
    ShowForm();
    auto* track = Find<TRKVideoTrackBar>("track");
    ASSERT_FALSE(HasFailure());
    // Drags the marker of the given part, 2 for the start and 3 for the end, by a number of
    // pixels. With by = 0 no move is sent at all, which makes it a plain press and release.
    auto drag = [&](int part, int value, int by) {
        // The marker's place is taken before the press, so the value passed in has to be the one
        // the marker holds at that moment.
        const QPoint from = track->PartRect(part, value).center();
        QTest::mousePress(track, Qt::LeftButton, {}, from);
        if (by)
            QTest::mouseMove(track, from + QPoint(by, 0));
        QTest::mouseRelease(track, Qt::LeftButton, {}, from + QPoint(by, 0));
    };
    struct Row {
        const char* action;
        std::function<void()> act;
        QStringList calls;
    };
    // The rows run in order and share the track bar. The first moves the start marker away from
    // 200, which is why the third asks for CutStartPos() inside its lambda, when it runs, instead
    // of using a fixed 200.
    const Row rows[] = {
        {"the start marker dragged", [&] { drag(2, 200, 30); }, {"CutChanging 0", "CutChange 0"}},
        {"the end marker dragged", [&] { drag(3, 400, -30); }, {"CutChanging 1", "CutChange 1"}},
        {"a marker pressed and let go", [&] { drag(2, track->CutStartPos(), 0); }, {}},
    };
    for (const Row& r : rows) {
        form->calls.clear();
        r.act();
        // Each drag sends a single mouse move, so exactly one CutChanging followed by one
        // CutChange is expected; more moves in the drag could lengthen the list.
        EXPECT_EQ(Calls(track), r.calls) << r.action;
    }
    // Only the direction is checked, because how many units 30 pixels are worth depends on the
    // width of the bar.
    EXPECT_GT(track->CutStartPos(), 200);
    EXPECT_LT(track->CutEndPos(), 400);

    // Owner-drawn ticks: the handler is asked at each tick and its answer
    // draws the line or leaves it out; the standard style draws them all.
    track->TickColor = vcl::clFuchsia;
    // Renders the bar and counts the pixels that have exactly the tick colour; clFuchsia and
    // Qt::magenta are the same red-and-blue mix. Grabbing paints the widget, and that is what
    // makes it ask the owner-draw handler.
    auto tickPixels = [&] {
        const QImage look = track->grab().toImage();
        int n = 0;
        for (int y = 0; y < look.height(); ++y)
            for (int x = 0; x < look.width(); ++x)
                n += look.pixelColor(x, y) == QColor(Qt::magenta);
        return n;
    };
    // Painting on the screen has already noted ticks, so the list is emptied to hold those of the
    // one grab below.
    form->ticks.clear();
    const int ownerDrawn = tickPixels();
    // Eleven values, each once and in rising order, also show that one paint asks once for each
    // tick.
    EXPECT_EQ(form->ticks, (std::vector<int>{0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500}));
    track->SetTickStyle(TRKVideoTrackBar::tkStandard);
    form->ticks.clear();
    const int standard = tickPixels();
    EXPECT_TRUE(form->ticks.empty()) << "the standard style asks no one";
    // Without this check the comparison below would also pass if the owner-drawn style had drawn
    // no line. The handler accepts 6 of the 11 ticks, so the standard style has to colour more
    // pixels.
    EXPECT_GT(ownerDrawn, 0);
    EXPECT_GT(standard, ownerDrawn);
}

TEST_F(FormFileTest, TheLabelsAcceleratorFocusesItsControl)
{
    ShowForm();
    auto* label = Find<TRKLabel>("lblQuality");
    auto* cancel = Find<TRKButton>("btnCancel");
    auto* ok = Find<TRKButton>("btnOk");
    ASSERT_FALSE(HasFailure());
    form->calls.clear();  // the dock panel's layout handlers ran as the form showed
    // One case where the accelerator works and two in which a single condition is taken away: the
    // label disabled, or its accelerator not shown.
    struct Row {
        bool enabled, showAccel, focuses;
    };
    for (const Row r : {Row{true, true, true}, Row{false, true, false}, Row{true, false, false}}) {
        // Focus goes back to OK before each case. The first case leaves it on Cancel, and the next
        // two, which expect Cancel without focus, would otherwise fail.
        ok->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ok->Focused(); }));
        label->SetEnabled(r.enabled);
        label->SetShowAccelChar(r.showAccel);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
        // Lets queued events run before the check, so that a late change of focus would also be
        // seen in the cases that expect none.
        QApplication::processEvents();
        EXPECT_EQ(cancel->Focused(), r.focuses) << "enabled " << r.enabled << ", accelerator shown " << r.showAccel;
    }
    EXPECT_TRUE(form->calls.empty()) << "the accelerator only focuses";
}

TEST_F(FormFileTest, TabOrderAndAnchorsOfTheHostedButtons)
{
    ShowForm();
    auto* ok = Find<TRKButton>("btnOk");
    auto* cancel = Find<TRKButton>("btnCancel");
    ASSERT_FALSE(HasFailure());
    // Cancel comes first in the panel's tab order.
    cancel->SetFocus();
    // The starting point has to hold before the Tab key is sent, or the check on OK would say
    // nothing about the order.
    ASSERT_TRUE(cancel->Focused());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(ok->Focused());

    // Anchored right: the buttons follow the form's right edge.
    const int left = ok->Left();
    // OK is anchored top and right but not left, so it keeps its size and its left edge moves by
    // the full 40 pixels. This needs the panel around it to grow with the form.
    form->SetWidth(form->Width() + 40);
    EXPECT_EQ(ok->Left(), left + 40);
    // The inner button's geometry is relative to the control, so equality with rect() means that
    // it fills the control from (0, 0).
    EXPECT_EQ(ok->Button()->geometry(), ok->rect());

    // A disabled control disables its button; a hidden one hides it.
    ok->SetEnabled(false);
    EXPECT_FALSE(ok->Button()->isEnabled());
    ok->SetVisible(false);
    EXPECT_FALSE(ok->Button()->isVisible());
}

TEST_F(FormFileTest, ModalResultOfAButtonClosesTheModalForm)
{
    auto* ok = Find<TRKButton>("btnOk");
    ASSERT_FALSE(HasFailure());
    // The window handle can be null until the native window has been made, so it is tested before
    // it is asked about exposure.
    const auto exposed = [&] { return form->isVisible() && form->windowHandle() && form->windowHandle()->isExposed(); };
    // Has to be set up before ShowModal, which does not return until the form is closed; the click
    // then comes from within the modal loop.
    testsupport::whenReady(exposed, [&] { QTest::mouseClick(ok->Button(), Qt::LeftButton, {}, QPoint(20, 12)); });
    EXPECT_EQ(form->ShowModal(), vcl::mrOk);
    EXPECT_EQ(Calls(ok), QStringList{"OkClick"});
    EXPECT_FALSE(form->isVisible());

    // Esc clicks the Cancel button, whose modal result closes the form again.
    form->calls.clear();
    int cancelClicks = 0;
    // Counts through the button's own clicked signal, since the Cancel button leaves no entry in
    // the form's call list; that list is expected to stay empty below.
    QObject::connect(Find<TRKButton>("btnCancel")->Button(), &QAbstractButton::clicked, [&] { ++cancelClicks; });
    testsupport::whenReady(exposed, [&] {
        // Focus is put on a check box so that Esc reaches the Cancel button by way of the form and
        // not because that button has the focus.
        Find<TRKCheckBox>("chkEffects")->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    // The same form is shown modally a second time, so the mrOk of the first round must neither
    // close it at once nor be returned again.
    EXPECT_EQ(form->ShowModal(), vcl::mrCancel);
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_TRUE(form->calls.empty());
}

// The class library's properties the controls publish, read with their
// defaults where the file says nothing.
TEST_F(FormFileTest, TheBasePropertiesAreReadWithTheirDefaults)
{
    auto* dock = Find<TRKPanel>("pnlDock");
    auto* tool = Find<TRKPanel>("pnlTool");
    auto* group = Find<TRKGroupBox>("grpOutput");
    auto* label = Find<TRKLabel>("lblDockA");
    auto* track = Find<TRKVideoTrackBar>("trkBase");
    ASSERT_FALSE(HasFailure());

    TRKPanel freshPanel(nullptr);
    EXPECT_TRUE(testsupport::readAsPublished(dock, &freshPanel,
                                             {{"DockSite", "True", "False"},
                                              {"UseDockManager", "False", "True"},
                                              {"BorderWidth", "3", "0"},
                                              {"Ctl3D", "False"},
                                              {"ParentCtl3D", "False", "True"},
                                              {"PopupMenu", "pmDock", ""}}));
    // The fresh panel serves again for the defaults, as the tool panel is of the same class.
    EXPECT_TRUE(testsupport::readAsPublished(tool, &freshPanel, {{"AutoSize", "True", "False"}}));
    TRKGroupBox freshGroup(nullptr);
    EXPECT_TRUE(testsupport::readAsPublished(group, &freshGroup,
                                             {{"DockSite", "True", "False"}, {"ParentCtl3D", "False", "True"}}));
    TRKLabel freshLabel(nullptr);
    EXPECT_TRUE(testsupport::readAsPublished(label, &freshLabel, {{"PopupMenu", "pmDock", ""}}));
    TRKVideoTrackBar freshTrack(nullptr);
    EXPECT_TRUE(testsupport::readAsPublished(track, &freshTrack,
                                             {{"AutoSize", "True", "False"}, {"PopupMenu", "pmDock", ""}}));

    // What they do: the panel docks without a manager; the custom-aligned
    // labels lie side by side inside the border and the padding; the tool
    // panel takes the size its label needs.
    EXPECT_EQ(dock->DockManager(), nullptr);
    // The counterpart of the line above: the form file turns UseDockManager off for the dock
    // panel, while a fresh panel has it on and so has a manager.
    EXPECT_NE(freshPanel.DockManager(), nullptr);
    // QRect only bundles the four padding values for one comparison; they are no rectangle here.
    EXPECT_EQ(QRect(freshPanel.Padding()->Left(), freshPanel.Padding()->Top(), freshPanel.Padding()->Right(),
                    freshPanel.Padding()->Bottom()),
              QRect(0, 0, 0, 0));
    EXPECT_EQ(dock->Padding()->Bottom(), 6);
    // Left is the border of 3 plus a padding of 4, so 7; Top is 3 plus a padding of 2, so 5.
    EXPECT_EQ(QPoint(label->Left(), label->Top()), QPoint(3 + 4, 3 + 2));
    // The further 20 are what the form's AlignPosition handler takes off the remaining rectangle
    // for each control.
    EXPECT_EQ(Find<TRKLabel>("lblDockB")->Left(), 3 + 4 + 20);
    EXPECT_EQ(QSize(tool->Width(), tool->Height()), QSize(44, 20));
    EXPECT_EQ(tool->GetDragKind(), vcl::dkDock);
    EXPECT_EQ(group->Padding()->Top(), 6);
}

// The base's events bound in the form file, each fired by what the user does.
TEST_F(FormFileTest, TheBaseEventsFireOnWhatTheUserDoes)
{
    ShowForm();
    auto* dock = Find<TRKPanel>("pnlDock");
    auto* tool = Find<TRKPanel>("pnlTool");
    auto* dragged = Find<TRKButton>("btnDrag");
    auto* docked = Find<TRKButton>("btnDock");
    auto* group = Find<TRKGroupBox>("grpOutput");
    ASSERT_FALSE(HasFailure());
    // Pressed on what lies under the mouse at the control's top left (a
    // hosted button: the button), moved past the drag distance and on.
    auto dragTo = [&](vcl::TControl* control, QPoint screen) {
        // Taken anew for every drag, since an earlier step may have moved the control to another
        // parent.
        QWidget* under = form->childAt(control->mapTo(form, QPoint(2, 2)));
        ASSERT_NE(under, nullptr);
        QTest::mousePress(under, Qt::LeftButton, {}, under->mapFrom(control, QPoint(2, 2)));
        // From x = 2 to x = 15 makes 13 pixels, more than Qt's default start distance of 10.
        QTest::mouseMove(under, under->mapFrom(control, QPoint(15, 2)));
        // The target is given in screen coordinates and mapped again for the move and for the
        // release, so both mean the same screen point even if the widget has moved between them.
        QTest::mouseMove(under, under->mapFromGlobal(screen));
        QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFromGlobal(screen));
    };
    // The steps build on one another: the first docks the tool panel, the second takes it from
    // there and leaves it floating, and the fourth docks the button checked after the loop. Each
    // target point is worked out when its step runs, not when the table is made.
    struct Step {
        const char* action;
        std::function<void()> act;
        QStringList calls;  // handlers that ran, in the order each first ran (others may run between)
    } steps[] = {
        {"drag the tool into the dock panel", [&] { dragTo(tool, dock->mapToGlobal(QPoint(150, 40))); },
         {"StartDock", "GetSiteInfo", "DockOver", "DockDrop", "EndDock"}},
        {"drag it out onto the form", [&] { dragTo(tool, form->mapToGlobal(QPoint(300, 110))); },
         {"StartDock", "GetSiteInfo", "DockOver", "UnDock", "EndDock"}},
        {"drag a button onto the group box", [&] { dragTo(dragged, group->mapToGlobal(QPoint(150, 40))); },
         {"StartDrag", "DragOver", "DragDrop", "EndDrag grpOutput"}},
        {"dock a button into the dock panel", [&] { dragTo(docked, dock->mapToGlobal(QPoint(100, 50))); },
         {"StartDock", "GetSiteInfo", "DockOver", "DockDrop", "EndDock"}},
        {"widen the window, and with it the dock panel",
         [&] { form->SetWidth(form->Width() + 30); },
         {"CanResize", "ConstrainedResize", "AlignInsertBefore", "AlignPosition"}},
    };
    for (const Step& step : steps) {
        form->calls.clear();
        step.act();
        // Reduces the log to the first call of each handler, because a handler such as DockOver
        // may run several times in one drag.
        QStringList firsts;
        for (const auto& [name, sender] : form->calls)
            if (!firsts.contains(name))
                firsts << name;
        // Keeps only the names the step lists. If StartDock, CanResize, DockOver and EndDock ran,
        // and the step lists StartDock, DockOver and EndDock, those three remain; a missing or
        // misplaced one makes the comparison fail, while an unlisted one does not.
        QStringList inOrder;
        for (const QString& name : firsts)
            if (step.calls.contains(name))
                inOrder << name;
        EXPECT_EQ(inOrder, step.calls) << step.action << ": " << firsts.join(' ').toStdString();
        EXPECT_FALSE(firsts.contains("OkClick")) << step.action << ": a drag is no click";
    }
    EXPECT_TRUE(tool->Floating());
    EXPECT_EQ(docked->HostDockSite(), dock);
    EXPECT_EQ(docked->Parent(), dock);
    // The tool panel ends up floating in a host window of its own, which the test deletes here,
    // before TearDown deletes the form.
    delete vcl::FloatingHost(tool);
}

// The same through the X server, as a user's mouse: the hosted buttons
// take a click, and start a drag and a dock, under the pointer's grab.
TEST_F(FormFileTest, TheRealMouseClicksDragsAndDocksTheHostedButtons)
{
    // Without a real display the body only hands over to runOnRealDisplay and returns; the X
    // server calls below are reached only on a real one.
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    namespace x11 = testsupport::x11;
    ShowForm();
    auto* ok = Find<TRKButton>("btnOk");
    auto* dragged = Find<TRKButton>("btnDrag");
    auto* docked = Find<TRKButton>("btnDock");
    auto* dock = Find<TRKPanel>("pnlDock");
    auto* group = Find<TRKGroupBox>("grpOutput");
    ASSERT_FALSE(HasFailure());
    auto middle = [](QWidget* w) { return w->mapToGlobal(w->rect().center()); };
    // Showing the form has already run layout handlers, and the last check of this test counts
    // over all senders.
    form->calls.clear();

    ASSERT_TRUE(x11::click(middle(ok)));
    // Input sent through the X server arrives later as ordinary events, so the result is awaited
    // by pumping events instead of being checked at once.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return Calls(ok) == QStringList{"OkClick"}; }));

    ASSERT_TRUE(x11::drag(middle(dragged), group->mapToGlobal(QPoint(150, 40))));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return Calls(dragged).contains("EndDrag grpOutput"); }))
        << Calls(dragged).join(' ').toStdString();
    EXPECT_TRUE(Calls(group).contains("DragDrop"));

    ASSERT_TRUE(x11::drag(middle(docked), dock->mapToGlobal(QPoint(100, 50))));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return docked->HostDockSite() == dock; }));
    EXPECT_EQ(docked->Parent(), dock);
    // The one entry is from the click at the start; either of the two drags ending as a click
    // would raise the count.
    EXPECT_EQ(Calls().count("OkClick"), 1) << "a drag is no click";
}

// A window whose mouse handlers the form file binds; each call is noted as
// "control.event button shift x,y".
class TMouseForm : public vcl::TForm {
    Q_OBJECT
public:
    using vcl::TForm::TForm;
    Q_INVOKABLE void Down(QObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
    {
        Note(sender, QString("OnMouseDown %1 %2").arg(button).arg(shift), x, y);
    }
    // A move has no button of its own, so its entry holds only the shift state, where a held
    // button shows up.
    Q_INVOKABLE void Move(QObject* sender, vcl::TShiftState shift, int x, int y)
    {
        Note(sender, QString("OnMouseMove %1").arg(shift), x, y);
    }
    Q_INVOKABLE void Up(QObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
    {
        Note(sender, QString("OnMouseUp %1 %2").arg(button).arg(shift), x, y);
    }
    QStringList calls;

private:
    void Note(QObject* sender, const QString& event, int x, int y)
    {
        // Name and event are filled in by one call, so a percent sign within them would not be
        // taken for a place marker.
        calls << QString("%1.%2 %3,%4").arg(sender->objectName(), event).arg(x).arg(y);
    }
};

// Every class that publishes the mouse events, a press, a move and a
// release on whatever lies under the mouse in the middle of it (the hosted
// button, the field of an edit, the items of a tree): the control's
// handlers hear each once, in its client coordinates.
TEST(MouseEvents, EveryControlHearsThePressMoveAndReleaseOverIt)
{
    ctltest::UseDefaultSkin();
    RegisterControlClasses();
    RegisterEditClasses();
    RegisterItemControlClasses();
    const char* bound = R"(OnMouseDown="Down" OnMouseMove="Move" OnMouseUp="Up")";
    // The last three entries have to stay last and in this order, because their rows are replaced
    // below by position from the end. AutoSize is off where a control would otherwise shrink to
    // its caption and leave the 90 x 40 cell.
    const std::vector<ctltest::Placed> placed = {
        {"TRKButton", "btnPush", R"(Caption="Push")"},
        {"TRKSkinButton", "sbPicture", R"(SkinName="Button" Caption="Skin")"},
        {"TRKCheckBox", "chkOn", R"(Caption="Check" AutoSize="False")"},
        {"TRKRadioButton", "rbOne", R"(Caption="Radio" AutoSize="False")"},
        {"TRKLabel", "lblText", R"(Caption="A label to press" AutoSize="False")"},
        {"TRKPanel", "pnlPlain"},
        {"TRKGroupBox", "grpBox", R"(Caption="Group")"},
        {"TRKProgressBar", "pbDone"},
        {"TRKGaugeBar", "gauge"},
        {"TRKVideoTrackBar", "trkTime"},
        {"TRKSkinImage", "imgSkin"},
        {"TRKImage", "imgView"},
        {"TRKEdit", "edtText", R"(Text="some text")"},
        {"TRKButtonEdit", "bedFolder"},
        {"TRKSpinEdit", "sedCount"},
        {"TRKMaskEdit", "medTime"},
        {"TRKMemo", "memNotes"},
        {"TRKTreeView", "tvNodes"},
        {"TRKRadioButton", "rbRight", R"(Caption="Radio" AutoSize="False")"},
        {"TRKCheckBox", "chkOff", R"(Caption="Off" AutoSize="False" Enabled="False")"},
        {"TRKPanel", "pnlOff", R"(Enabled="False")"},
    };
    const QString file = ctltest::FormFileOf("TMouseForm", placed, bound);
    TMouseForm form(nullptr);
    formkit::TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromData(file.toUtf8()));
    ASSERT_NE(reader.ReadRootComponent(&form), nullptr);
    // The 21 controls fill five columns and five rows: the last column ends at 8 + 400 + 90 = 498
    // and the last row at 8 + 200 + 40 = 248, so all lie inside 520 x 280. A sixth row would end
    // at 298, outside the window.
    ctltest::ShowActive(form, 520, 280);

    // The mouse over each control, with which button, and what it hears: a
    // radio button hears no right press, a disabled control nothing.
    struct Row {
        const char* control;
        Qt::MouseButton button = Qt::LeftButton;
        bool hearsPress = true;
        bool hearsMoveAndRelease = true;
    };
    std::vector<Row> rows;
    // Naming only the control leaves the defaults: the left button, with press, move and release
    // all heard.
    for (const ctltest::Placed& p : placed)
        rows.push_back({p.name});
    rows[rows.size() - 3] = {"rbRight", Qt::RightButton, false};
    rows[rows.size() - 2] = {"chkOff", Qt::LeftButton, false, false};
    rows.back() = {"pnlOff", Qt::LeftButton, false, false};
    for (const Row& r : rows) {
        auto* control = dynamic_cast<vcl::TControl*>(form.FindComponent(r.control));
        ASSERT_NE(control, nullptr) << r.control;
        const QPoint at = control->mapToGlobal(QPoint(control->Width() / 2, control->Height() / 2));
        const QPoint to = at + QPoint(3, 2);
        // The events go to the innermost widget at that point, which may be a child of the
        // control, as they would with a real mouse.
        QWidget* under = form.childAt(form.mapFromGlobal(at));
        ASSERT_NE(under, nullptr) << r.control;
        // Brings the mouse to the starting point first; the list is cleared afterwards so that
        // this move is not counted.
        QTest::mouseMove(under, under->mapFromGlobal(at));
        form.calls.clear();
        QTest::mousePress(under, r.button, {}, under->mapFromGlobal(at));
        QTest::mouseMove(under, under->mapFromGlobal(to));
        QTest::mouseRelease(under, r.button, {}, under->mapFromGlobal(to));

        // The expected position comes from the control's own ScreenToClient, so an event that
        // reached a child still has to be reported in the control's coordinates.
        auto client = [&](QPoint global) {
            const POINT p = control->ScreenToClient(POINT{global.x(), global.y()});
            return QString("%1,%2").arg(p.x).arg(p.y);
        };
        const int button = r.button == Qt::LeftButton ? vcl::mbLeft : vcl::mbRight;
        // The pressed button is part of the shift state for the press and the move. On release it
        // is no longer held, which is why OnMouseUp is expected with a plain 0.
        const int held = r.button == Qt::LeftButton ? vcl::ssLeft : vcl::ssRight;
        QStringList expected;
        if (r.hearsPress)
            expected << QString("%1.OnMouseDown %2 %3 %4").arg(r.control).arg(button).arg(held).arg(client(at));
        if (r.hearsMoveAndRelease)
            expected << QString("%1.OnMouseMove %2 %3").arg(r.control).arg(held).arg(client(to))
                     << QString("%1.OnMouseUp %2 0 %3").arg(r.control).arg(button).arg(client(to));
        // Comparing the joined text catches a missing, doubled or reordered call as well as a
        // wrong value. For the disabled controls the expected text is empty.
        EXPECT_EQ(form.calls.join(" | ").toStdString(), expected.join(" | ").toStdString())
            << r.control << " under the mouse: " << under->metaObject()->className();
    }
}

// Relies on SetUp having called RegisterControlClasses. The names are written out by hand, so a
// newly published class is covered only once it is added here.
TEST_F(FormFileTest, EveryPublishedControlIsRegistered)
{
    for (const char* name : {"TRKButton", "TRKSkinButton", "TRKCheckBox", "TRKRadioButton", "TRKLabel", "TRKPanel",
                             "TRKGroupBox", "TRKProgressBar", "TRKGaugeBar", "TRKVideoTrackBar", "TRKSkinImage",
                             "TRKImage"})
        EXPECT_TRUE(vcl::IsClassRegistered(name)) << name;
}

} // namespace

#include "FormFileTest.moc"

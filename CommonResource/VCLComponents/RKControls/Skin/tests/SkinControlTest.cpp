// A control bound to the skin through its skin part, in an offscreen window:
// the fade between its looks, the pressed look, the animator thread and its
// ticks, and the skin change reaching form, panel and button in order.
#include "Application.h"
#include "ControlSkinPart.h"
#include "Controls.h"
#include "Services.h"
#include "SkinAnimator.h"
#include "SkinEngine.h"
#include "SkinRoutines.h"
#include "SkinTestSupport.h"
#include "WinSystem.h"

#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// A tick clock the test moves by hand.
class TestClock : public vcl::PlatformServices {
public:
    DWORD TickCount() override { return now; }
    // Atomic because the test moves the clock while the animator thread is running.
    std::atomic<DWORD> now{1000};
};

// What the skinned controls of the program do, in small: face from the skin
// part, a fade between normal and hot, CM_SKINCHANGED re-reads the part.
class SkinButton : public vcl::TCustomControl {
public:
    SkinButton(vcl::TComponent* owner, std::vector<std::string>* log) : TCustomControl(owner), log_(log)
    {
        // The order counts: the part is bound to the control and given its name before UpdatePart
        // looks it up, and the message handlers are set last, when both face and fade exist.
        face.Init(this);
        face.SetSkinName("Button");
        face.UpdatePart();
        fade = std::make_unique<TControlSkinFadeAnimator>(this, true);
        OnMessage(vcl::CM_MOUSEENTER, &SkinButton::Enter);
        OnMessage(vcl::CM_MOUSELEAVE, &SkinButton::Leave);
        OnMessage(vcl::CM_SKINCHANGED, &SkinButton::SkinChanged);
    }
    // Runs before the members are destroyed, so face is still whole when Done is called; fade,
    // declared later, is then destroyed before face.
    ~SkinButton() override { face.Done(); }

    TControlSkinPart face;
    std::unique_ptr<TControlSkinFadeAnimator> fade;
    bool hot = false, down = false;
    // Stays -1 until a CM_SKINCHANGED arrives while a part is held.
    int oldStatesSeen = -1;

protected:
    // Reports the current look to both animations first and only then asks for a painter, since a
    // change seen by SetControlState is what starts the fade that this very paint has to show. The
    // state is drawn through the painter BeginPaint returns, which need not be the canvas's own;
    // without one, EndPaint is not called either.
    void Paint() override
    {
        QPainter* target = Canvas().Painter();
        TSkinItemState* state = face.Part ? face.Part->GetStateEx(Enabled(), hot, down, false) : nullptr;
        if (!target || !state)
            return;
        face.SetFrameAnimation(state, true);
        fade->SetControlState(Enabled(), hot, down, false);
        const QRect r(0, 0, Width(), Height());
        QPainter* p = fade->BeginPaint(*target, r);
        if (!p)
            return;
        state->Draw(*p, r, face.Frame());
        fade->EndPaint(true);
    }
    void MouseDown(vcl::TMouseButton b, vcl::TShiftState s, int x, int y) override
    {
        // Set before the inherited handler, so whatever that handler triggers already meets the
        // new look.
        down = true;
        Invalidate();
        TCustomControl::MouseDown(b, s, x, y);
    }
    void MouseUp(vcl::TMouseButton b, vcl::TShiftState s, int x, int y) override
    {
        down = false;
        Invalidate();
        TCustomControl::MouseUp(b, s, x, y);
    }

private:
    void Enter(vcl::Message& m) { hot = true; Invalidate(); Inherited(m); }
    void Leave(vcl::Message& m) { hot = false; Invalidate(); Inherited(m); }
    void SkinChanged(vcl::Message& m)
    {
        // The old part is counted before UpdatePart replaces the pointer; after that call
        // face.Part belongs to the new skin.
        if (log_)
            log_->push_back(Name().toStdString());
        if (face.Part)
            oldStatesSeen = face.Part->GetStateCount();  // the old skin is still alive
        face.UpdatePart();
        Inherited(m);
    }
    std::vector<std::string>* log_;
};

// Logs CM_SKINCHANGED for any control.
void LogSkinChanges(vcl::TControl* c, std::vector<std::string>* log)
{
    // Returns false for every message, so the hook only watches. Both pointers are captured as
    // they are: the log has to outlive the control.
    c->AddHook(vcl::HookStage::Before, [c, log](vcl::Message& m) {
        if (m.msg == vcl::CM_SKINCHANGED)
            log->push_back(c->Name().toStdString());
        return false;
    });
}

// The states are normal, hot and pressed by position. Black to white lets a fade be read from one
// channel as the share of the hot look; red marks the pressed look, but its red channel is 255
// like that of white, so that one has to be compared as a whole colour.
const char* kButtonSkin = R"(<Skin><Item name="Button"><Part>
  <State type="box"><Frame/><Brush Color="clBlack"/></State>
  <State type="box"><Frame/><Brush Color="clWhite"/></State>
  <State type="box"><Frame/><Brush Color="clRed"/></State>
</Part></Item></Skin>)";

// Shows a button on a panel on a form, driven by the hand-moved clock. The two skin folders hold
// the same text, so a change of path yields new part objects with the same three states. Only the
// form is held by the fixture; panel and button are created with owners and are plain pointers
// here, not to be used once the form is gone.
class SkinControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        skintest::WriteSkin(dir.path() / "A", kButtonSkin);
        skintest::WriteSkin(dir.path() / "B", kButtonSkin);
        SkinEngine().SetSkinPath(QString::fromStdString((dir.path() / "A").string()));
        form = std::make_unique<vcl::TPanelControl>(nullptr);
        form->SetName("form");
        form->SetBounds(0, 0, 200, 120);
        panel = new vcl::TPanelControl(form.get());
        panel->SetName("panel");
        panel->SetParent(form.get());
        panel->SetBounds(10, 10, 180, 100);
        button = new SkinButton(panel, &log);
        button->SetName("button");
        button->SetParent(panel);
        button->SetBounds(20, 20, 60, 30);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The form goes first, so the button lets go of its part while the skin is still loaded.
        // The engine outlives the fixture, hence the reset of its path.
        form.reset();
        SkinEngine().SetSkinPath(QString());
    }
    // Reads the centre of the 60 x 30 button. The grab paints the button, so it also runs
    // SetControlState and may start a fade.
    int Grey() { return qRed(button->grab().toImage().pixel(30, 15)); }
    // Moves the clock one fade interval on and waits for the tick message
    // that carries the step to the GUI thread.
    void NextStep()
    {
        // Both values are taken before the clock moves; a tick arriving in between would otherwise
        // leave the wait without a change to see.
        const int before = ticks;
        const int step = button->fade->Step();
        clock->now += 15;
        ASSERT_TRUE(testsupport::pumpUntil([&] { return ticks > before && button->fade->Step() != step; }));
    }
    // The step after the last one stops the fade; nothing is left to draw.
    void LastStep()
    {
        clock->now += 15;
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !button->fade->Animating(); }));
    }

    // Built in this order and destroyed in reverse: the clock exists before the services take it,
    // and the log outlives the form whose controls write to it.
    testsupport::TempDir dir;
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    vcl::ScopedServices services{clock};
    std::vector<std::string> log;
    std::unique_ptr<vcl::TPanelControl> form;
    vcl::TPanelControl* panel = nullptr;
    SkinButton* button = nullptr;
    std::atomic<int> ticks{0};
    // Placed after ticks, which the hook counts into, so the counter is initialised before the
    // first message can arrive.
    int hook = vcl::Application().HookMainWindow([this](vcl::Message& m) {
        if (m.msg == WM_SKINANIMATOR_TICK)
            ++ticks;
        return false;
    });
    ~SkinControl() override { vcl::Application().UnhookMainWindow(hook); }
};

TEST_F(SkinControl, HoverFadesInPressShowsDownAndLeavingFadesOut)
{
    ASSERT_TRUE(button->face.HasPart());
    EXPECT_EQ(Grey(), 0);
    QTest::mouseMove(button, QPoint(30, 15));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return button->hot; }));
    // This grab is the first paint sure to see the hot look, and it already shows step one of
    // four; three more steps complete the fade.
    std::vector<int> in{Grey()};
    for (int i = 0; i < 3; ++i) {
        NextStep();
        in.push_back(Grey());
    }
    // Multiples of 255 / 4: 63.75, 127.5, 191.25 and 255. The tolerance of 2 absorbs rounding in
    // the blend.
    const std::vector<int> expectedIn{64, 128, 191, 255};
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(in[i], expectedIn[i], 2) << "step " << i;
    LastStep();
    EXPECT_EQ(Grey(), 255);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 15));
    // No step is waited for: the pressed look must appear at once, and so must the hot look after
    // the release.
    EXPECT_EQ(QColor(button->grab().toImage().pixel(30, 15)), QColor(Qt::red));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_EQ(Grey(), 255);

    // The panel ends at row 109, so this point lies on the bare form, off both panel and button.
    QTest::mouseMove(form.get(), QPoint(180, 110));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !button->hot; }));
    // Fading out takes ten steps, the first of them shown by this grab. Step one expects 255 -
    // MulDiv(1, 255, 10) = 255 - 26 = 229, step ten expects 0.
    std::vector<int> out{Grey()};
    while (out.size() < 10) {
        NextStep();
        out.push_back(Grey());
    }
    LastStep();
    ASSERT_EQ(out.size(), 10u);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], 255 - MulDiv(int(i) + 1, 255, 10), 2) << "step " << i;
    EXPECT_GT(ticks, 0);
}

TEST_F(SkinControl, TheThreadEndsWhenNothingAnimates)
{
    QTest::mouseMove(button, QPoint(30, 15));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return button->hot; }));
    // Forces the paint that starts the fade, so the thread check does not depend on when the
    // invalidated area would be painted.
    button->grab();
    EXPECT_TRUE(AnimatorThreadRunning());
    for (int i = 0; i < 3; ++i)
        NextStep();
    LastStep();
    EXPECT_TRUE(button->fade->Registered());  // the animator stays registered ...
    // The thread ends by itself some time after the last fade, not with it, so the wait is given a
    // generous limit.
    EXPECT_TRUE(testsupport::pumpUntil([] { return !AnimatorThreadRunning(); }, std::chrono::seconds(12)));
    // ... and the next fade starts the thread again.
    QTest::mouseMove(form.get(), QPoint(180, 110));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !button->hot; }));
    button->grab();
    EXPECT_TRUE(AnimatorThreadRunning());
}

TEST_F(SkinControl, AChangeCallbackMayUnregisterItsAnimator)
{
    TSkinItemState strip(nullptr, nullptr);
    strip.Animation.FrameCount = 3;
    int calls = 0;
    TSkinFrameAnimator a(nullptr, [&](TSkinAnimator* self) {
        ++calls;
        self->SetActive(false);  // leaves the thread's list while changes are delivered
    }, true);
    // A state with more than one frame is enough to register the animator; no control or skin is
    // involved.
    a.SetState(&strip);
    ASSERT_TRUE(a.Registered());
    clock->now += 10;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return calls > 0; }));
    EXPECT_FALSE(a.Registered());
    // One call only: once inactive, the animator is given no further change.
    EXPECT_EQ(calls, 1);
}

// Passes the engine's notice on to the form's controls, for kind 1 only, so other kinds add
// nothing to the log. It does not own the form.
class FormListener : public ISkinListener {
public:
    explicit FormListener(vcl::TControl* form) : form_(form) {}
    void SkinChanged(TRKSkinEngine*, uint8_t kind) override
    {
        if (kind == 1)
            BroadcastSkinChanged(form_);
    }

private:
    vcl::TControl* form_;
};

TEST_F(SkinControl, ASkinChangeReachesFormPanelAndButtonInOrder)
{
    // The button is not hooked, since its own handler already logs its name and a hook would enter
    // it twice.
    LogSkinChanges(form.get(), &log);
    LogSkinChanges(panel, &log);
    FormListener listener(form.get());
    SkinEngine().AddListener(&listener);
    // Kept for comparison only and never dereferenced, as the old part may be gone by then.
    TSkinItemPart* before = button->face.Part;
    SkinEngine().SetSkinPath(QString::fromStdString((dir.path() / "B").string()));
    // The listener is a local object and has to leave the engine's list before it goes out of
    // scope.
    SkinEngine().RemoveListener(&listener);
    EXPECT_EQ(log, (std::vector<std::string>{"form", "panel", "button"}));
    EXPECT_EQ(button->oldStatesSeen, 3);
    // The old skin is still alive while the new part is fetched, so the two addresses cannot
    // coincide by reuse.
    EXPECT_NE(button->face.Part, before);
    EXPECT_TRUE(button->face.HasPart());
}

TEST(SkinWindowRoutines, ParentBackgroundCursorsAndTheTaskButton)
{
    class Painted : public QWidget {
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), Qt::red);
            p.fillRect(QRect(50, 50, 10, 10), Qt::blue);
        }
    };
    Painted parent;
    parent.resize(100, 100);
    QWidget child(&parent);
    // The child starts at (45, 45), so the parent's blue square at (50, 50) appears at (5, 5) in
    // the child: pixel (6, 6) is blue, pixel (0, 0) red. The image starts black, so drawing
    // nothing would fail.
    child.setGeometry(45, 45, 20, 20);
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    DrawParentBackground(&child, p);
    p.end();
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(6, 6)), QColor(Qt::blue));

    const int a = RegisterCursor(QCursor(Qt::CrossCursor));
    const int b = RegisterCursor(QCursor(Qt::PointingHandCursor));
    // At most -3 rather than exactly -3, because cursors registered earlier in the process keep
    // their places; b must then lie below a.
    EXPECT_LE(a, -3);
    EXPECT_LT(b, a);
    EXPECT_FALSE(vcl::CursorTable::Instance().IsDefault(a));
    EXPECT_EQ(vcl::CursorTable::Instance().Cursor(b).shape(), Qt::PointingHandCursor);

    HideApplicationTaskButton();
    EXPECT_EQ(vcl::Application().ExStyle() & WS_EX_APPWINDOW, 0u);
    EXPECT_NE(vcl::Application().ExStyle() & WS_EX_TOOLWINDOW, 0u);
}

TEST(SkinWindowRoutines, ThePlatformLookShowsItsStates)
{
    // The pictures are compared with each other and not with a reference, because the platform's
    // style decides the exact pixels.
    auto face = [](bool pressed) {
        QImage img(60, 24, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        QRect r(0, 0, 60, 24);
        DrawThemedButtonFace(nullptr, p, r, true, false, pressed, false, false, false);
        p.end();
        EXPECT_TRUE(QRect(0, 0, 60, 24).contains(r));
        EXPECT_LT(r.width(), 60);
        return img;
    };
    EXPECT_NE(face(false), face(true));
    auto box = [](bool checked) {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        DrawCheckBoxGlyph(nullptr, p, QRect(0, 0, 16, 16), true, false, false, checked, false);
        return img;
    };
    EXPECT_NE(box(false), box(true));
    EXPECT_TRUE(IsFocusCueVisible(nullptr));
}

TEST(SkinPosition, RectanglesAnchorsAndBounds)
{
    TSkinItemPos pos;
    pos.RelPos = 3;
    pos.X = 4;
    pos.Y = 2;
    pos.Width = 10;
    pos.Height = 8;
    // Position 3 measures from the right and bottom edges: 100 - 4 - 10 = 86 and 50 - 2 - 8 = 40.
    EXPECT_EQ(pos.CalcRect(QRect(0, 0, 100, 50)), QRect(86, 40, 10, 8));

    vcl::TPanelControl parent(nullptr);
    parent.SetBounds(0, 0, 200, 100);
    vcl::TPanelControl child(&parent);
    child.SetParent(&parent);
    child.SetBounds(7, 9, 20, 20);
    TSkinItemPos sizeOnly;
    sizeOnly.X = 5;
    sizeOnly.Width = 30;
    sizeOnly.ApplyToControl(&child);
    // Only the width changes: the X of 5 is not applied and the unset height leaves the child's 20
    // as it was.
    EXPECT_EQ(child.geometry(), QRect(7, 9, 30, 20));
    TSkinItemPos fill;
    fill.RelPos = 8;
    fill.X = fill.Y = fill.X2 = fill.Y2 = 5;
    fill.ApplyToControl(&child);
    // With position 8 the four values are distances from the parent's edges: 200 - 5 - 5 = 190 and
    // 100 - 5 - 5 = 90. All four anchors then keep those distances when the parent is resized.
    EXPECT_EQ(child.geometry(), QRect(5, 5, 190, 90));
    EXPECT_EQ(child.GetAnchors(), vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
}

TEST(SkinFrameAnimation, AStripCyclesOneFramePerTickAndAOneFrameStateDoesNotRegister)
{
    TSkinItemState strip(nullptr, nullptr), still(nullptr, nullptr);
    strip.Animation.FrameCount = 3;
    TSkinFrameAnimator a(nullptr, {}, true);
    a.SetState(&still);
    EXPECT_FALSE(a.Animating());
    EXPECT_FALSE(a.Registered());
    uint32_t now = 0;
    a.SetState(&strip);
    EXPECT_TRUE(a.Registered());
    a.SetActive(false);  // ticked by hand from here on
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        now += 10;
        a.Tick(now);
        frames.push_back(a.Frame());
    }
    // The first tick already leaves frame 0, and the index wraps after frame 2.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1, 2}));
    a.SetState(nullptr);
    // Without a state the animator falls back to a single frame 0, not to the last one shown.
    EXPECT_EQ(a.Frame(), 0);
    EXPECT_EQ(a.FrameCount(), 1);
}

TEST(SkinFade, AChangeOfDownStopsTheFadeInsteadOfStartingIt)
{
    TSkinFadeAnimator f(nullptr, {}, false);
    f.SetControlState(true, false, false, false);
    f.SetControlState(true, true, false, false);
    EXPECT_TRUE(f.Animating());
    EXPECT_EQ(f.StepCount(), 4);
    // Hot goes off and down comes on in the same call. The change of down wins: no fade out begins
    // and the running one is dropped with its four steps.
    f.SetControlState(true, false, true, false);
    EXPECT_FALSE(f.Animating());
    EXPECT_EQ(f.StepCount(), 0);
}

} // namespace

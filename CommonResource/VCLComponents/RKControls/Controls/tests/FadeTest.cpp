// The hover fade of the push button and the skin button, stepped by a clock
// the test moves: four steps in while the mouse comes, ten out when it
// goes, and a press stops a running fade.
#include "ControlsTestSupport.h"
#include "RKButton.h"
#include "RKSkinButton.h"
#include "Services.h"
#include "SkinEngine.h"
#include "TestSupport.h"
#include "WinSystem.h"

#include <QCursor>
#include <QFile>
#include <QTest>
#include <atomic>
#include <functional>

namespace {

class TestClock : public vcl::PlatformServices {
public:
    DWORD TickCount() override { return now; }
    std::atomic<DWORD> now{1000};
};

// Black normal, white hot, red down; stretched over the whole control. A
// second item, all green.
const char* kFadeSkin = R"(<?xml version="1.0"?><Skin><Item name="Fade"><Part FillMode="stretch">
  <State type="box"><Frame/><Brush Color="clBlack"/></State>
  <State type="box"><Frame/><Brush Color="clWhite"/></State>
  <State type="box"><Frame/><Brush Color="clRed"/></State>
</Part></Item><Item name="Green"><Part FillMode="stretch">
  <State type="box"><Frame/><Brush Color="clLime"/></State>
</Part></Item></Skin>)";

// Counts the paints a widget gets once its fade has stopped.
class PaintsAfterFade : public QObject {
public:
    PaintsAfterFade(QWidget* w, ControlFade& fade) : QObject(w), fade_(fade) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint && !fade_.Running();
        return false;
    }

private:
    ControlFade& fade_;
};

class FadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile f(QString::fromStdString((dir.path() / "Fade.xml").string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFadeSkin);
        f.close();
        SkinEngine().SetSkinPath(QString::fromStdString(dir.path().string()));
        window.SetBounds(40, 40, 200, 80);
        button = new TRKButton(&window);
        button->SetParent(&window);
        button->SetBounds(10, 10, 75, 25);
        button->SetSkinName("Fade");
        skinButton = new TRKSkinButton(&window);
        skinButton->SetParent(&window);
        skinButton->SetBounds(100, 10, 75, 25);
        skinButton->SetSkinName("Fade");
        QCursor::setPos(0, 0);  // not over the buttons, wherever an earlier test left it
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { SkinEngine().SetSkinPath(QString()); }

    static int Grey(QWidget* w) { return qRed(w->grab().toImage().pixel(30, 12)); }
    // One fade interval on, until the step reaches the control.
    void NextStep(ControlFade& fade)
    {
        const int step = fade.Animator()->Step();
        clock->now += 15;
        ASSERT_TRUE(testsupport::pumpUntil([&] { return fade.Animator()->Step() != step || !fade.Running(); }));
    }
    // Runs the fade to its end, noting the look after each step.
    std::vector<int> Run(QWidget* w, ControlFade& fade)
    {
        std::vector<int> looks{Grey(w)};
        while (fade.Running()) {
            NextStep(fade);
            if (fade.Running())
                looks.push_back(Grey(w));
        }
        return looks;
    }

    testsupport::TempDir dir;
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    vcl::ScopedServices services{clock};
    vcl::TPanelControl window{nullptr};
    TRKButton* button = nullptr;
    TRKSkinButton* skinButton = nullptr;
};

TEST_F(FadeTest, HoverFadesInAndOutStepByStep)
{
    struct Case {
        const char* what;
        QAbstractButton* control;
        ControlFade& fade;
    };
    const Case cases[] = {{"push button", button->Button(), button->Button()->Fade()},
                          {"skin button", skinButton->Button(), skinButton->Button()->Fade()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Grey(c.control), 0);
        QTest::mouseMove(c.control, QPoint(30, 12));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return c.fade.Running(); }));
        const std::vector<int> in = Run(c.control, c.fade);
        ASSERT_EQ(in.size(), 4u);
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_NEAR(in[i], MulDiv(int(i) + 1, 255, 4), 2) << "in, step " << i;
        EXPECT_EQ(Grey(c.control), 255);

        QTest::mouseMove(&window, QPoint(190, 70));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return c.fade.Running(); }));
        const std::vector<int> out = Run(c.control, c.fade);
        ASSERT_EQ(out.size(), 10u);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], 255 - MulDiv(int(i) + 1, 255, 10), 2) << "out, step " << i;
        EXPECT_EQ(Grey(c.control), 0);
    }
}

// A fade blends pictures of the two looks taken when it began: a new skin
// part met on the way ends it and shows at once (a page button that stops
// being the current page's, say), and the control is painted once more,
// live, when a fade ends (its last blend is not left on the screen).
TEST_F(FadeTest, ANewSkinStopsTheFadeAndTheEndIsPaintedLive)
{
    struct Case {
        const char* what;
        QAbstractButton* control;
        ControlFade& fade;
        std::function<void()> reskin;
    };
    const Case cases[] = {
        {"push button", button->Button(), button->Button()->Fade(), [&] { button->SetSkinName("Green"); }},
        {"skin button", skinButton->Button(), skinButton->Button()->Fade(), [&] { skinButton->SetSkinName("Green"); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseMove(c.control, QPoint(30, 12));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return c.fade.Running(); }));
        Run(c.control, c.fade);
        QTest::mouseMove(&window, QPoint(190, 70));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return c.fade.Running(); }));
        const PaintsAfterFade after(c.control, c.fade);
        while (c.fade.Running())
            NextStep(c.fade);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return after.paints > 0; })) << "painted after the end";

        QTest::mouseMove(c.control, QPoint(30, 12));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return c.fade.Running(); }));
        NextStep(c.fade);
        c.reskin();
        EXPECT_FALSE(c.fade.Running());
        EXPECT_EQ(QColor(c.control->grab().toImage().pixel(30, 12)), QColor(Qt::green)) << "the new part at once";
        QTest::mouseMove(&window, QPoint(190, 70));
    }
}

TEST_F(FadeTest, APressStopsTheFadeAndShowsDownAtOnce)
{
    QAbstractButton* b = button->Button();
    QTest::mouseMove(b, QPoint(30, 12));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return button->Button()->Fade().Running(); }));
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(QColor(b->grab().toImage().pixel(30, 12)), QColor(Qt::red));
    EXPECT_FALSE(button->Button()->Fade().Running());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(Grey(b), 255);  // hot, without fading in again
}

} // namespace

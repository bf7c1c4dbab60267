// Panel, progress bar and disc gauge: skin reading, the progress bar's
// range rules and repaint step, the gauge's scale and layout.
#include "ControlsTestSupport.h"
#include "RKGaugeBar.h"
#include "RKPanel.h"
#include "RKProgressBar.h"

#include <QAccessible>

namespace {

// Loads the skin before each test, since the controls look their parts up by name. The gauge
// layout tests use plain TEST and go without it.
class BarsTest : public ::testing::Test {
protected:
    void SetUp() override { ctltest::UseDefaultSkin(); }
};

TEST_F(BarsTest, PanelTakesTheTransparencyOfItsPart)
{
    TRKPanel panel(nullptr);
    EXPECT_EQ(panel.SkinName(), "Panel");
    EXPECT_NE(panel.SkinPart(), nullptr);
    EXPECT_FALSE(panel.Transparent());  // the Default skin's panel is opaque
    // The index in brackets is split off, so SkinName gives back the bare item name.
    panel.SetSkinName("Panel(0)");
    EXPECT_EQ(panel.SkinName(), "Panel");
    panel.SetSkinName("NoSuchItem");  // no part: plain colour
    EXPECT_EQ(panel.SkinPart(), nullptr);
    EXPECT_FALSE(panel.Transparent());
    panel.SetSkinName("ProgressBar");  // an alpha part
    ASSERT_NE(panel.SkinPart(), nullptr);
    EXPECT_TRUE(panel.Transparent());
    EXPECT_TRUE(panel.DoubleBuffered());
    // grab() renders the widget at once, so a fault in painting shows up here although no pixel is
    // compared.
    panel.grab();
}

TEST_F(BarsTest, ProgressBarRangeRules)
{
    TRKProgressBar bar(nullptr);
    EXPECT_TRUE(bar.Transparent());  // the declared default, and the skin's part is alpha
    int changes = 0;
    bar.OnChange = [&](QObject*) { ++changes; };
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    // A maximum below 1 becomes 1 and pulls the position down from 100 with it.
    bar.SetMax(-5);
    EXPECT_EQ(bar.Max(), 1);
    EXPECT_EQ(bar.Position(), 1);
    bar.SetMin(10);  // above the maximum, which stays
    EXPECT_EQ(bar.Max(), 1);
    EXPECT_EQ(bar.Position(), 10);
    bar.SetPosition(-3);  // never below the minimum, even in an upside-down range
    EXPECT_EQ(bar.Position(), 10);
    // Counted so far: to 100, to 1 by the new maximum and to 10 by the new minimum.
    EXPECT_EQ(changes, 3);  // the last one changed nothing
    bar.SetShowPercent(true);
    bar.grab();  // no division by a zero range anywhere
}

TEST_F(BarsTest, ProgressBarRepaintsByItsStep)
{
    TRKProgressBar bar(nullptr);
    bar.SetBounds(0, 0, 425, 16);
    EXPECT_EQ(bar.RepaintStep(), 1);
    bar.SetMax(10000);
    bar.SetBounds(0, 0, 100, 16);
    // A range of 10000 over 100 pixels makes 100 values to a pixel.
    EXPECT_EQ(bar.RepaintStep(), 100);
    bar.SetPosition(50);
    // 50 is less than one step from the painted 0, so no repaint was due; 120 below is more than a
    // step away.
    EXPECT_EQ(bar.PaintedPosition(), 0);
    bar.SetPosition(120);
    EXPECT_EQ(bar.PaintedPosition(), 120);
    bar.SetPosition(10000);
    EXPECT_EQ(bar.PaintedPosition(), 10000);
    bar.SetBounds(0, 0, 0, 16);
    // Without any width the step falls back to 1.
    EXPECT_EQ(bar.RepaintStep(), 1);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&bar);
    EXPECT_EQ(a->role(), QAccessible::ProgressBar);
    EXPECT_EQ(a->text(QAccessible::Value), "10000");
}

TEST(GaugeLayoutTest, SingleLayerScaleOfAnEmptyProject)
{
    const GaugeLayout g = LayOutGauge(587, 16, 0, GMD5);
    ASSERT_TRUE(g.valid);
    // The total is the width times the scale, 587 * 9 = 5283. A tick step of 250 at 9 per pixel is
    // 27 whole pixels, so tick 3 stands at 81 for 750 and tick 6 at 162 for 1500.
    EXPECT_EQ(g.total, 5283);
    EXPECT_EQ(g.mbPerPixel, 9);
    EXPECT_EQ(g.step, 250);
    EXPECT_EQ(g.spacing, 27);
    EXPECT_EQ(g.d5Line, 484);
    EXPECT_TRUE(g.green.isEmpty());
    EXPECT_TRUE(g.red.isEmpty());
    EXPECT_EQ(g.free, QRect(0, 0, 587, 16));
    ASSERT_GT(g.ticks.size(), 6u);
    EXPECT_EQ(g.ticks[3].x, 81);
    EXPECT_EQ(g.ticks[3].value, 750);
    EXPECT_EQ(g.ticks[6].x, 162);
    EXPECT_EQ(g.ticks[6].value, 1500);
}

TEST(GaugeLayoutTest, OverTheCapacityTheRedBarRunsFromTheLine)
{
    const GaugeLayout g = LayOutGauge(587, 16, 5000, GMD5);
    // A position of 5000 takes the scale to 10 per pixel, so 587 pixels stand for 5870 and the
    // used part ends at pixel 500.
    EXPECT_EQ(g.total, 5870);
    EXPECT_EQ(g.mbPerPixel, 10);
    EXPECT_EQ(g.green.left(), 0);
    // QRect::right() is the last pixel inside, hence the + 1 to compare it with the start of the
    // next bar.
    EXPECT_EQ(g.green.right() + 1, g.d5Line);
    EXPECT_EQ(g.red.left(), g.d5Line);
    EXPECT_EQ(g.red.right() + 1, 500);
    EXPECT_EQ(g.free.left(), 500);
}

TEST(GaugeLayoutTest, PositionOnATickStillShowsItsBar)
{
    const GaugeLayout g = LayOutGauge(587, 16, 1000, GMD5);
    // 1000 is exactly four tick steps of 250, so the bar ends right on the fourth tick.
    EXPECT_EQ(g.green.right() + 1, 4 * g.spacing);
    EXPECT_TRUE(g.red.isEmpty());
}

TEST(GaugeLayoutTest, NarrowAndEmptyGaugesDoNotDivideByZero)
{
    // Widths below 1 give an invalid layout; from 1 on there is at least one tick, and the spacing
    // holds at 10 or more even when the gauge is narrower than that.
    for (int width : {0, -4, 1, 5, 9, 26}) {
        SCOPED_TRACE(width);
        const GaugeLayout g = LayOutGauge(width, 16, 3000, GMD9);
        EXPECT_EQ(g.valid, width >= 1);
        if (g.valid) {
            EXPECT_FALSE(g.ticks.empty());
            EXPECT_GE(g.spacing, 10);
        }
    }
    // The control is painted as well at 3 pixels and at no size, with a position far beyond what
    // fits.
    TRKGaugeBar gauge(nullptr);
    gauge.SetBounds(0, 0, 3, 16);
    gauge.SetPosition(9000);
    gauge.grab();
    gauge.SetBounds(0, 0, 0, 0);
    gauge.grab();
}

TEST(GaugeLayoutTest, HintFollowsThePartUnderTheMouse)
{
    TRKGaugeBar gauge(nullptr);
    gauge.SetBounds(0, 0, 587, 16);
    gauge.SetPosition(5000);
    gauge.D5Hint = "Fits a single-layer disc";
    gauge.OutHint = "Beyond the disc";
    gauge.BarHint = "Free";
    // The three points lie in the bar up to the line, in the part beyond it that ends at 500, and
    // in the free rest.
    gauge.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    EXPECT_EQ(gauge.Hint(), "Fits a single-layer disc");
    gauge.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(490, 5));
    EXPECT_EQ(gauge.Hint(), "Beyond the disc");
    gauge.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(550, 5));
    EXPECT_EQ(gauge.Hint(), "Free");
}

} // namespace

#include "RKGroupBox.h"

#include <QLineEdit>
#include <QTest>

namespace {

TEST(GroupBoxTest, AcceleratorFocusesTheFirstChildThatTakesIt)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* box = new TRKGroupBox(nullptr);
    box->setParent(&window);
    box->setGeometry(10, 30, 185, 105);
    box->SetCaption("&Output");
    // The disabled edit is created first and so comes first among the children; the accelerator
    // has to pass over it.
    auto* disabled = new QLineEdit(box);
    disabled->setEnabled(false);
    auto* first = new QLineEdit(box);
    first->move(10, 40);
    // A widget has the focus only in an active window, so this must come before the focus is set
    // and checked.
    ctltest::ShowActive(window, 220, 150);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(box->CaptionRect().left(), 8);
    // The frame starts at half the caption's height, so its top line runs through the middle of
    // the caption.
    EXPECT_EQ(box->FrameRect().top(), box->CaptionRect().height() / 2);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(a->role(), QAccessible::Grouping);
    // The accessible name drops the ampersand that marks the accelerator.
    EXPECT_EQ(a->text(QAccessible::Name), "Output");
}

} // namespace

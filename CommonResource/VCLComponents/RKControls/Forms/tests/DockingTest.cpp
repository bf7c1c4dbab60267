// Edge docking on a screen that does not start at 0: snapping a proposed
// position to the edges of the form's own screen, a drag that ends at an
// edge, and the slide away and back that leaves a 2-pixel strip.
#include "FormTestSupport.h"

using namespace vcl;
using formtest::ShowAt;

namespace {

class Docking : public ::testing::Test {
protected:
    void SetUp() override
    {
        formtest::UseDefaultSkin();
        services->monitors = {formtest::MakeMonitor(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, true),
                              formtest::MakeMonitor(RECT{1280, 100, 3200, 1180}, RECT{1280, 100, 3200, 1180}, false)};
    }
    std::shared_ptr<formtest::TestServices> services = std::make_shared<formtest::TestServices>();
    ScopedServices use{services};
};

} // namespace

TEST_F(Docking, ProposedPositionsSnapToTheEdgesOfTheFormsOwnScreen)
{
    TSkinForm f;
    f.SetSnapBuffer(10);
    ShowAt(f, 2000, 500, 300, 200);
    const struct {
        QPoint proposed;
        QPoint result;
        TAutoDockPos pos;
    } cases[] = {
        {{2000, 500}, {2000, 500}, dpNone},
        {{1285, 500}, {1280, 500}, dpLeft},
        {{2000, 95}, {2000, 100}, dpTop},
        {{3200 - 300 + 9, 500}, {2900, 500}, dpRight},
        {{2000, 1180 - 200 - 9}, {2000, 980}, dpBottom},
        {{1290, 500}, {1290, 500}, dpNone},   // exactly the snap distance away
        {{1283, 103}, {1280, 100}, dpTop},    // both: the later rule names the edge
        {{5, 500}, {5, 500}, dpNone},         // screen coordinate 0 is not an edge of this screen
    };
    for (const auto& c : cases) {
        f.SetDockPos(dpNone);
        int left = c.proposed.x(), top = c.proposed.y();
        f.DetectDockPos(left, top);
        EXPECT_EQ(QPoint(left, top), c.result) << c.proposed.x() << "," << c.proposed.y();
        EXPECT_EQ(f.DockPos(), c.pos) << c.proposed.x() << "," << c.proposed.y();
    }
}

TEST_F(Docking, DragToAnEdgeDocksAndTheFormSlidesAwayLeavingAStrip)
{
    TSkinForm f;
    f.SetDockSlideTime(40);
    f.SetAutoDock(true);
    EXPECT_TRUE(f.DockTimerRunning());
    ShowAt(f, 2000, 500, 300, 200);
    const QPoint grab(150, 15);
    const QPoint start = f.mapToGlobal(grab);
    QTest::mousePress(&f, Qt::LeftButton, {}, grab);
    ASSERT_TRUE(f.ManualDragging());
    QTest::mouseMove(&f, f.mapFromGlobal(start + QPoint(895, 0)));  // right side at 3195
    QTest::mouseRelease(&f, Qt::LeftButton, {}, f.mapFromGlobal(start + QPoint(895, 0)));
    EXPECT_EQ(f.DockPos(), dpRight);
    EXPECT_EQ(f.x(), 2900);

    int before = 0, after = 0;
    f.OnBeforeDock = [&](QObject*) { ++before; };
    f.OnAfterDock = [&](QObject*) { ++after; };
    f.DockSlide(true);
    EXPECT_TRUE(f.DockHidden());
    EXPECT_EQ(f.x(), 3200 - 2) << "a 2-pixel strip stays on the screen";
    EXPECT_TRUE(f.isVisible()) << "the strip can be touched";
    f.DockSlide(true);
    EXPECT_EQ(before, 1) << "already hidden";
    // Touching the strip brings it back.
    f.Perform(WM_NCMOUSEMOVE, HTRIGHT, formtest::At(f.mapToGlobal(QPoint(1, 100))));
    EXPECT_FALSE(f.DockHidden());
    EXPECT_EQ(f.x(), 2900);
    EXPECT_EQ(after, 2);

    // Moving it away from the edge undocks it.
    QTest::mousePress(&f, Qt::LeftButton, {}, grab);
    const QPoint again = f.mapToGlobal(grab);
    QTest::mouseMove(&f, f.mapFromGlobal(again + QPoint(-400, 100)));
    QTest::mouseRelease(&f, Qt::LeftButton, {}, f.mapFromGlobal(again + QPoint(-400, 100)));
    EXPECT_EQ(f.DockPos(), dpNone);
    f.SetAutoDock(false);
    EXPECT_FALSE(f.DockTimerRunning());
}

TEST_F(Docking, TopAndLeftStripsStayOnAScreenThatDoesNotStartAtZero)
{
    TSkinForm f;
    f.SetDockSlideTime(0);
    ShowAt(f, 1280, 100, 300, 200);
    const struct {
        TAutoDockPos pos;
        QPoint hidden, shown;
    } cases[] = {
        {dpTop, {1280, 100 + 2 - 200}, {1280, 100}},
        {dpLeft, {1280 + 2 - 300, 100}, {1280, 100}},
    };
    for (const auto& c : cases) {
        f.SetDockPos(c.pos);
        f.DockSlide(true);
        EXPECT_EQ(f.pos(), c.hidden);
        f.DockSlide(false);
        EXPECT_EQ(f.pos(), c.shown);
    }
}

// The video track bar: the range and cut invariants, 64-bit pixel mappings,
// empty ranges and narrow controls, tick spacing, and dragging.
#include "ControlsTestSupport.h"
#include "Forms.h"
#include "RKTrackBar.h"

#include <QPushButton>
#include <QTest>

namespace {

// Gives each test a new bar on its own panel. The tests that set no range count on 0 to 100, and
// the pixel figures below count on the width of 360 and a thumb 16 wide, which leaves 344 pixels
// of travel.
class TrackBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctltest::UseDefaultSkin();
        bar = new TRKVideoTrackBar(&form);
        bar->SetParent(&form);
        bar->SetBounds(10, 10, 360, 24);
    }
    // The order the setters must keep: the cut range lies inside the range with its start not past
    // its end, and the position lies inside the range. The position may be outside the cut range.
    bool Ordered() const
    {
        return bar->Min() <= bar->CutStartPos() && bar->CutStartPos() <= bar->CutEndPos() &&
               bar->CutEndPos() <= bar->Max() && bar->Min() <= bar->Position() && bar->Position() <= bar->Max();
    }

    vcl::TPanelControl form{nullptr};
    TRKVideoTrackBar* bar = nullptr;
};

// The cut setters stop at the other marker, while a new minimum or maximum pushes the markers and
// the position along.
TEST_F(TrackBarTest, CutRangeStaysInsideTheRange)
{
    // The end is set before the start, because a start cannot go past the end.
    bar->SetCutEndPos(40);
    bar->SetCutStartPos(20);
    bar->SetCutStartPos(60);  // past the end: stops there
    EXPECT_EQ(bar->CutStartPos(), 40);
    bar->SetCutStartPos(20);
    bar->SetCutEndPos(5);  // below the start: stops there
    EXPECT_EQ(bar->CutEndPos(), 20);
    bar->SetCutEndPos(40);

    bar->SetCutRangeSlide(true);
    EXPECT_EQ(bar->Position(), 20);
    // The cut range 20 to 40 and the position 20 all lie below 50, so the three collapse onto the
    // new minimum.
    bar->SetMin(50);  // above the whole cut range: both follow
    EXPECT_TRUE(Ordered());
    EXPECT_EQ(bar->CutStartPos(), 50);
    EXPECT_EQ(bar->CutEndPos(), 50);
    EXPECT_EQ(bar->Position(), 50);
    bar->SetMin(0);
    bar->SetCutEndPos(90);
    bar->SetCutStartPos(80);
    bar->SetMax(30);  // below the whole cut range
    EXPECT_TRUE(Ordered());
    EXPECT_EQ(bar->CutStartPos(), 30);
    EXPECT_EQ(bar->CutEndPos(), 30);
    // Here the range is 0 to 30. A limit that would cross the other one is refused outright, not
    // cut down to fit as a cut marker is.
    bar->SetMin(40);  // above the maximum: ignored
    bar->SetMax(-1);  // below the minimum: ignored
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 30);
}

// OnChanging follows a real change of the position, so setting 30 twice counts once. OnChange
// stays silent for a position set in code.
TEST_F(TrackBarTest, EventsOfCodeAndOfTheRange)
{
    int changing = 0, change = 0;
    std::vector<TCutPointer> cuts;
    bar->OnChanging = [&](QObject*) { ++changing; };
    bar->OnChange = [&](QObject*) { ++change; };
    bar->OnCutRangeChanging = [&](QObject*, TCutPointer p) { cuts.push_back(p); };
    bar->SetPosition(30);
    bar->SetPosition(30);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(change, 0);
    bar->SetCutEndPos(50);
    bar->SetCutStartPos(40);
    // The position 30 lies before the cut range 40 to 50 and moves to its start. That adds a
    // second OnChanging but no cut event.
    bar->SetCutRangeSlide(true);  // moves the position into the range
    EXPECT_EQ(bar->Position(), 40);
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(cuts, (std::vector<TCutPointer>{cpCutEnd, cpCutStart}));
}

// The thumb travels 1920 - 16 = 1904 pixels. A position near 200000000 times 1904 is about 380
// billion, far past 32 bits, so the mapping has to multiply in a wider type.
TEST_F(TrackBarTest, LargeRangesMapIn64Bits)
{
    bar->SetBounds(0, 0, 1920, 24);
    bar->SetMax(200000000);
    bar->SetPosition(199999999);
    const QRect thumb = bar->PartRect(1, bar->Position());
    // The exact place is a tiny fraction short of 1904, so this holds only if the mapping rounds
    // to the nearest pixel.
    EXPECT_EQ(thumb.left(), 1920 - 16);
    EXPECT_EQ(bar->PartRect(1, 100000000).left(), (1920 - 16) / 2);
    // One pixel stands for about 105000 values, so the way back from a pixel can be exact only to
    // that much.
    EXPECT_NEAR(bar->ThumbValueAt(bar->PartRect(1, 150000000).center().x()), 150000000, 200000000 / 1900);
    // Pixels beyond either end give the limit of the range: 5000 the maximum, -3 the minimum.
    EXPECT_EQ(bar->ThumbValueAt(5000), 200000000);
    EXPECT_EQ(bar->MarkerValueAt(2, -3), 0);
}

TEST_F(TrackBarTest, EmptyRangeAndNarrowControlsHaveAPlace)
{
    struct Case {
        int width, min, max;
    };
    // The cases are a range of one value, a bar narrower than the thumb, one without width, and
    // one just as wide as the thumb. Range or travel is then zero or less, and neither may be
    // divided by.
    for (const Case& c : {Case{360, 5, 5}, Case{10, 0, 100}, Case{0, 0, 100}, Case{16, -7, -7}}) {
        SCOPED_TRACE(c.width);
        bar->SetBounds(0, 0, c.width, 24);
        // The minimum goes far down first, since a maximum below the current minimum is ignored.
        // Without this the last case could not go from 0..100 to -7..-7.
        bar->SetMin(-100);
        bar->SetMax(c.max);
        bar->SetMin(c.min);
        bar->ShowTicks = true;
        bar->ShowCuts = true;
        EXPECT_EQ(bar->PartRect(1, bar->Max()).left(), 0);
        EXPECT_EQ(bar->ThumbValueAt(c.width / 2), c.min);
        EXPECT_EQ(bar->MarkerValueAt(3, c.width / 2), c.min);
        // Painting with ticks and cuts switched on has to cope with these sizes too.
        bar->grab();
    }
}

TEST_F(TrackBarTest, TicksAreAtLeastAPixelApart)
{
    bar->SetMax(200000000);
    const int step = bar->EffectiveTickStep();
    // 360 - 16 - 1 = 343 pixels, so a step must span at least 200000000 / 343 = 583090 values.
    EXPECT_GE(step, 200000000 / (360 - 16 - 1));
    bar->SetMax(100);
    EXPECT_EQ(bar->EffectiveTickStep(), 1);
    bar->SetTickStep(20);
    EXPECT_EQ(bar->EffectiveTickStep(), 20);
    bar->SetMax(200000000);
    // A tick step too fine for the width is widened to a multiple of itself, so the ticks still
    // fall on multiples of 20.
    EXPECT_EQ(bar->EffectiveTickStep() % 20, 0);
    bar->ShowTicks = true;
    int drawn = 0;
    bar->SetTickStyle(TRKVideoTrackBar::tkOwnerDraw);
    // The handler counts its calls while the bar paints; more than 360 would mean several ticks in
    // one pixel column.
    bar->OnDrawTick = [&](QObject*, QPoint, int, int) { return ++drawn, true; };
    bar->grab();
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, 360);
}

TEST_F(TrackBarTest, DraggingTheThumbAndTheMarkers)
{
    form.setGeometry(40, 40, 400, 50);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int change = 0, cutChange = 0, cutUp = 0;
    bar->OnChange = [&](QObject*) { ++change; };
    bar->OnCutRangeChange = [&](QObject*, TCutPointer) { ++cutChange; };
    bar->OnCutButtonUp = [&](QObject*) { ++cutUp; };

    // A click on the track seeks; the drag ends with one OnChange.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(180, 12));
    // The thumb's middle goes to the pointer: (180 - 8) / 344 of 100 is 50, and 300 gives (300 -
    // 8) / 344, about 85.
    EXPECT_NEAR(bar->Position(), 50, 1);
    QTest::mouseMove(bar, QPoint(300, 12));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(300, 12));
    EXPECT_NEAR(bar->Position(), 85, 1);
    EXPECT_EQ(change, 1);

    // The end marker dragged below the start stops at the start.
    bar->ShowCuts = true;
    bar->SlideVisible = false;
    bar->SetCutEndPos(80);
    bar->SetCutStartPos(40);
    const QRect end = bar->PartRect(3, 80);
    QTest::mousePress(bar, Qt::LeftButton, {}, end.center());
    QTest::mouseMove(bar, QPoint(20, end.center().y()));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(20, end.center().y()));
    EXPECT_EQ(bar->CutEndPos(), 40);
    EXPECT_EQ(cutChange, 1);
    // A drag that ends where it began: the button-up, no change.
    const QRect start = bar->PartRect(2, 20);
    bar->SetCutStartPos(20);
    QTest::mousePress(bar, Qt::LeftButton, {}, start.topLeft() + QPoint(2, 2));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start.topLeft() + QPoint(2, 2));
    EXPECT_EQ(cutChange, 1);
    // The button-up is reported for both marker drags, also for the one that changed nothing.
    EXPECT_EQ(cutUp, 2);
}

// On the tab chain the keys move the thumb as a drag would: each key is a
// press, a move and a release, so a player seeks as it does for the mouse.
TEST_F(TrackBarTest, KeysMoveTheThumbLikeADrag)
{
    form.setGeometry(40, 40, 400, 50);
    auto* before = new QPushButton(QStringLiteral("Before"));
    before->setParent(&form);
    before->setGeometry(0, 0, 8, 8);
    bar->SetTabStop(true);
    bar->SetMax(1000);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // One list serves the four handlers, so that the order between them is checked as well.
    std::vector<std::string> events;
    bar->OnTrackButtonDown = [&](QObject*) { events.push_back("down"); };
    bar->OnChanging = [&](QObject*) { events.push_back("changing " + std::to_string(bar->Position())); };
    bar->OnTrackButtonUp = [&](QObject*) { events.push_back("up"); };
    bar->OnChange = [&](QObject*) { events.push_back("change"); };
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_Right);
    // The position is already 10 when OnChanging runs, and OnChange comes after the button-up.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "changing 10", "up", "change"}));
    const struct {
        Qt::Key key;
        int position;
    } steps[] = {{Qt::Key_PageDown, 110}, {Qt::Key_Up, 120}, {Qt::Key_Left, 110}, {Qt::Key_Down, 100},
                 {Qt::Key_PageUp, 0},     {Qt::Key_Left, 0},  {Qt::Key_End, 1000}, {Qt::Key_Right, 1000},
                 {Qt::Key_Home, 0}};
    // Each key starts from the position the last one left: arrows move by 10, page keys by 100,
    // and a key at either end of the range stays there.
    for (const auto& s : steps) {
        QTest::keyClick(bar, s.key);
        EXPECT_EQ(bar->Position(), s.position) << QKeySequence(s.key).toString().toStdString();
    }
    // Without TabStop Tab passes it by.
    bar->SetTabStop(false);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_FALSE(bar->hasFocus());
}

} // namespace

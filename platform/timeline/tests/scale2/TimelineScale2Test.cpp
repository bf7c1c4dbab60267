// The timeline window on a screen at scale 2: sharp boxes, text and pictures.
#include "TestSupport.h"
#include "TimelineHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

} // namespace

TEST(TimelineScale2, LooksAsItsReferenceAtScaleTwo)
{
    timelinetest::Harness h;
    ASSERT_EQ(h.widget->devicePixelRatioF(), 2.0);
    testsupport::TempDir dir;
    timelinetest::BuildScene(h, QString::fromStdString(dir.path().string()));
    const QImage shot = h.Shot();
    EXPECT_EQ(shot.size(), QSize(2 * timelinetest::Harness::kWidth, 2 * timelinetest::Harness::kHeight));
    EXPECT_TRUE(testsupport::matchesReferencePicture(shot, TIMELINE_TEST_DATA "/timeline-scale2.png",
                                                     "REEL_WRITE_TIMELINE_REFERENCES"));
}

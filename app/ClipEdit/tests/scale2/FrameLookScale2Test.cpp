// The crop frame on a screen at scale 2.
#include "FrameLook.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

TEST(CropFrameLookScale2, LinesAndGripsMatchTheirReferenceAtScaleTwo)
{
    const QImage look = cliptest::CropFrameLook();
    ASSERT_FALSE(look.isNull());
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(testsupport::matchesReferencePicture(look, cliptest::Reference("crop-frame-scale2"),
                                                     "REEL_WRITE_CLIPEDIT_REFERENCES"));
}

} // namespace

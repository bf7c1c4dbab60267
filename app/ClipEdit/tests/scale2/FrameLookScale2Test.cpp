// The crop frame and the focused view on a screen at scale 2.
#include "FrameLook.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

// Without and with the focus (the border beneath the frame).
TEST(CropFrameLookScale2, LinesAndGripsMatchTheirReferenceAtScaleTwo)
{
    for (auto [focused, name] : {std::pair{false, "crop-frame-scale2"}, {true, "focused-view-scale2"}}) {
        const QImage look = cliptest::CropFrameLook(focused);
        ASSERT_FALSE(look.isNull()) << name;
        EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
        EXPECT_TRUE(testsupport::matchesReferencePicture(look, cliptest::Reference(name),
                                                         "REEL_WRITE_CLIPEDIT_REFERENCES"))
            << name;
    }
}

} // namespace

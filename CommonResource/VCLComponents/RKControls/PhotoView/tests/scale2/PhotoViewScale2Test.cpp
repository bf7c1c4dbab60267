// The photo view on a screen at scale 2: the same scene as at scale 1, its
// frame, labels and selection drawn at twice the pixels.
#include "PhotoViewTestSupport.h"

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

} // namespace

TEST(PhotoViewScale2, LooksAsItsReferenceAtScaleTwo)
{
    pvtest::UseDefaultSkin();
    pvtest::ViewForm f;
    pvtest::ShowLook(f);
    const QImage look = f.view->grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(940, 720));
    EXPECT_TRUE(pvtest::MatchesReference(look, "photoview-scale2"));
}

// The photo view on a screen at scale 2: the same scene as at scale 1, its
// thumbnails, frames, labels and selection drawn with twice the pixels.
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
    // Thumbnails and placeholders carry the screen's pixels.
    const TThumbImageList& images = f.view->Photos()->Images();
    for (int i = 0; i < images.Count(); ++i) {
        EXPECT_DOUBLE_EQ(images.Image(i).devicePixelRatio(), 2.0) << i;
        EXPECT_EQ(images.Image(i).size(), QSize(164, 164)) << i;
    }
    const QImage look = f.view->grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(940, 720));
    EXPECT_TRUE(pvtest::MatchesReference(look, "photoview-scale2"));
}

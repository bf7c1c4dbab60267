// The control gallery on a screen at scale 2: every control draws from the
// skin's twice-size pictures and stays sharp.
#include "../ControlsTestSupport.h"
#include "../Gallery.h"
#include "../PublishedLooks.h"
#include "RKButton.h"

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

} // namespace

TEST(GalleryScale2, ControlsMatchTheirReferenceAtScaleTwo)
{
    ctltest::UseDefaultSkin();
    Gallery g;
    g.Show();
    ASSERT_TRUE(g.hotButton->Hot());
    const QImage look = g.form.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(1000, 600));
    EXPECT_TRUE(ctltest::MatchesReference(look, "gallery-scale2"));
}

TEST(GalleryScale2, PublishedAlignmentOpacityAndTicksMatchTheirReferenceAtScaleTwo)
{
    ctltest::UseDefaultSkin();
    PublishedLooks looks;
    looks.Show();
    const QImage look = looks.form.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(ctltest::MatchesReference(look, "published-looks-scale2"));
}

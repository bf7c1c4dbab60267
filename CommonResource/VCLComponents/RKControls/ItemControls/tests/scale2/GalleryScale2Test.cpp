// The item control gallery on a screen at scale 2: every control draws from
// the skin's twice-size pictures and stays sharp.
#include "../ItemGallery.h"
#include "../ItemsTestSupport.h"
#include "../TreeLooks.h"
#include "RKComboBox.h"

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

} // namespace

TEST(ItemGalleryScale2, ItemControlsMatchTheirReferenceAtScaleTwo)
{
    itemtest::UseDefaultSkin();
    ItemGallery g;
    g.Show();
    ASSERT_TRUE(g.hotCombo->Hot());
    const QImage look = g.form.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(960, 600));
    EXPECT_TRUE(itemtest::MatchesReference(look, "gallery-items-scale2"));
}

TEST(ItemGalleryScale2, TreeButtonsAndLinesMatchTheirReferenceAtScaleTwo)
{
    itemtest::UseDefaultSkin();
    const QImage looks = TreeOptionLooks();
    EXPECT_DOUBLE_EQ(looks.devicePixelRatio(), 2.0);
    EXPECT_TRUE(itemtest::MatchesReference(looks, "tree-options-scale2"));
}

TEST(ItemGalleryScale2, TreePicturesAndCustomDrawingMatchTheirReferenceAtScaleTwo)
{
    itemtest::UseDefaultSkin();
    const QImage looks = TreeDrawingLooks();
    EXPECT_DOUBLE_EQ(looks.devicePixelRatio(), 2.0);
    EXPECT_TRUE(itemtest::MatchesReference(looks, "tree-drawing-scale2"));
}

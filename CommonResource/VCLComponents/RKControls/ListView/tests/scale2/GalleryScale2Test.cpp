// The list view gallery on a screen at scale 2: the header draws from the
// skin's twice-size pictures and stays sharp.
#include "ListViewTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

} // namespace

TEST(GalleryScale2, ListViewsMatchTheirReferenceAtScaleTwo)
{
    lvtest::Gallery g;
    const QImage look = g.form.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(1240, 480));
    EXPECT_TRUE(lvtest::MatchesReference(look, "gallery-scale2"));
}

TEST(GalleryScale2, TheCurrentItemShowsTheFocusAtScaleTwo)
{
    const QImage look = lvtest::CurrentItemFocusLooks();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(lvtest::MatchesReference(look, "current-item-focus-scale2"));
}

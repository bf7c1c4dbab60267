// The text controls on a screen at scale 2: frames and buttons draw from
// the skin's twice-size pictures and the text stays sharp.
#include "../EditGallery.h"
#include "../EditLooks.h"
#include "ControlsTestSupport.h"
#include "RKEdit.h"

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

} // namespace

TEST(EditGalleryScale2, TextControlsMatchTheirReferenceAtScaleTwo)
{
    ctltest::UseDefaultSkin();
    EditGallery g;
    g.Show();
    ASSERT_TRUE(g.hot->Hot());
    const QImage look = g.form.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(920, 492));
    EXPECT_TRUE(ctltest::MatchesReference(look, "edits-gallery-scale2"));
}

TEST(EditGalleryScale2, PublishedPasswordAlignmentBordersAndScrollBarsMatchTheirReferenceAtScaleTwo)
{
    ctltest::UseDefaultSkin();
    EditLooks looks;
    looks.Show();
    const QImage look = looks.form.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(ctltest::MatchesReference(look, "edits-published-scale2"));
}

// The focus frames of the fields without a text cursor, drawn sharp.
TEST(EditGalleryScale2, TheFocusOfFieldsWithoutATextCursorAtScaleTwo)
{
    ctltest::UseDefaultSkin();
    const QImage look = EditFocusLooks();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(ctltest::MatchesReference(look, "edits-focus-scale2"));
}

// Every control in each of its states, compared with its reference picture.
#include "ControlsTestSupport.h"
#include "Gallery.h"
#include "PublishedLooks.h"
#include "RKButton.h"

TEST(GalleryTest, ControlsInTheirStatesMatchTheirReference)
{
    // The skin comes first, since Show() names skin items such as Logo.
    ctltest::UseDefaultSkin();
    Gallery g;
    g.Show();
    // Checked before the grab, so a missing hot or focused state is reported as such and not
    // merely as a differing picture.
    ASSERT_TRUE(g.hotButton->Hot());
    ASSERT_TRUE(g.focusButton->hasFocus());
    EXPECT_TRUE(ctltest::MatchesReference(g.form.grab().toImage(), "gallery"));
}

TEST(GalleryTest, PublishedAlignmentOpacityAndTicksMatchTheirReference)
{
    ctltest::UseDefaultSkin();
    PublishedLooks looks;
    looks.Show();
    EXPECT_TRUE(ctltest::MatchesReference(looks.form.grab().toImage(), "published-looks"));
}

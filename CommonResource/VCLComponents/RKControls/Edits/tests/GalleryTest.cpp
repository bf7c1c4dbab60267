// Every text control in each of its states, compared with its reference picture.
#include "ControlsTestSupport.h"
#include "EditGallery.h"
#include "EditLooks.h"
#include "RKEdit.h"

TEST(EditGalleryTest, TextControlsInTheirStatesMatchTheirReference)
{
    ctltest::UseDefaultSkin();
    EditGallery g;
    g.Show();
    ASSERT_TRUE(g.hot->Hot());
    ASSERT_TRUE(g.focused->Field()->hasFocus());
    EXPECT_TRUE(ctltest::MatchesReference(g.form.grab().toImage(), "edits-gallery"));
}

TEST(EditGalleryTest, PublishedPasswordAlignmentBordersAndScrollBarsMatchTheirReference)
{
    ctltest::UseDefaultSkin();
    EditLooks looks;
    looks.Show();
    EXPECT_TRUE(ctltest::MatchesReference(looks.form.grab().toImage(), "edits-published"));
}

// A field without a text cursor shows its focus by a dotted frame: a
// read-only edit and memo round their text, a button edit's button, the
// stop after the text, round the button.
TEST(EditGalleryTest, FieldsWithoutATextCursorShowTheirFocus)
{
    ctltest::UseDefaultSkin();
    EXPECT_TRUE(ctltest::MatchesReference(EditFocusLooks(), "edits-focus"));
}

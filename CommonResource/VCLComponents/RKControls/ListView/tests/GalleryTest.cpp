// The looks: an icon view with groups and a report view with the skinned
// header, column lines, a progress column and a group.
#include "ListViewTestSupport.h"

#include <gtest/gtest.h>

TEST(Gallery, ListViewsMatchTheirReference)
{
    lvtest::Gallery g;
    const QImage look = g.form.grab().toImage();
    EXPECT_EQ(look.size(), QSize(620, 240));
    EXPECT_TRUE(lvtest::MatchesReference(look, "gallery"));
}

// The current item shows the focus by a dotted frame, plain on a selection.
TEST(Gallery, TheCurrentItemShowsTheFocus)
{
    EXPECT_TRUE(lvtest::MatchesReference(lvtest::CurrentItemFocusLooks(), "current-item-focus"));
}

// The item controls in their states, compared with their reference picture.
#include "ItemGallery.h"
#include "ItemsTestSupport.h"
#include "RKComboBox.h"
#include "RKPageControl.h"
#include "RKToolBar.h"

#include <QLineEdit>

TEST(ItemGalleryTest, ItemControlsInTheirStatesMatchTheirReference)
{
    itemtest::UseDefaultSkin();
    ItemGallery g;
    g.Show();
    ASSERT_TRUE(g.hotCombo->Hot());
    ASSERT_EQ(g.pages->HotTab(), 3);
    ASSERT_EQ(g.typedCombo->ComboWidget()->lineEdit()->selectedText(), " (8.5 GB)");
    EXPECT_TRUE(itemtest::MatchesReference(g.form.grab().toImage(), "gallery-items"));
}

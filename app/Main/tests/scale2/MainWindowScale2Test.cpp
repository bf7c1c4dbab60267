// The main window on a screen at scale 2: frame, page buttons, glyphs and
// controls drawn sharp from the skin's twice-size pictures.
#include "MainTestSupport.h"

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

using MainWindowScale2 = maintest::MainWindowTest;

TEST_F(MainWindowScale2, MatchesItsReferenceAtScaleTwo)
{
    form->Perform(WM_NCACTIVATE, TRUE, 0);
    const QImage look = form->grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(967 * 2, 696 * 2));
    EXPECT_TRUE(maintest::MatchesReference(look, "main-window-scale2"));
}

TEST_F(MainWindowScale2, TheImageOptionsMatchTheirReferenceAtScaleTwo)
{
    const QImage look = maintest::ImageOptionsLook(*form);
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(maintest::MatchesReference(look, "page-output-image-scale2"));
}

} // namespace

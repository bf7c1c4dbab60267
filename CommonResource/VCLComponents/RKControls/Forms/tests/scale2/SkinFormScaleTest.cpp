// A form of the Default skin on a screen at scale 2: frame, caption text and
// caption buttons are drawn from the skin's twice-size pictures, sharp.
#include "../FormTestSupport.h"

#include <cstdlib>

using namespace vcl;

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

} // namespace

TEST(SkinFormScale2, CaptionAndHotButtonMatchTheirReferenceAtScaleTwo)
{
    formtest::UseDefaultSkin();
    TSkinForm f;
    f.SetCaption(QStringLiteral("Reelpress Studio"));
    formtest::ShowAt(f, 100, 100, 320, 120);
    QTest::mouseMove(&f, f.CloseButton()->Bounds().center());
    ASSERT_TRUE(f.CloseButton()->Hot());
    f.Perform(WM_NCACTIVATE, TRUE, 0);
    const QImage look = f.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_EQ(look.size(), QSize(640, 240));
    EXPECT_TRUE(formtest::MatchesReference(look, "caption-active-scale2"));
}

TEST(SkinFormScale2, LongCaptionStopsBeforeTheButtonsAtScaleTwo)
{
    formtest::UseDefaultSkin();
    TSkinForm f;
    f.SetCaption(QStringLiteral("Converting Holiday in the Mountains, part two (the long way home)"));
    formtest::ShowAt(f, 100, 100, 320, 120);
    f.Perform(WM_NCACTIVATE, TRUE, 0);
    EXPECT_TRUE(formtest::MatchesReference(f.grab().toImage(), "caption-long-scale2"));
}

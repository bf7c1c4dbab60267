// The converting window on a screen at scale 2: frame, preview panel, check
// boxes, progress bar and buttons drawn sharp from the skin's twice-size
// pictures.
#include "../ConvertTestSupport.h"

#include <QTest>

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

TEST(ConverterScale2, MatchesItsReferenceAtScaleTwo)
{
    converttest::UseDefaultSkin();
    testsupport::TempDir dir;
    TBurnInfo info;
    info.TempPath = QString::fromStdString((dir.path() / "work").string()).toStdU16String() + u"/";
    TConverterForm form(nullptr, {}, 0, 1, info);
    form.Show();  // shown plainly, the window stays idle
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Perform(WM_NCACTIVATE, TRUE, 0);
    const QImage look = form.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(converttest::MatchesReference(look, "converting-window-scale2"));
}

} // namespace

// The skinned hint window on a screen at scale 2: drawn from the skin's
// @2x pictures with sharp text.
#include "../FormKitTestSupport.h"
#include "RKHintWindow.h"

#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace formkit;

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

TEST(SkinnedHintScale2, DrawsFromTheHintItemAtScale2)
{
    TRKSkinEngine engine;
    formkittest::LoadDefaultSkin(engine);
    TRKHintWindow w(nullptr, &engine);
    const QString text = QStringLiteral("Burn the disc");
    const RECT r = w.CalcHintRect(400, text);
    w.ActivateHint(vcl::Bounds(40, 40, r.right - r.left, r.bottom - r.top), text);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.devicePixelRatioF(), 2.0);
    QImage img(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::white);
    w.render(&img);
    EXPECT_TRUE(formkittest::MatchesReference(img, "hint-burn-the-disc@2x"));
}

} // namespace

// Controls on a screen at scale 2: the canvas and the bitmaps made for a
// control carry its device pixel ratio, so one logical pixel is two by two
// sharp device pixels.
#include "Controls.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>

using namespace vcl;

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

class TDot : public TCustomControl {
public:
    explicit TDot(TComponent* owner) : TCustomControl(owner) { SetColor(clWhite); }
    double canvasRatio = 0;

protected:
    void Paint() override
    {
        canvasRatio = Canvas().DevicePixelRatio();
        Canvas().Brush().SetColor(clBlack);
        Canvas().FillRect(RECT{10, 10, 11, 11});
        // A picture made for this control, with a one-pixel dot of its own.
        TBitmap picture(3, 3, devicePixelRatioF());
        picture.SetPixelFormat(pf24bit);
        picture.Canvas().Brush().SetColor(clWhite);
        picture.Canvas().FillRect(RECT{0, 0, 3, 3});
        picture.Canvas().SetPixel(1, 1, clRed);
        Canvas().Draw(20, 20, picture);
    }
};

TEST(ControlScale2, TheCanvasAndPicturesAreSharpAtScaleTwo)
{
    TDot dot(nullptr);
    dot.SetBounds(0, 0, 40, 30);
    dot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dot));
    ASSERT_EQ(dot.devicePixelRatioF(), 2.0);
    const QImage shot = dot.grab().toImage();
    ASSERT_EQ(shot.width(), 80);
    EXPECT_EQ(dot.canvasRatio, 2.0);
    for (int d : {20, 21})
        EXPECT_EQ(shot.pixelColor(d, d), QColor(0, 0, 0)) << d;
    for (int d : {19, 22})
        EXPECT_EQ(shot.pixelColor(d, d), QColor(255, 255, 255)) << d;
    // The picture's dot at logical (21, 21): device pixels 42 and 43.
    for (int d : {42, 43})
        EXPECT_EQ(shot.pixelColor(d, d), QColor(255, 0, 0)) << d;
    for (int d : {41, 44})
        EXPECT_EQ(shot.pixelColor(d, d), QColor(255, 255, 255)) << d;
}

} // namespace

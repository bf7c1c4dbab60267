// The properties dialog on a screen at scale 2: frame, labels, group boxes
// and button drawn sharp from the skin's twice-size pictures.
#include "../WindowsTestSupport.h"
#include "Properties.h"

#include <QTest>

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

using PropertiesScale2 = wintest::WindowTest;

TEST_F(PropertiesScale2, MatchesItsReferenceAtScaleTwo)
{
    QZVideoInfo video{};
    video.width = 720;
    video.height = 576;
    video.frame_rate = 25;
    video.total_frames = 1500;
    QZAudioInfo audio{};
    audio.sample_rate = 48000;
    audio.channels = 2;
    TPropertiesForm f(nullptr, audio, video, "/v/Beach day.mpg");
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QImage look = wintest::Look(f);
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(wintest::MatchesReference(look, "properties-scale2"));
}

} // namespace

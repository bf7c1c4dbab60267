/*
 * Checks what MakeDvdSettings makes of an EncodeParam: the video and audio rates it settles on,
 * the GOP length, the aspect and the sample rate. Both tests start from the same NTSC parameters
 * in Base, change the fields under test, and look at the settings only after the call has returned
 * an empty string.
 */
#include "DvdSettings.h"

#include <gtest/gtest.h>

using qzconv::DvdSettings;
using qzconv::MakeDvdSettings;

namespace {
EncodeParam Base()
{
    EncodeParam p{};
    p.VideoInfo.dwFourCC = kFourCC_MP2V;
    p.VideoInfo.nWidth = 720;
    p.VideoInfo.nHeight = 480;
    p.VideoInfo.dFrameRate = 30000.0 / 1001.0;
    p.VideoInfo.nBitrate = 5000000;
    p.VideoInfo.bIsVBR = 1;
    p.VideoInfo.nMaxBitrate = 6000000;
    p.VideoInfo.dwAspect = kAspect4x3;
    p.AudioInfo.dwFourCC = kFourCC_AC3;
    p.AudioInfo.nSampleRate = 48000;
    p.AudioInfo.nChannels = 2;
    p.AudioInfo.nBitrate = 320000;
    p.dwFourCC = kFourCC_mpg2;
    return p;
}
} // namespace

TEST(DvdSettings, BitRatesAreCappedSoThatTheMuxRateHolds)
{
    // Where the cap bites, the video peak and the sound add up to 9600000: 9152000 + 448000 in the
    // third row, 9216000 + 384000 in the fourth. The fifth row has a peak below the average, which
    // is raised to 4000000, and the last gives zeros, which are replaced by defaults.
    struct Case {
        int bitrate, maxBitrate, vbr, audioBitrate;
        DWORD audio;
        int wantBitrate, wantMax, wantAudio;
    } cases[] = {
        {5000000, 6000000, 1, 320000, kFourCC_AC3, 5000000, 6000000, 320000},
        {8000000, 9600000, 1, 448000, kFourCC_AC3, 8000000, 9152000, 448000},
        {12000000, 15000000, 1, 640000, kFourCC_AC3, 9152000, 9152000, 448000},
        {9500000, 0, 0, 384000, kFourCC_MP2, 9216000, 9216000, 384000},
        {4000000, 3000000, 1, 300000, kFourCC_MP2, 4000000, 4000000, 256000},
        {0, 0, 1, 0, kFourCC_AC3, 5000000, 5000000, 192000},
    };
    for (const Case& c : cases) {
        EncodeParam p = Base();
        p.VideoInfo.nBitrate = c.bitrate;
        p.VideoInfo.nMaxBitrate = c.maxBitrate;
        p.VideoInfo.bIsVBR = c.vbr;
        p.AudioInfo.nBitrate = c.audioBitrate;
        p.AudioInfo.dwFourCC = c.audio;
        DvdSettings s;
        ASSERT_EQ(MakeDvdSettings(p, s), "");
        EXPECT_EQ(s.bitrate, c.wantBitrate) << c.bitrate;
        EXPECT_EQ(s.maxBitrate, c.wantMax) << c.bitrate;
        EXPECT_EQ(s.audioBitrate, c.wantAudio) << c.audioBitrate;
        EXPECT_LE(s.maxBitrate + s.audioBitrate, qzconv::kStreamBudget);
    }
}

TEST(DvdSettings, NormDecidesGopAndAspectDecidesShape)
{
    EncodeParam p = Base();
    DvdSettings s;
    ASSERT_EQ(MakeDvdSettings(p, s), "");
    EXPECT_EQ(s.gop, 18);
    EXPECT_EQ(s.frameRate.num, 30000);
    EXPECT_EQ(s.frameRate.den, 1001);
    EXPECT_EQ(s.displayAspect.num, 4);
    // The same s is filled a second time, so the PAL values must replace those of the first call.
    p.VideoInfo.dFrameRate = 25.0;
    p.VideoInfo.nHeight = 576;
    p.VideoInfo.dwAspect = kAspect16x9;
    p.AudioInfo.nSampleRate = 44100;
    ASSERT_EQ(MakeDvdSettings(p, s), "");
    EXPECT_EQ(s.gop, 15);
    EXPECT_EQ(s.displayAspect.num, 16);
    EXPECT_EQ(s.sampleRate, 48000) << "a DVD carries 48 kHz sound only";
}

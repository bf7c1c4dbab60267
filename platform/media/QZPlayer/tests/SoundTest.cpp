// The player's sound on devices that do not take every format: the format
// chosen for a device, and a real 5.1 sound at 96 kHz brought to it.
#include "PlayerTestHooks.h"
#include "QZPlayer.h"
#include "QZ_DecMgr.h"
#include "SoundFeed.h"
#include "SoundOutput.h"

#include "TestClips.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if REEL_HAVE_QTMULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace qzplayer;

namespace {

// The expected formats below are built from this kind, which is also the one the first sound case
// asks for together with the clip's own rate and channel count.
constexpr SampleKind kInt16 = SampleKind::Int16;

// One second of 5.1 sound at 96 kHz: a 1 kHz tone at half scale on the
// front left channel, the other five silent (lossless, so exact).
std::filesystem::path SurroundClip()
{
    // The expressions are separated by bars, one for each channel of the layout, and front left
    // comes first in 5.1. A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, which
    // is where the 0.34 floor in the device format test comes from.
    auto args = testclips::Lavfi(
        "aevalsrc=exprs='0.5*sin(2*PI*1000*t)|0|0|0|0|0':channel_layout=5.1:s=96000:d=1");
    args.insert(args.end(), {"-c:a", "flac"});
    return testclips::Make("surround96k.mkv", args);
}

// What a feed gave: the samples of each channel as -1 to 1, and the times.
struct Heard {
    std::vector<std::vector<double>> channels;
    // A negative firstStart means no block has come yet, so a feed that gives nothing fails the
    // check for a start near zero.
    double firstStart = -1, end = 0;
    bool ordered = true;

    double Rms(size_t c) const
    {
        double sum = 0;
        for (double v : channels[c])
            sum += v * v;
        return channels[c].empty() ? 0 : std::sqrt(sum / channels[c].size());
    }
    // Sign changes of a channel per second of its samples at `rate`.
    double CrossingsPerSecond(size_t c, int rate) const
    {
        // Zero counts as positive here, so a channel of pure zeros has no crossings, while a sine
        // has two in each cycle.
        int n = 0;
        for (size_t i = 1; i < channels[c].size(); ++i)
            n += (channels[c][i - 1] < 0) != (channels[c][i] < 0);
        return channels[c].empty() ? 0 : n * double(rate) / channels[c].size();
    }
};

// Divides by the size of the most negative value, so the integer kinds land in -1 to just below 1.
// Unsigned bytes are centred on 128 first: 0 gives -1, 128 gives 0 and 255 gives about 0.992. The
// wider kinds are copied out with memcpy because p is a byte pointer with no promise of alignment.
double SampleAt(const uint8_t* p, SampleKind kind)
{
    switch (kind) {
    case SampleKind::UInt8: return (int(*p) - 128) / 128.0;
    case SampleKind::Int16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v / 32768.0;
    }
    case SampleKind::Int32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v / 2147483648.0;
    }
    case SampleKind::Float: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
    return 0;
}

// Drains a SoundFeed over a fresh decoder and sorts what comes out by channel. It uses EXPECT and
// an early return because a gtest ASSERT needs a function returning void; a failed open gives back
// no channels, which the case loop catches with its ASSERT on the channel count before it indexes
// them.
Heard Feed(const std::filesystem::path& clip, const SoundFormat& format, double end, int volume)
{
    Heard heard;
    AudioDecoder* decoder = QADCreate(testclips::Wide(clip).c_str(), 0, nullptr, nullptr);
    EXPECT_NE(decoder, nullptr);
    if (!decoder)
        return heard;
    {
        // The inner scope ends the feed before QADDestroy frees the decoder it reads from.
        SoundFeed feed(decoder, format);
        EXPECT_TRUE(feed.Ready());
        feed.Seek(0);
        heard.channels.resize(size_t(format.channels));
        const int sample = format.BytesPerSample();
        SoundFeed::Block block;
        while (feed.Next(block, end, volume)) {
            if (heard.firstStart < 0)
                heard.firstStart = block.start;
            // A block may not begin before the previous one ended, with a microsecond allowed for
            // rounding. Gaps pass this check and show up in the end time or the sample count
            // instead.
            heard.ordered &= block.start >= heard.end - 1e-6;
            heard.end = block.start + feed.Seconds(block.bytes);
            // Blocks must hold whole frames: the loop below restarts at channel 0 for each block,
            // so a split frame would shift the samples of the next block to the wrong channels.
            EXPECT_EQ(block.bytes % format.BytesPerFrame(), 0);
            // Samples are interleaved, so with two channels the indexes 0, 2, 4 go to the left and
            // 1, 3, 5 to the right.
            for (int i = 0; i < block.bytes / sample; ++i)
                heard.channels[size_t(i % format.channels)].push_back(
                    SampleAt(block.data + size_t(i) * sample, format.kind));
        }
    }
    QADDestroy(decoder);
    return heard;
}

} // namespace

TEST(PlayerSound, TheDeviceGetsTheSoundAsItIsOrAFormatItTakes)
{
    auto only = [](std::vector<SoundFormat> formats) {
        // The list is captured by value because the returned test is stored in the case table and
        // outlives the argument.
        return [formats](const SoundFormat& f) {
            return std::find(formats.begin(), formats.end(), f) != formats.end();
        };
    };
    const SoundFormat stereo48{48000, 2, kInt16};
    // The device field only labels failures. The formats field pairs the format the device prefers
    // with a test of what it takes, and rate and channels describe the sound. The cases cover the
    // sound kept as it is, just the channels reduced, and a fall back to the preferred format.
    struct Case {
        const char* device;
        DeviceFormats formats;
        int rate, channels;
        SoundFormat chosen;
    } cases[] = {
        {"takes anything", {stereo48, [](const SoundFormat&) { return true; }}, 96000, 6, {96000, 6, kInt16}},
        {"stereo 48 kHz 16-bit only", {stereo48, only({stereo48})}, 96000, 6, stereo48},
        {"stereo 48 kHz 16-bit only, a mono 22 kHz sound", {stereo48, only({stereo48})}, 22050, 1, stereo48},
        {"any rate, two channels at most",
         {stereo48, [](const SoundFormat& f) { return f.channels <= 2 && f.kind == kInt16; }}, 96000, 6,
         {96000, 2, kInt16}},
        {"six channels at 48 kHz",
         {{48000, 6, kInt16}, [](const SoundFormat& f) { return f.sampleRate == 48000 && f.kind == kInt16; }},
         96000, 6, {48000, 6, kInt16}},
        {"floats at 44.1 kHz only", {{44100, 2, SampleKind::Float}, only({{44100, 2, SampleKind::Float}})},
         96000, 6, {44100, 2, SampleKind::Float}},
        {"names no format and takes none", {{}, only({})}, 48000, 2, {}},
        {"names no format but takes the sound", {{}, only({stereo48})}, 48000, 2, stereo48},
    };
    for (const Case& c : cases) {
        const SoundFormat got = ChooseSoundFormat(c.rate, c.channels, c.formats);
        EXPECT_EQ(got.sampleRate, c.chosen.sampleRate) << c.device;
        EXPECT_EQ(got.channels, c.chosen.channels) << c.device;
        EXPECT_EQ(int(got.kind), int(c.chosen.kind)) << c.device;
        // When nothing fits, the expected result is an empty format, which has to be invalid: a
        // valid one would be put to a device that takes none and fail here.
        if (got.Valid()) {
            EXPECT_TRUE(c.formats.takes(got)) << c.device;
        }
    }
}

TEST(PlayerSound, A51SoundAt96kHzReachesTheDeviceInItsFormat)
{
    ASSERT_EQ(DecInitialize(), 1);
    const auto clip = SurroundClip();
    ASSERT_FALSE(clip.empty());
    {
        // Confirms first that the decoder itself reports 96 kHz and six channels, so the changes
        // measured below come from the feed and not from the clip.
        AudioDecoder* decoder = QADCreate(testclips::Wide(clip).c_str(), 0, nullptr, nullptr);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->GetAudioInfo()->sample_rate, 96000);
        EXPECT_EQ(decoder->GetAudioInfo()->channels, 6);
        QADDestroy(decoder);
    }
    struct Case {
        const char* what;
        SoundFormat format;
        // An end of 0 sets no limit, so those cases expect the full second; 0.5 cuts the sound
        // there.
        double end;
        double seconds;
    } cases[] = {
        {"as it is", {96000, 6, kInt16}, 0, 1.0},
        {"stereo 48 kHz", {48000, 2, kInt16}, 0, 1.0},
        {"stereo 48 kHz floats", {48000, 2, SampleKind::Float}, 0, 1.0},
        {"stereo 44.1 kHz 32-bit, to half a second", {44100, 2, SampleKind::Int32}, 0.5, 0.5},
        {"mono 22.05 kHz 8-bit", {22050, 1, SampleKind::UInt8}, 0, 1.0},
    };
    for (const Case& c : cases) {
        const Heard h = Feed(clip, c.format, c.end, 100);
        ASSERT_EQ(h.channels.size(), size_t(c.format.channels)) << c.what;
        EXPECT_NEAR(h.firstStart, 0.0, 1e-3) << c.what;
        EXPECT_TRUE(h.ordered) << c.what;
        EXPECT_NEAR(h.end, c.seconds, 0.01) << c.what;
        // The count may be off by a hundredth of a second of samples: 441 around the 22050
        // expected for half a second at 44.1 kHz.
        EXPECT_NEAR(double(h.channels[0].size()), c.seconds * c.format.sampleRate, 0.01 * c.format.sampleRate)
            << c.what;
        // The tone keeps its pitch at the new rate: 2000 sign changes a second.
        EXPECT_NEAR(h.CrossingsPerSecond(0, c.format.sampleRate), 2000, 20) << c.what;
        // Six channels must keep the tone's level of about 0.354. Mixing down to fewer may lower
        // it, so those cases just have to be clearly louder than the 0.01 allowed on the silent
        // channels.
        EXPECT_GT(h.Rms(0), c.format.channels == 6 ? 0.34 : 0.05) << c.what;
        // The front left channel stays on the left.
        for (size_t ch = 1; ch < h.channels.size(); ++ch)
            EXPECT_LT(h.Rms(ch), 0.01) << c.what << ", channel " << ch;
    }
    // The volume scales what the device gets.
    const Heard full = Feed(clip, {48000, 2, SampleKind::Float}, 0, 100);
    const Heard half = Feed(clip, {48000, 2, SampleKind::Float}, 0, 50);
    // Comparing the two levels cancels whatever the mix to stereo did to the tone, leaving the
    // volume: 50 of 100 is a ratio of 0.5.
    EXPECT_NEAR(half.Rms(0) / full.Rms(0), 0.5, 0.01);
}

TEST(PlayerSound, A51SoundAt96kHzPlaysOnTheSoundDeviceWhereOneExists)
{
    ASSERT_EQ(DecInitialize(), 1);
    const auto clip = SurroundClip();
    ASSERT_FALSE(clip.empty());
    AudioDecoder* audio = QADCreate(testclips::Wide(clip).c_str(), 0, nullptr, nullptr);
    ASSERT_NE(audio, nullptr);
    HVPPLAYER player = VPCreate();
    VPSetSource(player, nullptr, audio);
    VPSetPlayTime(player, 0.0, 0.5);
    VPPlay(player);
    // The played time has to advance on machines without a sound device too, since the skip comes
    // later. Waiting for 0.45 of the 0.5 seconds leaves a margin before the end.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return VPGetPlayedTime(player) >= 0.45; }, std::chrono::seconds(5)));
    VPPlayStats stats{};
    // The figures are read while the player exists, and the player goes before the decoder it was
    // given.
    VPTestStats(player, &stats);
    VPDestroy(player);
    QADDestroy(audio);
#if REEL_HAVE_QTMULTIMEDIA
    const bool device = !QMediaDevices::defaultAudioOutput().isNull();
#else
    // Built without Qt Multimedia, the test cannot look for a device, so it skips the last check
    // after the playing part has run.
    const bool device = false;
#endif
    if (!device)
        GTEST_SKIP() << "this machine has no sound device";
    EXPECT_EQ(stats.soundDevice, 1) << "the device refused every format offered";
}

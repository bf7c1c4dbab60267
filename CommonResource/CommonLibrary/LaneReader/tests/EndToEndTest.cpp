// A title from three real clips of different kinds, through the track
// sources into the conversion engine, checked on the MPEG-2 program stream it
// becomes.
#include "QZ_Converter.h"
#include "QZ_DecMgr.h"
#include "TimelineFixture.h"

#include "TestSupport.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

using namespace lanetest;

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;

// Mean of Y, U, V over a 16 x 16 block whose top-left corner is (x, y).
std::array<double, 3> BlockMean(const MediaFrame* f, int x, int y)
{
    std::array<double, 3> sum{0, 0, 0};
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            sum[0] += f->video.y[size_t(y + r) * f->video.strideY + x + c];
            sum[1] += f->video.u[size_t((y + r) / 2) * f->video.strideU + (x + c) / 2];
            sum[2] += f->video.v[size_t((y + r) / 2) * f->video.strideV + (x + c) / 2];
        }
    for (double& s : sum)
        s /= 256;
    return sum;
}

int CountBright(const MediaFrame* f, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += f->video.y[size_t(y) * f->video.strideY + x] > 200;
    return n;
}

int32_t Int32(int v)
{
    return int32_t(v);
}

} // namespace

TEST(EndToEnd, ThreeClipsWithEffectsAndAFadeBecomeADvdTitle)
{
    // The sources: HD H.264 with AAC, SD MPEG-4 with MP3, interlaced PAL
    // MPEG-2 with MPEG audio and a subtitle track.
    auto hd = testclips::Make(
        "e2e_hd.mp4", testclips::Lavfi("color=c=0xD08030:s=1280x720:r=30:d=2") +
                          testclips::Lavfi("sine=f=440:r=44100:d=2") +
                          std::vector<std::string>{"-c:v", "libx264", "-pix_fmt", "yuv420p",
                                                   "-preset", "veryfast", "-c:a", "aac", "-ac", "2"});
    auto sd = testclips::Make(
        "e2e_sd.mp4", testclips::Lavfi("color=c=0x3050C0:s=640x480:r=25:d=2") +
                          testclips::Lavfi("sine=f=660:r=44100:d=2") +
                          std::vector<std::string>{"-c:v", "mpeg4", "-q:v", "3", "-c:a",
                                                   "libmp3lame", "-ac", "2"});
    auto srt = testclips::Folder() / "e2e.srt";
    std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:01,500\nHello DVD\n\n";
    auto pal = testclips::Make(
        "e2e_pal.mkv", testclips::Lavfi("color=c=0x208020:s=720x576:r=25:d=2") +
                           testclips::Lavfi("sine=f=330:r=48000:d=2") +
                           std::vector<std::string>{"-i", srt.string(), "-map", "0", "-map", "1",
                                                    "-map", "2", "-c:v", "mpeg2video", "-flags",
                                                    "+ilme+ildct", "-top", "1", "-b:v", "4M",
                                                    "-c:a", "mp2", "-c:s", "srt"});
    ASSERT_FALSE(hd.empty() || sd.empty() || pal.empty());

    Timeline tl;
    TimelineClip* c1 = tl.Add(hd, 1.2, 0.5);
    TimelineClip* c2 = tl.Add(sd, 1.4, 0.3);
    TimelineClip* c3 = tl.Add(pal, 1.5, 0.2);
    TCSetClipVideoWidth(c1, 1280);
    TCSetClipVideoHeight(c1, 720);
    TCSetClipVideoWidth(c2, 640);
    TCSetClipVideoHeight(c2, 480);
    TCSetClipVideoWidth(c3, 720);
    TCSetClipVideoHeight(c3, 576);
    tl.Fade(c1, 0.6);
    const double length = TDGetLength(tl.doc());
    ASSERT_DOUBLE_EQ(length, 3.5);

    // Brightness and a text watermark (top left quarter) on the second clip.
    TCSetBrightness(c2, 30);
    auto wm = std::make_unique<std::array<uint8_t, kWatermarkDataSize>>();
    wm->fill(0);
    (*wm)[0] = 1;
    int32_t place[4] = {0, 0, 320, 120};
    std::memcpy(wm->data() + 4, place, 16);
    (*wm)[20] = 1;
    std::u16string words = u"REEL";
    std::memcpy(wm->data() + 2076, words.data(), words.size() * 2);
    int32_t white = Int32(RGB(255, 255, 255)), points = 40;
    std::memcpy(wm->data() + 4380, &white, 4);
    std::memcpy(wm->data() + 4384, &points, 4);
    TCSetWaterMarkData(c2, wm->data());

    // The subtitle track of the third clip, in its own look.
    MediaFileInfo* info = DecGetFileInfo(testclips::Wide(pal).c_str(), 0);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->titles[0].subtitleCount, 1);
    std::array<uint8_t, kSubPicRecordSize> sub{};
    int32_t on = -1, track = info->titles[0].subtitles[0].trackId, useDefault = -1;
    DecFreeFileInfo(info);
    std::memcpy(sub.data(), &on, 4);
    std::memcpy(sub.data() + 4, &track, 4);
    std::memcpy(sub.data() + 8, &useDefault, 4);
    TCSetClipSubPicRec(c3, sub.data());

    // Encode.
    testsupport::TempDir dir;
    auto out = dir / "Slide0.mpg";
    ASSERT_EQ(EncodeDvdTitle(tl.doc(), false, out), kConvertFinished);

    // A DVD program stream as long as the timeline, to within one frame.
    auto probe = ProbeFile(out);
    EXPECT_EQ(probe["format_format_name"], "mpeg");
    auto stream = [&](const std::string& type) {
        for (int i = 0; i < 8; ++i)
            if (probe["streams_stream_" + std::to_string(i) + "_codec_type"] == type)
                return "streams_stream_" + std::to_string(i) + "_";
        return std::string("missing_");
    };
    const std::string v = stream("video"), a = stream("audio");
    EXPECT_EQ(probe[v + "codec_name"], "mpeg2video");
    EXPECT_EQ(probe[v + "width"], "720");
    EXPECT_EQ(probe[v + "height"], "480");
    EXPECT_EQ(probe[v + "display_aspect_ratio"], "4:3");
    EXPECT_EQ(probe[a + "codec_name"], "ac3");
    const int frames = std::atoi(probe[v + "nb_read_frames"].c_str());
    EXPECT_NEAR(frames, std::lround(length * kNtscRate), 1);

    // Sound over the whole length.
    AudioDecoder* back = QADCreate(testclips::Wide(out).c_str(), 0, nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    std::vector<double> energy(int(length * 10) + 2, 0.0);
    std::vector<int> counts(energy.size(), 0);
    double heard = 0;
    const int rate = back->GetAudioInfo()->sample_rate, channels = back->GetAudioInfo()->channels;
    while (const MediaFrame* chunk = back->GetChunk()) {
        const auto* s = reinterpret_cast<const int16_t*>(chunk->audio.samples);
        const int n = chunk->audio.length / (2 * channels);
        for (int i = 0; i < n; ++i) {
            size_t w = size_t((heard + double(i) / rate) * 10);
            if (w < energy.size()) {
                energy[w] += double(s[i * channels]) * s[i * channels];
                ++counts[w];
            }
        }
        heard += double(n) / rate;
    }
    QADDestroy(back);
    EXPECT_NEAR(heard, length, 0.05);
    for (size_t w = 0; w + 1 < size_t(length * 10); ++w)
        EXPECT_GT(std::sqrt(energy[w] / std::max(counts[w], 1)), 500.0) << "silent at " << w / 10.0 << " s";

    // Pictures: the two clips on each side of the fade, and its middle.
    VideoDecoder* pictures = QVDCreate(testclips::Wide(out).c_str(), 0, nullptr, nullptr);
    ASSERT_NE(pictures, nullptr);
    auto frame = [&](int k) {
        pictures->SeekFrame(k, 1);
        return pictures->GetFrame();
    };
    const int beforeFade = 12;                            // 0.40 s: the first clip alone
    const int afterFade = 40;                             // 1.33 s: the second clip alone
    const int middle = 27;                                // 0.90 s: in the fade [0.6, 1.2)
    const std::array<double, 3> ya = BlockMean(frame(beforeFade), 520, 340);
    const std::array<double, 3> yb = BlockMean(frame(afterFade), 520, 340);
    const std::array<double, 3> ym = BlockMean(frame(middle), 520, 340);
    const double p = double(float(middle / kNtscRate - 0.6 + 1 / kNtscRate)) / double(float(0.6));
    for (int c = 0; c < 3; ++c) {
        const double blend = (1 - p) * ya[c] + p * yb[c];
        EXPECT_NEAR(ym[c], blend, 4.0) << "plane " << c << ": a " << ya[c] << " b " << yb[c];
    }
    EXPECT_GT(std::abs(ya[0] - yb[0]), 20.0);
    EXPECT_GT(std::abs(ym[0] - ya[0]), 8.0);
    EXPECT_GT(std::abs(ym[0] - yb[0]), 8.0);

    // The brightness change lifts the second clip over its plain level
    // (Y 87 for its colour).
    EXPECT_NEAR(yb[0], 87 + 30, 6);
    // The watermark shows on the second clip only; the subtitle on the third.
    EXPECT_GT(CountBright(frame(afterFade), 0, 0, 360, 120), 200);
    EXPECT_EQ(CountBright(frame(beforeFade), 0, 0, 360, 120), 0);
    const int subtitleFrame = int(2.6 * kNtscRate);
    EXPECT_GT(CountBright(frame(subtitleFrame), 0, 380, 720, 480), 200);
    EXPECT_EQ(CountBright(frame(subtitleFrame), 0, 0, 720, 300), 0);
    EXPECT_EQ(CountBright(frame(afterFade), 0, 380, 720, 480), 0);
    QVDDestroy(pictures);
}

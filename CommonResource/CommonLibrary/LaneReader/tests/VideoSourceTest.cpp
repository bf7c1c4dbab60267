// The video source over documents of real clips.
#include "ClipLookup.h"
#include "Pictures.h"
#include "QZ_DecMgr.h"
#include "QZ_ImageProc.h"
#include "QZ_Text.h"
#include "EncodeParam.h"
#include "TimelineFixture.h"

#include "TestSupport.h"

#include <QImage>

#include <array>
#include <cstring>
#include <memory>

using namespace lanetest;

namespace {

// The tests build small timelines, open them with MTDVideoCreate and compare the luma of single
// pictures with values worked out by hand. Flat level clips show by their luma which clip or mix
// is on screen, and numbered clips show which source picture it is. Settings are made on the
// timeline's clips, and pictures are fetched by a seek or step followed by GetFrame. This global
// registers the environment before the tests run, and googletest then owns it.
[[maybe_unused]] auto* const kFadeworks =
    ::testing::AddGlobalTestEnvironment(new FadeworksEnvironment);

// Ties the decoder's life to a scope. Declare it after its Timeline, so that it is destroyed first
// and never outlives the document it was made from. Creation can yield null, so `v` needs checking
// before At is used.
struct Source {
    VideoDecoder* v;
    Source(TimelineDocument* doc, int w, int h, double fps, int flag = 1)
        : v(MTDVideoCreate(doc, w, h, fps, flag))
    {
    }
    ~Source() { MTDVideoDestroy(v); }
    const MediaFrame* At(int frame)
    {
        v->SeekFrame(frame, 1);
        return v->GetFrame();
    }
};

// Fifty pictures whose luma carries their number; FFV1 is lossless, so the number survives coding
// exactly.
std::filesystem::path Numbered25()
{
    return testclips::Numbered("lane_num25.mkv", 64, 48, "25", 2.0, {"-c:v", "ffv1"});
}

} // namespace

TEST(VideoSource, CreateAndDestroyRules)
{
    EXPECT_EQ(MTDVideoCreate(nullptr, 720, 480, 25, 1), nullptr);
    EXPECT_EQ(MTDAudioCreate(nullptr, 48000, 2), nullptr);
    Timeline tl;
    // A zero width and a zero rate must each be refused with null.
    EXPECT_EQ(MTDVideoCreate(tl.doc(), 0, 480, 25, 1), nullptr);
    EXPECT_EQ(MTDVideoCreate(tl.doc(), 720, 480, 0, 1), nullptr);
    MTDVideoDestroy(nullptr);
    // Either routine frees either kind made here, and file decoders of the
    // kind it names.
    MTDAudioDestroy(MTDVideoCreate(tl.doc(), 64, 48, 25, 0));
    // The two kinds are crossed on purpose here and in the call before.
    MTDVideoDestroy(MTDAudioCreate(tl.doc(), 48000, 2));
    auto clip = LevelClip(30, 0.1);
    VideoDecoder* file = QVDCreate(testclips::Wide(clip).c_str(), 0, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    MTDVideoDestroy(file);
    MTDAudioDestroy(QADCreate(testclips::Wide(clip).c_str(), 0, nullptr, nullptr));
}

TEST(VideoSource, TitleAspectReachesEveryClip)
{
    // Two 16:9 clips (the second opened only when reached) in a 72 x 48
    // picture of square pixels, then shown at 4:3, then at 16:9.
    auto wide = testclips::Make("lane_wide.mkv",
                                testclips::Lavfi("color=c=0xE0E0E0:s=128x72:r=25:d=1") +
                                    std::vector<std::string>{"-c:v", "ffv1"});
    ASSERT_FALSE(wide.empty());
    Timeline tl;
    tl.Add(wide, 1.0);
    tl.Add(wide, 1.0);
    // 72 x 48 is 3:2 in square pixels, so each of the three aspects leaves a different number of
    // bar rows.
    Source src(tl.doc(), 72, 48, 25);
    ASSERT_NE(src.v, nullptr);
    // Counts dark rows down the middle column; the clip's luma is far above 60, so only bars are
    // counted.
    auto barRows = [](const MediaFrame* f) {
        int n = 0;
        for (int y = 0; y < f->video.height; ++y)
            n += LumaAt(f, 36, y) < 60;
        return n;
    };
    // 16:9 across 72 columns is 40.5 rows high, which leaves 7.5 of the 48 rows black.
    EXPECT_NEAR(barRows(src.At(5)), 8, 1) << "square pixels: 16:9 in 3:2";
    ASSERT_EQ(MTDVideoSetAspect(src.v, kAspect4x3), 1);
    // The picture takes 48 * (4/3) / (16/9) = 36 rows, leaving 12. Frame 5 lies in the first clip,
    // already open when the aspect changed; frame 30 (1.2 s) lies in the second.
    EXPECT_NEAR(barRows(src.At(5)), 12, 2) << "the open clip: 16:9 in 4:3 leaves a quarter";
    EXPECT_NEAR(barRows(src.At(30)), 12, 2) << "the clip opened later";
    ASSERT_EQ(MTDVideoSetAspect(src.v, kAspect16x9), 1);
    // Both clips have been opened by now, so this checks that a later change reaches each of them.
    EXPECT_LE(barRows(src.At(30)), 2);
    EXPECT_LE(barRows(src.At(5)), 2);

    // Codes other than 1, 2, 3 and other objects are refused.
    EXPECT_EQ(MTDVideoSetAspect(src.v, 0), 0);
    EXPECT_EQ(MTDVideoSetAspect(src.v, 4), 0);
    EXPECT_EQ(MTDVideoSetAspect(nullptr, kAspect4x3), 0);
    // A plain file decoder is a VideoDecoder too, but not a timeline source, so it must be
    // refused.
    VideoDecoder* file = QVDCreate(testclips::Wide(wide).c_str(), 0, nullptr, nullptr);
    EXPECT_EQ(MTDVideoSetAspect(file, kAspect4x3), 0);
    QVDDestroy(file);
    EXPECT_EQ(MTDVideoSetAspect(src.v, kAspectSquare), 1);
}

TEST(VideoSource, LengthInFramesAndClipLookupSlack)
{
    Timeline tl;
    TimelineClip* clip = tl.Add("/nonexistent/ten-seconds.mkv", 10.0);
    Source src(tl.doc(), 64, 48, 29.97002997);
    ASSERT_NE(src.v, nullptr);
    // 10 s * 29.97 is 299.7, so the count is not cut down to 299. The length comes from the
    // timeline, as the file does not exist.
    EXPECT_EQ(src.v->GetVideoInfo()->total_frames, 300);
    EXPECT_EQ(src.v->GetVideoInfo()->width, 64);
    EXPECT_EQ(src.v->GetVideoInfo()->fourcc, 0u);
    // A file that does not open gives no pictures: black.
    const MediaFrame* f = src.At(3);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LumaAt(f, 10, 10), 0);
    EXPECT_EQ(f->video.u[0], 128);

    TCSetBeginTime(clip, 2.0, 3.0);
    // The clip now covers 2 s to 5 s. Half a millisecond early already finds it, and half a
    // millisecond before its end no longer does, so both ends shift alike and adjoining clips do
    // not overlap. Two milliseconds early is too much.
    EXPECT_EQ(lanereader::FindClipAt(tl.main(), 1.9995).clip, clip);
    EXPECT_EQ(lanereader::FindClipAt(tl.main(), 4.9995).clip, nullptr);
    EXPECT_EQ(lanereader::FindClipAt(tl.main(), 1.998).clip, nullptr);
}

TEST(VideoSource, TrimmedClipsPlayInOrderAndStepsOfManyFrames)
{
    Timeline tl;
    auto file = Numbered25();
    tl.Add(file, 0.4, 0.2);  // source frames 5..14
    tl.Add(file, 0.4, 1.0);  // source frames 25..34 (luma counts modulo 28)
    Source src(tl.doc(), 64, 48, 25);
    ASSERT_NE(src.v, nullptr);
    EXPECT_EQ(src.v->GetVideoInfo()->total_frames, 20);
    src.v->SeekFrame(0, 1);
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) {
        const MediaFrame* f = src.v->GetFrame();
        ASSERT_NE(f, nullptr);
        // Timestamps are in 100 ns units and count from the start of the timeline, not of the
        // file: frame 1 is 400000 in spite of the trim.
        EXPECT_EQ(f->timestamp, int64_t(i / 25.0 * 1e7));
        seen.push_back(testclips::FrameOfLuma(LumaAt(f, 32, 24)));
        src.v->Step(1);
    }
    std::vector<int> want;
    for (int n = 5; n < 15; ++n)
        want.push_back(n);
    // The luma code repeats after 28 pictures, so 28 to 34 read as 0 to 6.
    for (int n = 25; n < 35; ++n)
        want.push_back(n % 28);
    EXPECT_EQ(seen, want);
    // A step of several frames advances exactly that far.
    src.v->SeekFrame(1, 1);
    // Step answers the new frame number. From 1 it reaches 6, and with the trim of five pictures
    // that is source picture 11.
    EXPECT_EQ(src.v->Step(5), 6);
    EXPECT_EQ(testclips::FrameOfLuma(LumaAt(src.v->GetFrame(), 32, 24)), 11);
    EXPECT_EQ(src.v->Step(3), 9);
    EXPECT_EQ(testclips::FrameOfLuma(LumaAt(src.v->GetFrame(), 32, 24)), 14);
    // Past the last clip: 0, and black pictures.
    EXPECT_EQ(src.v->Step(15), 0);
    EXPECT_EQ(LumaAt(src.v->GetFrame(), 32, 24), 0);
}

TEST(VideoSource, AGapIsBlackAndSeekingIntoItAnswersTheFrame)
{
    Timeline tl;
    TimelineClip* a = tl.Add(LevelClip(100, 0.1), 1.0);
    TimelineClip* b = tl.Add(LevelClip(180, 0.1), 1.0);
    (void)a;
    TCSetBeginTime(b, 1.5, 1.0);
    Source src(tl.doc(), 64, 48, 25);
    // SeekFrame answers the frame asked for even where no clip lies, while Seek by time answers -1
    // there.
    EXPECT_EQ(src.v->SeekFrame(30, 1), 30);  // 1.2 s: no clip there
    EXPECT_EQ(src.v->Seek(1.2, 1), -1.0);
    EXPECT_EQ(LumaAt(src.v->GetFrame(), 5, 5), 0);
    EXPECT_EQ(src.v->GetFrameNo(), 30);
    EXPECT_EQ(src.v->SeekFrame(40, 1), 40);
    EXPECT_EQ(LumaAt(src.v->GetFrame(), 5, 5), 180);
    // Goes back across the gap into the first clip.
    EXPECT_EQ(LumaAt(src.At(10), 5, 5), 100);
}

TEST(VideoSource, FadeRenderedAtTheTransitionsPosition)
{
    Timeline tl;
    TimelineClip* a = tl.Add(LevelClip(50, 0.1, 5.0), 3.0);
    TimelineClip* b = tl.Add(LevelClip(200, 0.1, 5.0), 3.0);
    TimelineClip* fade = tl.Fade(a, 1.0);
    // Clip a on [2, 5) with its fade on [4, 5) and b from 4 on.
    TCSetBeginTime(a, 2.0, 3.0);
    TCSetBeginTime(b, 4.0, 3.0);
    ASSERT_DOUBLE_EQ(TCGetBeginTime(fade), 4.0);
    Source src(tl.doc(), 64, 48, 25);
    // Frame 112 (4.48 s) lies 4.48 - 4.0 + 1/25 = 0.52 s into the 1 s fade,
    // passed in single precision: b weighs (0.52 * 256 + 0.5).
    const MediaFrame* f = src.At(112);
    const double position = double(float(112 / 25.0 - 4.0 + 1 / 25.0));
    EXPECT_NEAR(position, 0.52, 1e-6);
    // The weight is 0.52 * 256 + 0.5, cut to 133, so the luma is (50 * 123 + 200 * 133 + 128) >> 8
    // = 128.
    const int w = int(position * 256 + 0.5);
    EXPECT_EQ(LumaAt(f, 10, 10), (50 * (256 - w) + 200 * w + 128) >> 8);
    EXPECT_EQ(LumaAt(src.At(int(3.9 * 25)), 10, 10), 50);
    EXPECT_EQ(LumaAt(src.At(5 * 25), 10, 10), 200);
    // Stepping through the fade rises steadily from a to b.
    src.v->SeekFrame(99, 1);
    int last = 0;
    for (int i = 0; i < 27; ++i) {
        int y = LumaAt(src.v->GetFrame(), 10, 10);
        EXPECT_GE(y, last) << "frame " << 99 + i;
        last = y;
        src.v->Step(1);
    }
    EXPECT_EQ(last, 200);
    // An identifier nobody offers shows the from picture.
    TRSetTransID(fade, u"NoSuchTransition");
    EXPECT_EQ(LumaAt(src.At(int(4.5 * 25)), 10, 10), 50);
}

TEST(VideoSource, OnlyTheFirstFiveOverlayTracksAreLaidOver)
{
    Timeline tl;
    tl.Add(LevelClip(20, 0.1), 2.0);
    // The overlays have luma 40, 60, 80, 100, 120 and 140. The expected 120 shows that later
    // tracks lie on top and that the sixth is left out.
    for (int i = 0; i < 6; ++i) {
        TimelineTrack* overlay = TDAddTrack(tl.doc(), kTrackOverlay);
        tl.Add(LevelClip(40 + 20 * i, 0.1), 1.0, 0, overlay);
    }
    Source src(tl.doc(), 64, 48, 25);
    // Overlays without alpha cover the picture: the fifth one shows.
    EXPECT_EQ(LumaAt(src.At(5), 30, 30), 40 + 20 * 4);
    // Where the overlays end, the main track shows again.
    EXPECT_EQ(LumaAt(src.At(30), 30, 30), 20);
}

TEST(VideoSource, OverlayBlendByAlpha)
{
    lanereader::OwnedPicture mix, over;
    mix.Make(4, 2);
    over.Make(4, 2);
    std::memset(mix.frame().video.y, 100, 8);
    std::memset(over.frame().video.y, 200, 8);
    std::vector<uint8_t> alpha = {128, 0, 255, 128, 128, 0, 255, 128};
    lanereader::BlendOverlay(mix.frame(), over.frame());
    EXPECT_EQ(mix.frame().video.y[0], 200);  // no alpha plane: covered
    // The first blend wrote into `mix` itself, so it is reset before the second.
    std::memset(mix.frame().video.y, 100, 8);
    over.frame().video.alpha = alpha.data();
    lanereader::BlendOverlay(mix.frame(), over.frame());
    // Alpha 128 gives 149, just under the midpoint of 100 and 200; 0 keeps the picture below and
    // 255 replaces it fully.
    EXPECT_EQ(mix.frame().video.y[0], 149);
    EXPECT_EQ(mix.frame().video.y[1], 100);
    EXPECT_EQ(mix.frame().video.y[2], 200);
}

TEST(VideoSource, WatermarkPictureAndTextPlacedBySourcePixels)
{
    testsupport::TempDir dir;
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    auto png = dir / "wm.png";
    ASSERT_TRUE(red.save(QString::fromStdString(png.string())));

    // Builds a raw record: the on switch at byte 0, the box as four 32-bit integers from byte 4,
    // the kind at 20 (0 picture, 1 text) and the transparency in percent at 24. The zero fill also
    // ends the UTF-16 strings that are copied in later without a terminator.
    auto record = [](int kind, int x, int y, int w, int h, int transparency) {
        auto rec = std::make_unique<std::array<uint8_t, kWatermarkDataSize>>();
        rec->fill(0);
        (*rec)[0] = 1;
        int32_t v[4] = {x, y, w, h};
        std::memcpy(rec->data() + 4, v, 16);
        (*rec)[20] = uint8_t(kind);
        std::memcpy(rec->data() + 24, &transparency, 4);
        return rec;
    };
    Timeline tl;
    // Source 64x48 shown at 128x96: the lower right quarter of the source.
    TimelineClip* clip = tl.Add(LevelClip(100, 0.1), 2.0);
    // The box is given in these source pixels, and the output is twice as large: (32, 24) sized 32
    // x 24 covers columns 64 to 127 and rows 48 to 95. The first point checked lies inside it, the
    // second outside.
    TCSetClipVideoWidth(clip, 64);
    TCSetClipVideoHeight(clip, 48);
    auto pic = record(0, 32, 24, 32, 24, 0);
    std::u16string path = testclips::Wide(png);
    std::memcpy(pic->data() + 28, path.data(), path.size() * 2);
    TCSetWaterMarkData(clip, pic->data());
    {
        Source src(tl.doc(), 128, 96, 25);
        const MediaFrame* f = src.At(0);
        EXPECT_NEAR(LumaAt(f, 100, 80), 81, 1);  // red
        EXPECT_EQ(LumaAt(f, 40, 30), 100);
    }
    // Text, half transparent, over the top half.
    auto text = record(1, 0, 0, 64, 24, 50);
    std::u16string words = u"WWWW";
    std::memcpy(text->data() + 2076, words.data(), words.size() * 2);
    int32_t white = RGB(255, 255, 255), points = 30;
    std::memcpy(text->data() + 4380, &white, 4);
    std::memcpy(text->data() + 4384, &points, 4);
    TCSetWaterMarkData(clip, text->data());
    {
        Source src(tl.doc(), 128, 96, 25);
        const MediaFrame* f = src.At(0);
        int lifted = 0, below = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                int v = LumaAt(f, x, y);
                if (y < 48 && v > 140 && v < 200)
                    ++lifted;  // white at 50 %: about (235 + 100) / 2
                if (y >= 50 && v != 100)
                    ++below;
            }
        // Glyph shapes depend on the font in use, so only a minimum of lifted pixels is asked for,
        // and the rows below the box must stay untouched.
        EXPECT_GT(lifted, 100);
        EXPECT_EQ(below, 0);
    }
    // A record switched off shows nothing.
    (*text)[0] = 0;
    TCSetWaterMarkData(clip, text->data());
    Source off(tl.doc(), 128, 96, 25);
    EXPECT_EQ(LumaAt(off.At(0), 20, 20), 100);
}

TEST(VideoSource, ClipSettingsReachTheProcessor)
{
    Timeline tl;
    TimelineClip* clip = tl.Add(LevelClip(100, 0.1), 2.0);
    TCSetBrightness(clip, 40);
    TCSetFilterFlag(clip, 4);  // negative
    Source src(tl.doc(), 64, 48, 25);
    // Brightness comes first, 100 + 40 = 140, and the negative then gives 251 - 140 = 111. The
    // other order would give 251 - 100 + 40 = 191.
    EXPECT_EQ(LumaAt(src.At(0), 10, 10), 235 + 16 - 140);
}

/*
 * Checks what the library reports and decodes against small clips whose pictures, sound and cues
 * are known in advance. A test has testclips make a clip, passes its wide name to DecGetFileInfo
 * or, through OpenVideo and OpenAudio, to the create calls, and compares the answers with numbers
 * worked out from the clip's recipe. Numbered clips carry the frame number in their brightness, so
 * that a centre sample tells which picture came back. Decoders are held by owning pointers, while
 * information records are freed by hand, after the values still needed have been copied out.
 */
#include "DecSubtitles.h"
#include "QZ_DecMgr.h"
#include "TestClips.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testclips::Wide;

namespace {

// Destroys through the exported call instead of plain delete, so tests that hold a VideoPtr also
// exercise QVDDestroy. unique_ptr skips the deleter for null, so a failed open needs no special
// case.
struct VideoDeleter {
    void operator()(VideoDecoder* d) const { QVDDestroy(d); }
};
struct AudioDeleter {
    void operator()(AudioDecoder* d) const { QADDestroy(d); }
};
using VideoPtr = std::unique_ptr<VideoDecoder, VideoDeleter>;
using AudioPtr = std::unique_ptr<AudioDecoder, AudioDeleter>;

// Gives an empty pointer when the create call answers null, which lets callers test the result
// directly. The wide string is a temporary that lives until the call has returned, so the name
// stays valid for the whole open.
VideoPtr OpenVideo(const std::filesystem::path& path, int* result = nullptr)
{
    return VideoPtr(QVDCreate(Wide(path).c_str(), 0, result, nullptr));
}

AudioPtr OpenAudio(const std::filesystem::path& path)
{
    return AudioPtr(QADCreate(Wide(path).c_str(), 0, nullptr, nullptr));
}

// Rows are addressed through the stride, which may exceed the width. In a 160x120 picture this
// reads row 60, column 80.
int CentreLuma(const MediaFrame* f)
{
    const MediaVideoPlanes& p = f->video;
    return p.y[(p.height / 2) * p.strideY + p.width / 2];
}

// 1 s, 160x120, 25 fps H.264 with B-frames and a 10-frame GOP.
std::filesystem::path GopClip()
{
    // 1.2 s at 25 pictures a second makes 30 pictures, the count the seek, step and end tests rely
    // on. Key frames come at most ten pictures apart and B-frames are stored out of order, so
    // reaching a given frame takes both decoding on from a key frame and reordering.
    return testclips::Numbered("gop.mp4", 160, 120, "25", 1.2,
                               {"-c:v", "libx264", "-g", "10", "-bf", "2", "-crf", "10"});
}

// A clip with a numbered picture, a tone, and a subtitle track.
std::filesystem::path FullClip()
{
    auto srt = testclips::Folder() / "cues.srt";
    // The stream is a temporary, closed at the end of the statement, so the cues are fully written
    // before the encoder reads them.
    std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:00,600\nHello there\n\n"
                          "2\n00:00:00,700 --> 00:00:00,900\n<i>Second</i> line\n\n";
    auto args = testclips::Lavfi("nullsrc=s=160x120:r=25:d=1,geq=lum=100:cb=128:cr=128");
    auto more = testclips::Lavfi("sine=f=440:r=44100:d=1");
    args.insert(args.end(), more.begin(), more.end());
    // The subtitle file has to join as the third input, before the output options. The maps 0, 1
    // and 2 then take the picture, the tone and the cues in that order.
    args.insert(args.end(), {"-i", srt.string(), "-map", "0", "-map", "1", "-map", "2",
                             "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                             "-c:s", "mov_text", "-metadata:s:s:0", "language=eng"});
    return testclips::Make("full.mp4", args);
}

} // namespace

TEST(DecMgr, FileInfoListsStreamsAndSubtitles)
{
    ASSERT_EQ(DecInitialize(), 1);
    MediaFileInfo* info = DecGetFileInfo(Wide(FullClip()).c_str(), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_NEAR(info->duration, 1.0, 0.1);
    ASSERT_EQ(info->titleCount, 1);
    const DecTitleInfo& t = info->titles[0];
    ASSERT_EQ(t.videoCount, 1);
    ASSERT_EQ(t.audioCount, 1);
    ASSERT_EQ(t.subtitleCount, 1);
    EXPECT_EQ(t.videoStreams[0].video.width, 160);
    EXPECT_EQ(t.videoStreams[0].video.height, 120);
    EXPECT_NEAR(t.videoStreams[0].video.frame_rate, 25.0, 1e-6);
    // 160x120 with square pixels reduces to 4:3; the information holds the shape of the shown
    // picture in lowest terms.
    EXPECT_EQ(t.videoStreams[0].video.aspect_x, 4);
    EXPECT_EQ(t.videoStreams[0].video.aspect_y, 3);
    EXPECT_LE(t.videoStreams[0].video.flags, 2);
    EXPECT_EQ(t.audioStreams[0].audio.sample_rate, 44100);
    EXPECT_EQ(t.audioStreams[0].audio.channels, 2);
    EXPECT_NE(t.subtitles[0].trackId, 0);
    // The track was given a language but no title, and the language code is what appears as its
    // description.
    EXPECT_EQ(std::u16string(t.subtitles[0].description), u"eng");
    DecFreeFileInfo(info);
    // Freeing null has to be accepted, so callers may pass on a failed answer unchecked.
    DecFreeFileInfo(nullptr);
}

// Flash files and raw streams state no length to FFmpeg: the length is
// measured by reading them through, so that they are not taken for clips
// of no length; the decoders see the same length as the file's facts.
TEST(DecMgr, ALengthTheContainerDoesNotStateIsMeasured)
{
    // Builds a four-second clip. The tone is added as a second input for the Flash case only,
    // since a raw H.264 stream has no place for sound, and inputs must come before the codec
    // options.
    const auto made = [](const std::string& name, std::vector<std::string> codec) {
        std::vector<std::string> args = testclips::Lavfi("testsrc2=s=176x144:r=25:d=4");
        const std::vector<std::string> tone = testclips::Lavfi("sine=f=500:r=44100:d=4");
        if (name.ends_with(".swf"))
            args.insert(args.end(), tone.begin(), tone.end());
        args.insert(args.end(), codec.begin(), codec.end());
        return testclips::Make(name, args);
    };
    const struct {
        const char* what;
        std::filesystem::path clip;
    } cases[] = {
        {"Flash, with sound", made("lengthless.swf", {"-c:v", "flv1", "-c:a", "libmp3lame", "-f", "swf"})},
        {"raw H.264", made("lengthless.h264", {"-c:v", "libx264", "-f", "h264"})},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.clip.empty()) << c.what;
        MediaFileInfo* info = DecGetFileInfo(Wide(c.clip).c_str(), 0);
        ASSERT_NE(info, nullptr) << c.what;
        EXPECT_NEAR(info->duration, 4.0, 0.1) << c.what;
        DecFreeFileInfo(info);
        VideoPtr video = OpenVideo(c.clip);
        ASSERT_NE(video, nullptr) << c.what;
        // Four seconds at 25 a second are 100 grid frames. The margin of three allows for a
        // measured length that is slightly off at either end.
        EXPECT_NEAR(QVDGetVideoInfo(video.get())->total_frames, 100, 3) << c.what;
    }
}

// The shape comes from frame size times pixel shape: 720x576 is 5:4, which 16:15 pixels turn into
// 4:3 and 64:45 pixels into 16:9. Every clip is checked twice, in the file information and in the
// opened decoder, so that the two cannot drift apart.
TEST(DecMgr, DisplayAspectAndFieldsOfEachKindOfSource)
{
    auto make = [](const std::string& name, const std::string& graph,
                   const std::vector<std::string>& codec) {
        std::vector<std::string> args = testclips::Lavfi(graph);
        args.insert(args.end(), codec.begin(), codec.end());
        return testclips::Make(name, args);
    };
    const std::string pal = "color=c=0x808080:s=720x576:r=25:d=0.2";
    struct Case {
        const char* what;
        std::filesystem::path clip;
        int ax, ay;
        int32_t flags;
    } cases[] = {
        {"DV 4:3 (16:15 pixels)",
         make("dv43.dv", pal, {"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-aspect", "4:3", "-f", "dv"}),
         4, 3, kPictureInterlaced},
        {"DV 16:9 (64:45 pixels)",
         make("dv169.dv", pal, {"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-aspect", "16:9", "-f", "dv"}),
         16, 9, kPictureInterlaced},
        {"1280x720 square pixels",
         make("hd.mkv", "color=c=0x808080:s=1280x720:r=25:d=0.2", {"-c:v", "ffv1"}), 16, 9, 0},
        {"interlaced MPEG-2, top field first",
         make("tff.mpg", pal, {"-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", "1",
                               "-aspect", "16:9"}),
         16, 9, kPictureInterlaced | kPictureTopFieldFirst},
        // 4:2:2 whose fields differ in colour; the field order only in the container.
        {"field order of the container",
         make("fields422.mkv",
              "nullsrc=s=64x48:r=25:d=0.2,geq=lum=128:cb='if(mod(Y\\,2)\\,200\\,60)':cr=128,"
              "format=yuv422p",
              {"-c:v", "ffv1", "-field_order", "tt"}),
         4, 3, kPictureInterlaced | kPictureTopFieldFirst},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.clip.empty()) << c.what;
        MediaFileInfo* info = DecGetFileInfo(Wide(c.clip).c_str(), 0);
        ASSERT_NE(info, nullptr) << c.what;
        EXPECT_EQ(info->titles[0].videoStreams[0].video.aspect_x, c.ax) << c.what;
        EXPECT_EQ(info->titles[0].videoStreams[0].video.aspect_y, c.ay) << c.what;
        DecFreeFileInfo(info);
        VideoPtr dec = OpenVideo(c.clip);
        ASSERT_TRUE(dec) << c.what;
        EXPECT_EQ(dec->GetVideoInfo()->aspect_x, c.ax) << c.what;
        EXPECT_EQ(dec->GetVideoInfo()->aspect_y, c.ay) << c.what;
        const MediaFrame* f = dec->GetFrame();
        ASSERT_NE(f, nullptr) << c.what;
        // Compared as a whole, so a field order bit that should not be set fails as well as a
        // missing one. The DV cases expect interlaced without top field first.
        EXPECT_EQ(f->flags, c.flags) << c.what;
    }
    // The 4:2:2 picture becomes 4:2:0 field by field: each chroma row keeps
    // its own field's colour.
    VideoPtr dec = OpenVideo(cases[4].clip);
    const MediaFrame* f = dec->GetFrame();
    ASSERT_NE(f, nullptr);
    // Stored chroma rows are 60 when even and 200 when odd. Rows 10 and 11 belong to different
    // fields and must keep 60 and 200; averaging neighbouring rows would bring both to about 130.
    EXPECT_NEAR(f->video.u[10 * f->video.strideU + 8], 60, 3);
    EXPECT_NEAR(f->video.u[11 * f->video.strideU + 8], 200, 3);
}

namespace {

// Grey pictures (64x48 unless said) with a red block in the top-left corner
// and a blue one in the top-right, so that both a turn and a mirror show.
std::filesystem::path MarkedClip(const std::string& name, const std::string& sar,
                                 const std::string& size = "64x48")
{
    // The marks are 16x12, a quarter of each side of a 64x48 picture. That leaves them larger than
    // the blocks ExtremeCorner averages, also after a turn and in the half-size chroma planes.
    std::vector<std::string> args = testclips::Lavfi(
        "color=c=0x808080:s=" + size + ":r=25:d=1,drawbox=x=0:y=0:w=16:h=12:c=red:t=fill,"
        "drawbox=x=iw-16:y=0:w=16:h=12:c=blue:t=fill,setsar=" + sar);
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "8"});
    return testclips::Make(name, args);
}

// The values index kCornerNames, so both lists must keep the same order.
enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
const char* const kCornerNames[] = {"top left", "top right", "bottom left", "bottom right"};

// The corner of a plane (of a w x h picture, subsampled by `sub`) whose mean
// is highest (or lowest), over a block of an eighth of each side.
Corner ExtremeCorner(const uint8_t* plane, int stride, int w, int h, int sub, bool highest)
{
    // Plane sides are rounded up, as odd pictures need: 70x46 gives 35x23 chroma and a block of
    // 4x2. The plane must be at least 8 samples each way, since the sum is later divided by the
    // block's area.
    const int pw = (w + sub - 1) / sub, ph = (h + sub - 1) / sub, bw = pw / 8, bh = ph / 8;
    // The start value lies outside the range of byte means, so the first corner is always taken.
    // Later corners must be strictly better, so a tie keeps the earlier one.
    double best = highest ? -1 : 1e9;
    Corner at = kTopLeft;
    for (Corner c : {kTopLeft, kTopRight, kBottomLeft, kBottomRight}) {
        // Blocks stay one sample away from the plane's edge. For a 32 wide chroma plane the block
        // is 4 wide and starts at column 1 on the left, or at 32 - 4 - 1 = 27 on the right.
        const int x0 = (c == kTopRight || c == kBottomRight) ? pw - bw - 1 : 1;
        const int y0 = (c == kBottomLeft || c == kBottomRight) ? ph - bh - 1 : 1;
        double sum = 0;
        for (int y = y0; y < y0 + bh; ++y)
            for (int x = x0; x < x0 + bw; ++x)
                sum += plane[y * stride + x];
        const double mean = sum / (bw * bh);
        if (highest ? mean > best : mean < best) {
            best = mean;
            at = c;
        }
    }
    return at;
}

} // namespace

// One marked picture is given different display matrices and the red and blue corners are looked
// up in the result. Two marks are needed because one corner alone cannot tell a turn from a
// mirror. For the matrix 0, 1, 1, 0 the stored x and y change places: red at the origin stays top
// left, while blue, stored at the right end of the top row, moves to the bottom left.
TEST(DecMgr, PicturesAreShownTurnedAsTheirDisplayMatrixSays)
{
    const auto square = MarkedClip("marked.mp4", "1");
    // Pixels twice as wide as high make 64x48 a picture of 8:3. After a quarter turn the pixel
    // shape must turn too, which gives 3:8; swapping only the width and height would not.
    const auto wide = MarkedClip("marked_wide_pixels.mp4", "2");
    // Turned, this is 46 wide and 70 high, neither a multiple of 8. TurnPlane then covers columns
    // 40 to 45 and rows 64 to 69 pixel by pixel beside its 8x8 tiles, so both of its paths have to
    // agree.
    const auto odd = MarkedClip("marked_70x46.mp4", "1", "70x46");
    ASSERT_FALSE(square.empty() || wide.empty() || odd.empty());
    struct Case {
        const char* what;
        std::filesystem::path clip;
        int width, height, ax, ay;
        Corner red, blue;
    } cases[] = {
        {"no display matrix", square, 64, 48, 4, 3, kTopLeft, kTopRight},
        {"rotate=90 tag", testclips::Rotated(square, "rot90.mp4", 90), 48, 64, 3, 4, kBottomLeft, kTopLeft},
        {"rotate=180 tag", testclips::Rotated(square, "rot180.mp4", 180), 64, 48, 4, 3, kBottomRight, kBottomLeft},
        {"rotate=270 tag", testclips::Rotated(square, "rot270.mp4", 270), 48, 64, 3, 4, kTopRight, kBottomRight},
        {"mirrored left to right", testclips::WithDisplayMatrix(square, "mirror_x.mp4", -1, 0, 0, 1),
         64, 48, 4, 3, kTopRight, kTopLeft},
        {"mirrored top to bottom", testclips::WithDisplayMatrix(square, "mirror_y.mp4", 1, 0, 0, -1),
         64, 48, 4, 3, kBottomLeft, kBottomRight},
        {"turned and mirrored (transposed)", testclips::WithDisplayMatrix(square, "transposed.mp4", 0, 1, 1, 0),
         48, 64, 3, 4, kTopLeft, kBottomLeft},
        {"turned the other way and mirrored", testclips::WithDisplayMatrix(square, "antitransposed.mp4", 0, -1, -1, 0),
         48, 64, 3, 4, kBottomRight, kTopRight},
        {"2:1 pixels, rotate=90 tag", testclips::Rotated(wide, "rot90_wide_pixels.mp4", 90), 48, 64, 3, 8,
         kBottomLeft, kTopLeft},
        {"70x46 (part blocks), rotate=270 tag", testclips::Rotated(odd, "rot270_70x46.mp4", 270), 46, 70, 23, 35,
         kTopRight, kBottomRight},
        {"70x46, mirrored after a turn", testclips::WithDisplayMatrix(odd, "antitransposed_70x46.mp4", 0, -1, -1, 0),
         46, 70, 23, 35, kBottomRight, kTopRight},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.clip.empty()) << c.what;
        MediaFileInfo* info = DecGetFileInfo(Wide(c.clip).c_str(), 0);
        ASSERT_NE(info, nullptr) << c.what;
        // Copied out by value because the record it lies in is freed on the next line.
        const QZVideoInfo probed = info->titles[0].videoStreams[0].video;
        DecFreeFileInfo(info);
        EXPECT_EQ(probed.width, c.width) << c.what;
        EXPECT_EQ(probed.height, c.height) << c.what;
        // Cross-multiplied, so that only the ratio counts here: 48:64 would pass for 3:4. The
        // opened decoder is held to the exact terms below.
        EXPECT_EQ(probed.aspect_x * c.ay, probed.aspect_y * c.ax) << c.what;

        VideoPtr dec = OpenVideo(c.clip);
        ASSERT_TRUE(dec) << c.what;
        const QZVideoInfo* opened = dec->GetVideoInfo();
        EXPECT_EQ(opened->width, c.width) << c.what;
        EXPECT_EQ(opened->height, c.height) << c.what;
        EXPECT_EQ(opened->aspect_x, c.ax) << c.what;
        EXPECT_EQ(opened->aspect_y, c.ay) << c.what;
        // Frame 12 is reached by a seek, which shows that the turn applies to later pictures as
        // well as to the first.
        for (int frame : {0, 12}) {
            dec->SeekFrame(frame, 1);
            const MediaFrame* f = dec->GetFrame();
            ASSERT_NE(f, nullptr) << c.what;
            const MediaVideoPlanes& p = f->video;
            ASSERT_EQ(p.width, c.width) << c.what;
            ASSERT_EQ(p.height, c.height) << c.what;
            // Red is the highest Cr, blue the highest Cb and the darkest luma.
            EXPECT_STREQ(kCornerNames[ExtremeCorner(p.v, p.strideV, p.width, p.height, 2, true)],
                         kCornerNames[c.red]) << c.what << ", frame " << frame;
            EXPECT_STREQ(kCornerNames[ExtremeCorner(p.u, p.strideU, p.width, p.height, 2, true)],
                         kCornerNames[c.blue]) << c.what << ", frame " << frame;
            EXPECT_STREQ(kCornerNames[ExtremeCorner(p.y, p.strideY, p.width, p.height, 1, false)],
                         kCornerNames[c.blue]) << c.what << ", frame " << frame;
        }
    }
}

TEST(DecMgr, PictureCountsAndVariableRatesAreTold)
{
    // 100 pictures in about 3 s: the first second at 60 a second, then every
    // third picture of 60 a second only.
    auto variable = [](const std::string& name, const char* codec) {
        std::vector<std::string> args = testclips::Lavfi("testsrc=s=64x48:r=60:d=3");
        // The filter keeps pictures 0 to 59 and then 60, 63 and so on up to 177, which is 60 + 40
        // = 100. The last begins at 2.95 s and lasts a sixtieth, hence the 2.967 s in the expected
        // average of about 33.7. The vfr mode keeps the gaps; a constant output rate would fill
        // them with repeats.
        args.insert(args.end(), {"-vf", "select='lt(n\\,60)+not(mod(n\\,3))'", "-vsync", "vfr", "-c:v", codec});
        return testclips::Make(name, args);
    };
    const auto vfrMkv = variable("vfr.mkv", "ffv1"), vfrMp4 = variable("vfr.mp4", "libx264");
    const auto steady = testclips::Numbered("steady.mkv", 64, 48, "25", 2, {"-c:v", "ffv1"});
    // In mode 0 the Matroska clip must answer zeros, meaning not known, while an MP4 tells its
    // count from its index without being asked. Counting works on these clips because they are far
    // below kDecCountLimit.
    struct Case {
        const char* what;
        std::filesystem::path clip;
        int mode;
        int frames, variable;
        double average;
    } cases[] = {
        {"variable, Matroska, not counted", vfrMkv, 0, 0, 0, 0},
        {"variable, Matroska, counted", vfrMkv, kDecCountPictures, 100, 1, 100 / 2.967},
        {"variable, MP4 (indexed)", vfrMp4, 0, 100, 1, 100 / 2.967},
        {"steady, Matroska, counted", steady, kDecCountPictures, 50, 0, 25},
        {"steady, MP4 (indexed)", GopClip(), 0, 30, 0, 25},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.clip.empty()) << c.what;
        MediaFileInfo* info = DecGetFileInfo(Wide(c.clip).c_str(), c.mode);
        ASSERT_NE(info, nullptr) << c.what;
        const DecPictureFacts facts = info->titles[0].videoStreams[0].pictures;
        DecFreeFileInfo(info);
        EXPECT_EQ(facts.frames, c.frames) << c.what;
        EXPECT_EQ(facts.variableRate, c.variable) << c.what;
        EXPECT_NEAR(facts.averageRate, c.average, 0.2) << c.what;
    }
}

TEST(DecMgr, SeeksLandOnTheExactFrame)
{
    VideoPtr dec = OpenVideo(GopClip());
    ASSERT_TRUE(dec);
    QZVideoInfo* info = QVDGetVideoInfo(dec.get());
    EXPECT_EQ(info->width, 160);
    EXPECT_NEAR(info->frame_rate, 25.0, 1e-9);
    EXPECT_EQ(info->total_frames, 30);
    // Forward, backward, across key frames, far and near.
    for (double t : {0.0, 0.52, 0.16, 0.96, 0.04, 0.36, 0.0, 1.08, 0.2}) {
        double reached = dec->Seek(t, 1);
        // The small addition keeps a product that lands just under a whole number from being cut
        // to the frame before.
        int frame = int(t * 25 + 1e-6);
        EXPECT_NEAR(reached, frame / 25.0, 1e-9) << t;
        const MediaFrame* f = dec->GetFrame();
        ASSERT_NE(f, nullptr) << t;
        // The brightness code repeats after 28 pictures, so frames 28 and 29 would read as 0 and
        // 1.
        EXPECT_EQ(testclips::FrameOfLuma(CentreLuma(f)), frame % 28) << "seek to " << t;
        EXPECT_EQ(f->timestamp, f->timestamp2);
        // Timestamps count 10,000,000 to the second, which makes one frame of this clip 400000
        // long.
        EXPECT_EQ(f->timestamp, int64_t(frame / 25.0 * 1e7));
    }
}

TEST(DecMgr, StepWalksEveryFrameInOrder)
{
    VideoPtr dec = OpenVideo(GopClip());
    ASSERT_TRUE(dec);
    ASSERT_EQ(dec->SeekFrame(0, 1), 0);
    for (int n = 0; n < 30; ++n) {
        const MediaFrame* f = dec->GetFrame();
        ASSERT_NE(f, nullptr) << n;
        EXPECT_EQ(testclips::FrameOfLuma(CentreLuma(f)), n % 28) << n;
        // Step answers the new position. From the last frame, 29, it still moves on and answers
        // 30, one past the end.
        EXPECT_EQ(dec->Step(1), n + 1);
    }
    // Skipping ahead by several frames at once.
    dec->SeekFrame(2, 1);
    // Frames 3 to 8 are passed without being fetched, and 2 + 7 = 9 must be the picture shown.
    dec->Step(7);
    EXPECT_EQ(testclips::FrameOfLuma(CentreLuma(dec->GetFrame())), 9);
}

TEST(DecMgr, PastTheEndThereIsNothing)
{
    VideoPtr dec = OpenVideo(GopClip());
    ASSERT_TRUE(dec);
    // The clip ends at 1.2 s. A seek beyond it answers -1 yet still moves the position, so the
    // next GetFrame must not return the picture from before the seek.
    EXPECT_EQ(dec->Seek(5.0, 1), -1.0);
    EXPECT_EQ(dec->GetFrame(), nullptr);  // the position moved there
    // A position past the end is not final: seeking back to the last frame brings pictures again.
    dec->SeekFrame(29, 1);
    EXPECT_NE(dec->GetFrame(), nullptr);
    dec->Step(40);
    EXPECT_EQ(dec->GetFrame(), nullptr);
}

TEST(DecMgr, AnyPixelFormatSizeAndRateBecomesPlanar420)
{
    // Each clip is plain red, so the same three sample values are expected whatever the stored
    // format, size or rate.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int width, height;
        double rate;
    };
    const Case cases[] = {
        // Odd size, RGB source, lossless: chroma planes round up.
        {"odd.mkv",
         {"-f", "lavfi", "-i", "color=c=red:s=161x121:r=30000/1001:d=0.5,format=rgb24",
          "-c:v", "ffv1"},
         161, 121, 30000.0 / 1001},
        {"yuv422.mov",
         {"-f", "lavfi", "-i", "color=c=red:s=320x240:r=50:d=0.5", "-pix_fmt", "yuv422p",
          "-c:v", "prores"},
         320, 240, 50.0},
        {"mpeg4.avi",
         {"-f", "lavfi", "-i", "color=c=red:s=176x144:r=15:d=0.5", "-c:v", "mpeg4", "-q:v", "2"},
         176, 144, 15.0},
        // Full range (0-255), told by the format or only by the frames:
        // brought to studio range like the rest.
        {"full_jpeg.mp4",
         {"-f", "lavfi", "-i", "color=c=red:s=64x48:r=25:d=0.5,scale=out_range=full,format=yuvj420p", "-c:v",
          "libx264", "-qp", "0"},
         64, 48, 25.0},
        {"full_vp9.webm",
         {"-f", "lavfi", "-i", "color=c=red:s=64x48:r=25:d=0.5,scale=out_range=full,format=yuv420p", "-c:v",
          "libvpx-vp9", "-lossless", "1", "-color_range", "pc"},
         64, 48, 25.0},
    };
    for (const Case& c : cases) {
        VideoPtr dec = OpenVideo(testclips::Make(c.name, c.args));
        ASSERT_TRUE(dec) << c.name;
        QZVideoInfo* info = dec->GetVideoInfo();
        EXPECT_EQ(info->width, c.width) << c.name;
        EXPECT_EQ(info->height, c.height) << c.name;
        EXPECT_NEAR(info->frame_rate, c.rate, 1e-6) << c.name;
        const MediaFrame* f = dec->GetFrame();
        ASSERT_NE(f, nullptr) << c.name;
        const MediaVideoPlanes& p = f->video;
        EXPECT_EQ(f->kind, kMediaFrameVideo);
        EXPECT_EQ(p.width, c.width);
        // Chroma width rounds up: a 161 wide picture needs 81 samples a row, where plain halving
        // would give 80 and lose the last column.
        EXPECT_GE(p.strideU, (c.width + 1) / 2);
        // Red in studio-range BT.601: Y 81, Cb 90, Cr 240.
        EXPECT_NEAR(p.y[0], 81, 3) << c.name;
        // Red left in full range would read about Y 76, Cb 85 and Cr 255. Those lie outside the
        // margin of 3, so a range that was not converted is noticed.
        EXPECT_NEAR(p.u[0], 90, 3) << c.name;
        EXPECT_NEAR(p.v[0], 240, 3) << c.name;
        // The last chroma sample of an odd-sized picture is written too.
        int lastU = ((c.height + 1) / 2 - 1) * p.strideU + (c.width + 1) / 2 - 1;
        // For 161x121 this is row 60, column 80, the last sample of an 81x61 plane.
        EXPECT_NEAR(p.v[lastU], 240, 3) << c.name;
    }
}

TEST(DecMgr, AudioBlocksAreSixteenBitFromTheSeekPosition)
{
    // A constant level in lossless PCM: every sample reads back exactly.
    auto path = testclips::Make(
        "dc.wav", {"-f", "lavfi", "-i", "aevalsrc=0.25|0.25:s=22050:d=1", "-c:a", "pcm_s16le"});
    AudioPtr dec = OpenAudio(path);
    ASSERT_TRUE(dec);
    QZAudioInfo* info = QADGetAudioInfo(dec.get());
    EXPECT_EQ(info->sample_rate, 22050);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->bitspersample, 16);
    // Two channels of two bytes make 4 bytes per sample frame, so 88200 bytes a second.
    EXPECT_EQ(info->bytespersecond, 22050 * 4);
    EXPECT_NEAR(info->length, 1.0, 0.01);

    EXPECT_EQ(dec->Seek(0.5), 0.5);
    long samples = 0;
    bool first = true;
    while (const MediaFrame* chunk = dec->GetChunk()) {
        EXPECT_EQ(chunk->kind, kMediaFrameAudio);
        EXPECT_EQ(chunk->audio.bitsPerSample, 16);
        // Only the first block is tied to the seek position: 0.5 s is 5000000 in timestamp units.
        if (first) {
            EXPECT_EQ(chunk->timestamp, 5000000);
        }
        first = false;
        const auto* s = reinterpret_cast<const int16_t*>(chunk->audio.samples);
        // The length is in bytes: halved it counts single samples, and divided by 4 it counts
        // stereo sample frames.
        for (int i = 0; i < chunk->audio.length / 2; ++i)
            ASSERT_EQ(s[i], 8192);
        samples += chunk->audio.length / 4;
    }
    // Half a second at 22050 is 11025 sample frames. The exact count shows that no sample is lost
    // or repeated at the seek point or between blocks.
    EXPECT_EQ(samples, 11025);
    EXPECT_NEAR(dec->GetPos(), 1.0, 1e-6);
    EXPECT_EQ(dec->Seek(2.0), -1.0);
    EXPECT_EQ(dec->GetChunk(), nullptr);
    // Neither running out of sound nor a failed seek ends the decoder's use; a seek back inside
    // the clip must deliver blocks again.
    EXPECT_EQ(dec->Seek(0.9), 0.9);
    EXPECT_NE(dec->GetChunk(), nullptr);
}

TEST(DecMgr, CompressedAudioOfAnyRateDecodes)
{
    auto path = testclips::Make("tone.mp3", {"-f", "lavfi", "-i", "sine=f=1000:r=32000:d=1",
                                             "-c:a", "libmp3lame", "-b:a", "64k"});
    AudioPtr dec = OpenAudio(path);
    ASSERT_TRUE(dec);
    EXPECT_EQ(dec->GetAudioInfo()->sample_rate, 32000);
    EXPECT_EQ(dec->GetAudioInfo()->channels, 1);
    double total = 0;
    while (const MediaFrame* chunk = dec->GetChunk())
        total += chunk->duration / 1e7;
    // Block durations are summed in seconds. An MP3 frame at 32000 holds 1152 samples, or 36 ms,
    // so the margin allows for less than three frames of padding.
    EXPECT_NEAR(total, 1.0, 0.1);
}

TEST(DecMgr, OnlyLocalFilesOpen)
{
    // Starts at a value that is neither success nor an error, so the -1 below proves that the
    // failed open wrote it.
    int result = 1;
    EXPECT_EQ(QVDCreate(u"/nonexistent/clip.mp4", 0, &result, nullptr), nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(QVDCreate(nullptr, 0, &result, nullptr), nullptr);
    // Names that look like other protocols are plain (missing) files.
    auto clip = GopClip();
    // Read as a protocol, this name would join two existing clips and open. Failure shows that it
    // was taken as one literal path.
    std::string concat = "concat:" + clip.string() + "|" + clip.string();
    EXPECT_EQ(QVDCreate(Wide(concat).c_str(), 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(QADCreate(u"http://127.0.0.1:9/a.mp3", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(DecGetFileInfo(u"tcp://127.0.0.1:9", 0), nullptr);
    // A file whose name begins like a protocol opens as the file it is.
    auto odd = testclips::Folder() / "concat:copy.mp4";
    std::filesystem::copy_file(clip, odd, std::filesystem::copy_options::overwrite_existing);
    // The same prefix on a file that exists must open, so names may not simply be refused for how
    // they look.
    EXPECT_TRUE(OpenVideo(odd));
}

// Runs the opens on a thread of their own and answers whether they ended by
// themselves. Opens that wait on one of the pipes are let go by opening the
// pipes' other ends once a minute has passed, so that a test that fails ends.
bool EndsWithoutAWriter(const std::vector<std::filesystem::path>& pipes, const std::function<void()>& opens)
{
    // The async policy is needed: a deferred task would never report ready, and the second loop
    // would not end. The future's destructor also waits for the task, so returning early could not
    // leave a blocked open behind.
    std::future<void> done = std::async(std::launch::async, opens);
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
        return true;
    // Repeated until the task is done, because the opens run one after another and the next may
    // wait on a pipe again.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        for (const auto& pipe : pipes) {
            // Opening the write end without blocking fails while nobody reads, so nothing happens
            // then. When an open is waiting, it succeeds and wakes the reader, and the close that
            // follows gives it end of file.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    return false;
}

// Only regular files are opened: a pipe (named like a clip, behind a link,
// or a segment a playlist names) never makes an open wait for a writer, and
// devices and the process's memory are no clips.
TEST(DecMgr, OnlyRegularFilesOpenAndNoneWaitsOnAPipe)
{
    const std::filesystem::path dir = testclips::Folder() / "not-files";
    // Leftovers of an earlier run would make mkfifo and create_symlink fail, as both refuse a name
    // that exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path pipe = dir / "pipe.mp4", segment = dir / "part.ts";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(segment.c_str(), 0600), 0);
    std::filesystem::create_symlink(pipe, dir / "link.mp4");
    // The playlist is itself a regular file, but its only segment is the pipe part.ts beside it.
    // This checks that the rule also holds for files opened on behalf of another.
    std::ofstream(dir / "list.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\npart.ts\n#EXT-X-ENDLIST\n";
    const std::filesystem::path paths[] = {pipe,          dir / "link.mp4", dir / "list.m3u8", "/dev/zero",
                                           "/dev/urandom", "/dev/null",       "/proc/self/mem"};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        const std::u16string name = Wide(path);
        // Set by the lambda on the other thread. They may be read afterwards without a lock
        // because EndsWithoutAWriter returns only once that thread's work has finished.
        VideoDecoder* video = nullptr;
        AudioDecoder* audio = nullptr;
        MediaFileInfo* info = nullptr;
        const bool ended = EndsWithoutAWriter({pipe, segment}, [&] {
            video = QVDCreate(name.c_str(), 0, nullptr, nullptr);
            audio = QADCreate(name.c_str(), 0, nullptr, nullptr);
            info = DecGetFileInfo(name.c_str(), 0);
        });
        EXPECT_TRUE(ended) << "an open waited for a writer";
        EXPECT_EQ(video, nullptr);
        EXPECT_EQ(audio, nullptr);
        EXPECT_EQ(info, nullptr);
        // Reached with something to free only when an expectation above has failed; EXPECT lets
        // the loop go on to the remaining paths.
        if (video)
            QVDDestroy(video);
        if (audio)
            QADDestroy(audio);
        if (info)
            DecFreeFileInfo(info);
    }
    // A link to a clip is the clip.
    std::filesystem::create_symlink(GopClip(), dir / "clip.mp4");
    EXPECT_TRUE(OpenVideo(dir / "clip.mp4"));
}

TEST(DecMgr, AudioOnlyAndVideoOnlyFiles)
{
    auto wav = testclips::Make(
        "only.wav", {"-f", "lavfi", "-i", "sine=r=8000:d=0.2", "-c:a", "pcm_s16le"});
    // A readable file without the wanted kind of stream gives no decoder, the same answer as for a
    // missing file.
    EXPECT_FALSE(OpenVideo(wav));
    EXPECT_FALSE(OpenAudio(GopClip()));
}

TEST(DecMgr, SubtitleCuesOfAFileDecoder)
{
    auto clip = FullClip();
    MediaFileInfo* info = DecGetFileInfo(Wide(clip).c_str(), 0);
    ASSERT_NE(info, nullptr);
    // The identifier has to be taken from the file information, since SubtitlesOf expects the
    // numbering reported there.
    int track = info->titles[0].subtitles[0].trackId;
    DecFreeFileInfo(info);

    VideoPtr dec = OpenVideo(clip);
    ASSERT_TRUE(dec);
    auto cues = decmgr::SubtitlesOf(dec.get(), track);
    ASSERT_TRUE(cues);
    ASSERT_EQ(cues->cues.size(), 2u);
    // The cues run from 0.2 to 0.6 s and from 0.7 to 0.9 s. The times asked for fall before the
    // first, inside it, in the gap and inside the second, whose italic tags must be gone from the
    // text.
    EXPECT_EQ(cues->At(0.1), nullptr);
    ASSERT_NE(cues->At(0.3), nullptr);
    EXPECT_EQ(cues->At(0.3)->text, u"Hello there");
    EXPECT_EQ(cues->At(0.65), nullptr);
    ASSERT_NE(cues->At(0.8), nullptr);
    EXPECT_EQ(cues->At(0.8)->text, u"Second line");
    // Not a track of the file, and not a decoder of this library.
    EXPECT_FALSE(decmgr::SubtitlesOf(dec.get(), 1));
    // The address is that of a plain int, so the lookup must recognise its own decoders by address
    // and not read through an unknown one.
    EXPECT_FALSE(decmgr::SubtitlesOf(reinterpret_cast<VideoDecoder*>(&track), track));
    // Ownership is released first, or VideoPtr would destroy the decoder a second time. Afterwards
    // the old address serves only as a key that must no longer be found.
    VideoDecoder* raw = dec.release();
    delete raw;  // destroying through the interface unregisters it too
    EXPECT_FALSE(decmgr::SubtitlesOf(raw, track));
}

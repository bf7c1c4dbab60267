// Titles made from clips of every shape and scan through the whole road
// (timeline, track sources, conversion engine), checked on the streams they
// become: each picture shown in its own display aspect inside the title's,
// and two fields kept as two fields in their order.
#include "QZ_Converter.h"
#include "QZ_DataProcess.h"
#include "QZ_DecMgr.h"
#include "TimelineFixture.h"

#include "TestSupport.h"

#include <cmath>
#include <sstream>

using namespace lanetest;

namespace {

// Each test builds clips with ffmpeg, puts one on a timeline, encodes it to a small MPEG title
// with EncodeTitle and decodes a picture from the middle of the result. Shape is judged by
// comparing the box that Active measures with the one Expected calculates from the aspects alone.
// Field handling is judged by the field order the probe reports and by the mean luma of even and
// odd rows. The clip and title tables are shared, and the later tests pick entries from them by
// index.
constexpr double kNtscRate = 30000.0 / 1001.0;

// The lambdas in the table capture nothing, so they convert to this plain function pointer, and a
// clip file is made only when a test calls make.
struct Clip {
    const char* name;
    double aspect;  // display aspect the clip is shown in
    std::filesystem::path (*make)();
};

// Bright, even pictures (Y about 200) whose edges stand out from black bars.
std::vector<std::string> Bright(const std::string& size, const std::string& rate = "25")
{
    // At 25 pictures a second 0.3 s gives about seven pictures, enough for the tests that read
    // Frame(3).
    return testclips::Lavfi("color=c=0xE0E0E0:s=" + size + ":r=" + rate + ":d=0.3");
}

// The field test takes entries 1 (4:3 square pixels) and 3 (DV 4:3) by index, so a new clip
// belongs at the end.
const Clip kClips[] = {
    {"16:9 square pixels", 16.0 / 9,
     [] {
         return testclips::Make("shape_wide.mkv", Bright("640x360") +
                                                      std::vector<std::string>{"-c:v", "ffv1"});
     }},
    {"4:3 square pixels", 4.0 / 3,
     [] {
         return testclips::Make("shape_standard.mkv", Bright("640x480") +
                                                          std::vector<std::string>{"-c:v", "ffv1"});
     }},
    {"1280x720", 16.0 / 9,
     [] {
         return testclips::Make("shape_hd.mp4",
                                Bright("1280x720", "30") +
                                    std::vector<std::string>{"-c:v", "libx264", "-preset",
                                                             "ultrafast", "-pix_fmt", "yuv420p"});
     }},
    {"DV 4:3", 4.0 / 3,
     [] {
         // Both DV clips store 720x576 pixels and differ only in the aspect flag, so a shape
         // worked out from the pixel counts would get at least one of them wrong.
         return testclips::Make("shape_dv43.dv",
                                Bright("720x576") + std::vector<std::string>{
                                                        "-c:v", "dvvideo", "-pix_fmt", "yuv420p",
                                                        "-aspect", "4:3", "-f", "dv"});
     }},
    {"DV 16:9", 16.0 / 9,
     [] {
         return testclips::Make("shape_dv169.dv",
                                Bright("720x576") + std::vector<std::string>{
                                                        "-c:v", "dvvideo", "-pix_fmt", "yuv420p",
                                                        "-aspect", "16:9", "-f", "dv"});
     }},
    {"portrait", 270.0 / 480,
     [] {
         // The sample aspect is forced to 1:1 so that 270x480 really is shown as 270/480 = 0.5625.
         return testclips::Make("shape_portrait.mkv",
                                Bright("270x480") +
                                    std::vector<std::string>{"-vf", "setsar=1", "-c:v", "ffv1"});
     }},
};

struct Title {
    const char* name;
    bool pal;
    DWORD aspect;
    int height() const { return pal ? 576 : 480; }
    // Both aspects are stored in the same 720-wide picture, so the shape comes from the aspect
    // code and not from width over height.
    double shown() const { return aspect == kAspect16x9 ? 16.0 / 9 : 4.0 / 3; }
    const char* ratio() const { return aspect == kAspect16x9 ? "16:9" : "4:3"; }
};

// Later tests use entries 0, 2 and 3 by index; changing the order changes what they check.
const Title kTitles[] = {
    {"NTSC 4:3", false, kAspect4x3},
    {"NTSC 16:9", false, kAspect16x9},
    {"PAL 4:3", true, kAspect4x3},
    {"PAL 16:9", true, kAspect16x9},
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "(" << b.left << ", " << b.top << ") - (" << b.right << ", " << b.bottom << ")";
}

// The box a clip of display aspect `shown` fills in the title: all of it, or
// fitted inside bars, centred.
Box Expected(double shown, const Title& title, int zoom)
{
    // The title's pixels are not square, so the bars follow from the ratio of the two display
    // aspects, never from the clip's pixel size.
    const int w = 720, h = title.height();
    Box b{0, 0, w, h};
    if (zoom == kZoomPanScan)
        return b;
    // A clip wider than the title keeps the full width and gets bars above and below: 16:9 in NTSC
    // 4:3 is 480 * (4/3) / (16/9) = 360 rows high, from row 60 to 420.
    if (shown > title.shown()) {
        const double bh = h * title.shown() / shown;
        b.top = int(std::lround((h - bh) / 2));
        b.bottom = b.top + int(std::lround(bh));
    } else {
        // A narrower clip keeps the full height: 4:3 in 16:9 is 720 * 0.75 = 540 columns wide,
        // from 90 to 630. Equal aspects also come here and give the whole picture, with no bars.
        const double bw = w * shown / title.shown();
        b.left = int(std::lround((w - bw) / 2));
        b.right = b.left + int(std::lround(bw));
    }
    return b;
}

// The picture's box, from where the middle row and column leave the bars.
Box Active(const MediaFrame* f)
{
    const MediaVideoPlanes& p = f->video;
    // The threshold lies well between the black of the bars and the clips' luma of about 200, so
    // coding noise does not move an edge.
    auto bright = [&](int x, int y) { return p.y[size_t(y) * p.strideY + x] > 110; };
    // The box starts inside out, with left and top at the far edges and right and bottom at 0. A
    // picture with no bright pixel on the two lines keeps these values and matches no expected
    // box.
    Box b{p.width, p.height, 0, 0};
    for (int x = 0; x < p.width; ++x)
        if (bright(x, p.height / 2)) {
            // Only the outermost bright pixels count, so dark spots inside the picture do not
            // shrink the box. One row and one column are scanned, so the middle of a test clip
            // must be bright out to its edges.
            b.left = std::min(b.left, x);
            b.right = x + 1;
        }
    for (int y = 0; y < p.height; ++y)
        if (bright(p.width / 2, y)) {
            b.top = std::min(b.top, y);
            b.bottom = y + 1;
        }
    return b;
}

// Encodes one clip as a title: the whole road, the title's aspect given to
// the track source. The clip's own settings come from `prepare`.
std::filesystem::path EncodeTitle(const std::filesystem::path& clip, const Title& title,
                                  const std::filesystem::path& out,
                                  void (*prepare)(TimelineClip*, int), int value)
{
    // A null `prepare` leaves the clip's settings as the timeline made them. Only a missing video
    // source returns an empty path; other failures are recorded and the output path is still
    // returned, so callers check the decoded result as well.
    Timeline tl;
    TimelineClip* c = tl.Add(clip, 0.3);
    if (prepare)
        prepare(c, value);
    // The rate follows the title's norm whatever the clip's own rate, so a 25 or 30 picture clip
    // is converted on the way.
    const double rate = title.pal ? 25.0 : kNtscRate;
    VideoDecoder* video = MTDVideoCreate(tl.doc(), 720, title.height(), rate, 1);
    EXPECT_NE(video, nullptr);
    if (!video)
        return {};
    // The aspect is given twice: here it decides how clips are fitted into the picture, and in the
    // encode parameters it goes to the engine. The two must agree, or the stream would announce a
    // shape the picture was not fitted for.
    EXPECT_EQ(MTDVideoSetAspect(video, title.aspect), 1);
    EncodeParam param =
        MakeDvdEncodeParam({title.pal, title.aspect, kFourCC_AC3, 8000000, 9000000, 192000});
    // The engine is created without an audio source, so audio is switched off.
    param.bAudioDisable = 1;
    void* enc = QECreate(video, nullptr);
    EXPECT_EQ(QESetOutputFile(enc, testclips::Wide(out).c_str()), 1);
    EXPECT_EQ(QESetEncodeParam(enc, &param), 1);
    // If the engine does not start, the wait is skipped and the status stays at -1 for the check
    // below.
    int status = -1;
    if (QEStart(enc, 0.0, 0.0, nullptr, nullptr, nullptr) == 0)
        status = QEWaitForEnd(enc, -1);
    EXPECT_EQ(status, kConvertFinished);
    // The engine holds the video source it was created with, so it is destroyed first and the
    // source after it.
    QEDestroy(enc);
    MTDVideoDestroy(video);
    return out;
}

// Has the signature EncodeTitle expects of `prepare`, as does SetDeinterlace.
void SetZoom(TimelineClip* clip, int zoom)
{
    TCSetResizeStyle(clip, zoom);
}

void SetDeinterlace(TimelineClip* clip, int mode)
{
    TCSetDeintelace(clip, mode);
}

} // namespace

TEST(TitleShape, EachClipIsShownInItsOwnAspectInsideTheTitles)
{
    testsupport::TempDir dir;
    int n = 0;
    for (const Clip& clip : kClips) {
        // Made once per clip and used for all eight titles: four title shapes, each fitted and
        // filled.
        const std::filesystem::path file = clip.make();
        ASSERT_FALSE(file.empty()) << clip.name;
        for (const Title& title : kTitles) {
            for (int zoom : {kZoomKeep, kZoomPanScan}) {
                const std::string what = std::string(clip.name) + " in " + title.name +
                                         (zoom == kZoomKeep ? ", fitted" : ", filled");
                // The running number gives each encoding its own file, so no result can be read
                // from an earlier one.
                const auto out = EncodeTitle(
                    file, title, dir / ("t" + std::to_string(n++) + ".mpg"), SetZoom, zoom);
                // The stream says the title's display aspect (libavformat's
                // reading, through the decoder library).
                Decoded decoded(out);
                ASSERT_NE(decoded.dec, nullptr) << what;
                const QZVideoInfo* info = decoded.dec->GetVideoInfo();
                EXPECT_EQ(std::to_string(info->aspect_x) + ":" + std::to_string(info->aspect_y),
                          title.ratio())
                    << what;
                EXPECT_EQ(info->height, title.height()) << what;
                const MediaFrame* f = decoded.Frame(3);
                ASSERT_NE(f, nullptr) << what;
                const Box got = Active(f), want = Expected(clip.aspect, title, zoom);
                // Four pixels of slack per edge allow for rounding and coding blur, yet a wrong
                // shape still fails: fitting 16:9 into NTSC 4:3 moves the top edge by 60 rows.
                const bool near = std::abs(got.left - want.left) <= 4 &&
                                  std::abs(got.right - want.right) <= 4 &&
                                  std::abs(got.top - want.top) <= 4 &&
                                  std::abs(got.bottom - want.bottom) <= 4;
                EXPECT_TRUE(near) << what << ": picture at " << got << ", expected " << want;
            }
        }
    }
}

TEST(TitleShape, APhoneClipStandsUprightAsItsDisplayMatrixTurnsIt)
{
    // Stored landscape, bright, with a dark block in the stored top-left
    // corner; the display matrix turns it to portrait one way or the other.
    const auto stored = testclips::Make(
        "phone_stored.mp4",
        testclips::Lavfi("color=c=0xE0E0E0:s=320x180:r=30:d=0.3,"
                         "drawbox=x=0:y=0:w=80:h=45:c=black:t=fill") +
            std::vector<std::string>{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                     "yuv420p"});
    ASSERT_FALSE(stored.empty());
    // Turned clockwise, the stored top-left corner ends at the top right; turned anticlockwise, at
    // the bottom left.
    struct Case {
        const char* what;
        int degrees;
        bool right, bottom;  // where the dark block is shown
    } cases[] = {
        {"turned clockwise (rotate=270)", 270, true, false},
        {"turned anticlockwise (rotate=90)", 90, false, true},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const auto clip =
            testclips::Rotated(stored, "phone_" + std::to_string(c.degrees) + ".mp4", c.degrees);
        ASSERT_FALSE(clip.empty()) << c.what;
        const auto out = EncodeTitle(clip, kTitles[0], dir / ("phone" + std::to_string(c.degrees) + ".mpg"),
                                     SetZoom, kZoomKeep);
        Decoded decoded(out);
        const MediaFrame* f = decoded.Frame(3);
        ASSERT_NE(f, nullptr) << c.what;
        // Upright: a portrait picture between bars.
        const Box got = Active(f), want = Expected(180.0 / 320.0, kTitles[0], kZoomKeep);
        EXPECT_NEAR(got.left, want.left, 4) << c.what << ": picture at " << got;
        EXPECT_NEAR(got.right, want.right, 4) << c.what << ": picture at " << got;
        EXPECT_NEAR(got.top, want.top, 4) << c.what << ": picture at " << got;
        EXPECT_NEAR(got.bottom, want.bottom, 4) << c.what << ": picture at " << got;
        // The dark block in the corner the matrix turned it to.
        const MediaVideoPlanes& p = f->video;
        // The dark block covers a quarter of the stored picture each way (80 of 320, 45 of 180).
        // Each sample is the second eighth in from two edges, which lies within that quarter and
        // clear of the blurred border to the bars.
        const int bw = (got.right - got.left) / 8, bh = (got.bottom - got.top) / 8;
        auto mean = [&](bool right, bool bottom) {
            const int x0 = right ? got.right - 2 * bw : got.left + bw;
            const int y0 = bottom ? got.bottom - 2 * bh : got.top + bh;
            double sum = 0;
            for (int y = y0; y < y0 + bh; ++y)
                for (int x = x0; x < x0 + bw; ++x)
                    sum += p.y[size_t(y) * p.strideY + x];
            return sum / (bw * bh);
        };
        for (bool right : {false, true})
            for (bool bottom : {false, true}) {
                // One corner must be dark and the other three bright, which tells the right turn
                // from the opposite one, from none and from a mirrored picture.
                const bool dark = right == c.right && bottom == c.bottom;
                const double level = mean(right, bottom);
                EXPECT_TRUE(dark ? level < 60 : level > 150)
                    << c.what << ": the " << (bottom ? "bottom " : "top ") << (right ? "right" : "left")
                    << " corner has luma " << level;
            }
    }
}

TEST(TitleShape, FieldsStayFieldsInTheirOrderUnlessDeinterlaced)
{
    // Interlaced PAL clips whose top field is bright and bottom field dark.
    auto striped = [](const char* name, const char* top) {
        // Even rows get luma 200 and odd rows 50. Both clips hold the same picture and differ only
        // in the field order they are flagged with, so the rows show whether fields were mixed and
        // the probe shows their order.
        return testclips::Make(
            name, testclips::Lavfi("nullsrc=s=720x576:r=25:d=0.3,"
                                   "geq=lum='if(mod(Y\\,2)\\,50\\,200)':cb=128:cr=128,"
                                   "format=yuv420p") +
                      std::vector<std::string>{"-c:v", "mpeg2video", "-flags", "+ilme+ildct",
                                               "-top", top, "-q:v", "2", "-aspect", "4:3"});
    };
    const auto tff = striped("fields_tff.mpg", "1");
    const auto bff = striped("fields_bff.mpg", "0");
    const auto dv = kClips[3].make();
    const auto progressive = kClips[1].make();
    ASSERT_FALSE(tff.empty() || bff.empty() || dv.empty() || progressive.empty());

    struct Case {
        const char* what;
        std::filesystem::path clip;
        // Refers into kTitles, which outlives the cases.
        const Title& title;
        int deinterlace;
        const char* order;
        // False for the flat DV and progressive clips too: they have no stripes to lose, so only
        // their field order is checked.
        bool stripes;  // rows still alternate bright and dark
    } cases[] = {
        {"top field first, same size", tff, kTitles[2], 0, "tt", true},
        {"bottom field first, same size", bff, kTitles[2], 0, "bb", true},
        {"top field first into NTSC", tff, kTitles[0], 0, "tt", true},
        {"bottom field first into a 16:9 PAL title", bff, kTitles[3], 0, "bb", true},
        {"DV", dv, kTitles[2], 0, "bb", false},
        {"deinterlaced", tff, kTitles[2], 1, "progressive", false},
        {"deinterlaced into NTSC", bff, kTitles[0], 3, "progressive", false},
        {"progressive", progressive, kTitles[0], 0, "progressive", false},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const auto out =
            EncodeTitle(c.clip, c.title, dir / ("f" + std::to_string(n++) + ".mpg"), SetDeinterlace,
                        c.deinterlace);
        auto probe = ProbeFile(out);
        // In ffprobe's terms "tt" is top field first and "bb" bottom field first.
        EXPECT_EQ(probe[VideoKey(probe, "field_order")], c.order) << c.what;
        Decoded decoded(out);
        const MediaFrame* f = decoded.Frame(3);
        ASSERT_NE(f, nullptr) << c.what;
        const MediaVideoPlanes& p = f->video;
        // Mean luma of the even and of the odd rows across the picture's middle.
        double rows[2] = {0, 0};
        int counts[2] = {0, 0};
        // The window stays clear of bars: even a 4:3 picture fitted into 16:9 fills columns 90 to
        // 629. It takes the middle half of the rows, with as many even as odd ones.
        for (int y = p.height / 4; y < p.height * 3 / 4; ++y)
            for (int x = 200; x < 520; ++x) {
                rows[y % 2] += p.y[size_t(y) * p.strideY + x];
                ++counts[y % 2];
            }
        const double even = rows[0] / counts[0], odd = rows[1] / counts[1];
        if (c.stripes) {
            // Blending the fields would pull both means towards 125, which fails this limit and
            // the one for the odd rows.
            EXPECT_GT(even, 170) << c.what << ": the fields were mixed";
            EXPECT_LT(odd, 80) << c.what << ": the fields were mixed";
        } else if (c.deinterlace) {
            // After deinterlacing, neighbouring rows must agree; which level they settle at is
            // left open.
            EXPECT_NEAR(even, odd, 10) << c.what << ": one field left";
        }
    }
}

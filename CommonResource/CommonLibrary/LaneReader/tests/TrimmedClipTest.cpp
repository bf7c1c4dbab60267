// Clips cut inside their file (the clip edit dialog's Trim Start) made into
// DVD titles through the whole road (timeline, track sources, conversion
// engine), on both norms, from sources at the title's rate and at others:
// title picture k is the source picture of the cut + k / the title's rate,
// and the first is never one from before the cut.
#include "TimelineFixture.h"

#include "TestSupport.h"

#include <cmath>
#include <sstream>

using namespace lanetest;

namespace {

[[maybe_unused]] auto* const kFadeworks =
    ::testing::AddGlobalTestEnvironment(new FadeworksEnvironment);

struct Norm {
    const char* name;
    bool pal;
    double fps;
};

const Norm kNorms[] = {{"NTSC", false, 30000.0 / 1001}, {"PAL", true, 25.0}};

// A source rate and where the clip is cut in it. At 23.976 pictures a
// second the cut at 2 s falls 40 ms into source picture 47; a cut at 1.5 s
// lies half a frame off a PAL title's frame grid. Matroska stores times to
// the millisecond: a 29.97p clip's picture 6 (200.2 ms) at 200 ms, where a
// PAL title's picture 5 lies. A clip of varying rate (as a phone records)
// leaves out every third picture between its drop times: its average rate's
// frame grid falls anywhere between its pictures.
struct Cut {
    const char* tag;
    const char* rate;
    double fps;
    double trim;
    double dropFrom = 0, dropTo = -1;
    const char* extension = "mp4";
};

const Cut kCuts[] = {
    {"25p", "25", 25.0, 2.0},
    {"30p", "30", 30.0, 2.0},
    {"50p", "50", 50.0, 1.0},
    {"50p", "50", 50.0, 3.0},
    {"23.976p", "24000/1001", 24000.0 / 1001, 2.0},
    {"30p", "30", 30.0, 1.5},
    {"30p-varying", "30", 30.0, 1.0, 1.5, 3.5},
    {"29.97p", "30000/1001", 30000.0 / 1001, 0.0, 0, -1, "mkv"},
};

// The pictures checked: the first 31 (up to picture 30).
constexpr int kChecked = 31;

// Whether the clip leaves out source picture n.
bool Dropped(const Cut& cut, int n)
{
    const double t = n / cut.fps;
    return t >= cut.dropFrom && t <= cut.dropTo && n % 3 == 2;
}

// ffmpeg's input and codec options for the clip, `seconds` long.
std::vector<std::string> ClipArgs(const Cut& cut, double seconds)
{
    std::string graph = NumberedBars(cut.rate, seconds);
    std::vector<std::string> codec{"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
    if (cut.dropTo >= cut.dropFrom) {
        graph += ",select='not(between(t\\," + std::to_string(cut.dropFrom) + "\\," +
                 std::to_string(cut.dropTo) + ")*eq(mod(n\\,3)\\,2))'";
        codec.insert(codec.begin(), {"-fps_mode", "vfr"});
    }
    return testclips::Lavfi(graph) + codec;
}

// The source picture title picture k shows: the one on show at the cut + k /
// the title's rate, or, where that one began before the cut, the first one
// that begins at the cut or after it.
int Expected(const Cut& cut, const Norm& norm, int k)
{
    const double t = cut.trim + k / norm.fps;
    int onShow = -1, firstAfterCut = -1;
    for (int n = 0; n / cut.fps <= t + 1e-6 || firstAfterCut < 0; ++n) {
        if (Dropped(cut, n))
            continue;
        if (n / cut.fps <= t + 1e-6)
            onShow = n;
        if (firstAfterCut < 0 && n / cut.fps >= cut.trim - 1e-6)
            firstAfterCut = n;
    }
    return std::max(onShow, firstAfterCut);
}

} // namespace

TEST(TrimmedClip, EachTitlePictureIsTheSourcePictureOfTheCutPlusItsTime)
{
    testsupport::TempDir dir;
    for (const Cut& cut : kCuts) {
        const double length = kChecked / 25.0 + 0.2;
        const std::string name = std::string(cut.tag) + "_" + std::to_string(int(cut.trim * 1000));
        const auto clip = testclips::Make("trim_" + name + "." + cut.extension, ClipArgs(cut, cut.trim + length + 0.5));
        ASSERT_FALSE(clip.empty());
        for (const Norm& norm : kNorms) {
            SCOPED_TRACE(std::string(cut.tag) + " cut at " + std::to_string(cut.trim) + " s, " + norm.name);
            Timeline tl;
            tl.Add(clip, length, cut.trim);
            const auto out = dir / (name + "_" + norm.name + ".mpg");
            ASSERT_EQ(EncodeDvdTitle(tl.doc(), norm.pal, out), kConvertFinished);

            Decoded title(out);
            ASSERT_NE(title.dec, nullptr);
            std::ostringstream wrong;
            title.dec->SeekFrame(0, 1);
            for (int k = 0; k < kChecked; ++k, title.dec->Step(1)) {
                const MediaFrame* f = title.dec->GetFrame();
                const int shown = f ? NumberOf(f) : -2;
                if (shown != Expected(cut, norm, k))
                    wrong << " " << k << ": " << shown << " for " << Expected(cut, norm, k);
            }
            EXPECT_EQ(wrong.str(), "") << "title pictures that show another source picture than the one of "
                                          "the cut + their time (title picture: source picture shown for the one expected)";
        }
    }
}

// Our plug-ins as the program meets them: found by Fadeworks beside itself in
// the program folder, listed, and rendered at the first, middle and last
// position of each transition.
#include "Fadeworks.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// A planar 4:2:0 picture of one colour, with rows wider than the picture.
struct Picture {
    Picture(int w, int h, uint8_t y, uint8_t u, uint8_t v)
        : sy(w + 3), sc((w + 1) / 2 + 5), Y(size_t(sy) * h, y), U(size_t(sc) * ((h + 1) / 2), u),
          V(size_t(sc) * ((h + 1) / 2), v)
    {
        frame = TransFrame{kTransFrameYUV420, Y.data(), U.data(), V.data(), nullptr, w, h, sy, sc, sc};
    }
    int sy, sc;
    std::vector<uint8_t> Y, U, V;
    TransFrame frame;

    uint8_t y(int x, int r) const { return Y[size_t(r) * sy + x]; }
    uint8_t u(int x, int r) const { return U[size_t(r) * sc + x]; }
};

TransParam Param(const std::string& id, double duration, double position)
{
    TransParam p{};
    id.copy(p.id, 63);
    p.duration = duration;
    p.position = position;
    return p;
}

// What a render shows, sample by sample against the two pictures.
struct Census {
    int asA = 0, asB = 0, between = 0, black = 0, other = 0;
};

Census Count(const Picture& d, int w, int h)
{
    // A: Y 80, U 110; B: Y 180, U 140 (both inside the RGB gamut; within 2
    // for the RGB round trip).
    Census c;
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            int y = d.y(x, r);
            if (std::abs(y - 80) <= 2)
                ++c.asA;
            else if (std::abs(y - 180) <= 2)
                ++c.asB;
            else if (std::abs(y - 16) <= 2)
                ++c.black;
            else if (y > 80 && y < 180)
                ++c.between;
            else
                ++c.other;
        }
    return c;
}

class Transitions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TMInitFadeworks(), 1); }
    static void TearDownTestSuite() { TMUninitFadeworks(); }

    static std::vector<std::string> AllIds()
    {
        std::vector<std::string> ids;
        for (int t = 0; t < TMGetTransTypeCount(); ++t)
            for (int i = 0; i < TMGetTransCount(t); ++i)
                ids.push_back(TMGetTransID(t, i));
        return ids;
    }
};

} // namespace

TEST_F(Transitions, PluginsAreFoundAndListed)
{
    std::set<std::string> types;
    for (int t = 0; t < TMGetTransTypeCount(); ++t)
        types.insert(TMGetTransTypeName(t));
    EXPECT_EQ(types, (std::set<std::string>{"Fade", "Slide", "Wipe"}));
    std::vector<std::string> ids = AllIds();
    std::set<std::string> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
    EXPECT_GE(ids.size(), 12u);
    for (const char* want : {"Fade", "Dissolve", "FadeBlack", "WipeLeft", "WipeRight", "WipeUp",
                             "WipeDown", "SlideLeft", "SlideRight", "SlideUp", "SlideDown",
                             "PushLeft", "PushRight", "PushUp", "PushDown", "Iris", "Clock",
                             "BlindsHorizontal", "BlindsVertical", "CheckerBoard"})
        EXPECT_TRUE(unique.count(want)) << want;
    // Every kind of render is among them.
    std::set<int> kinds;
    for (int t = 0; t < TMGetTransTypeCount(); ++t)
        for (int i = 0; i < TMGetTransCount(t); ++i)
            kinds.insert(TMGetTransInfo(t, i)->kind);
    EXPECT_TRUE(kinds.count(0) && kinds.count(1) && kinds.count(2));
    // Each has its picture for the program's transition list, beside the
    // shared default picture in both spellings the program reads.
    const auto thumbs = testsupport::programDir() / "Transitions" / "Thumbnail";
    for (const std::string& id : ids)
        EXPECT_TRUE(std::filesystem::exists(thumbs / (id + ".bmp"))) << id;
    EXPECT_TRUE(std::filesystem::exists(thumbs / "Trans.bmp"));
    EXPECT_TRUE(std::filesystem::exists(thumbs / "trans.bmp"));
    EXPECT_TRUE(std::filesystem::exists(thumbs.parent_path() / "TrFrom.jpg"));
    EXPECT_TRUE(std::filesystem::exists(thumbs.parent_path() / "TrTo.jpg"));
}

TEST_F(Transitions, EachShowsAFirstBThenAMixOfBothInTheMiddle)
{
    for (auto [w, h] : {std::pair{64, 48}, std::pair{61, 35}}) {
        for (const std::string& id : AllIds()) {
            const double duration = 2.0;
            Picture a(w, h, 80, 110, 140), b(w, h, 180, 140, 110);
            for (double position : {0.0, 1.0, 2.0}) {
                Picture d(w, h, 0, 0, 0);
                TransParam p = Param(id, duration, position);
                TMTransitionProc(&d.frame, &a.frame, &b.frame, &p);
                Census c = Count(d, w, h);
                const int all = w * h;
                std::string what = id + " " + std::to_string(w) + "x" + std::to_string(h) +
                                   " at " + std::to_string(position);
                EXPECT_EQ(c.other, 0) << what;
                if (position == 0.0) {
                    EXPECT_EQ(c.asA, all) << what;
                    EXPECT_NEAR(d.u(0, 0), 110, 2) << what;
                    EXPECT_NEAR(d.u((w + 1) / 2 - 1, (h + 1) / 2 - 1), 110, 2) << what;
                } else if (position == duration) {
                    EXPECT_EQ(c.asB, all) << what;
                    EXPECT_NEAR(d.u((w + 1) / 2 - 1, (h + 1) / 2 - 1), 140, 2) << what;
                } else if (id == "FadeBlack") {
                    EXPECT_EQ(c.black, all) << what;
                } else if (id == "Fade") {
                    EXPECT_EQ(c.between, all) << what;
                    EXPECT_NEAR(d.y(w / 2, h / 2), 130, 1) << what;
                } else {
                    // Part of each picture shows; the slides may leave no
                    // black gap either.
                    EXPECT_GT(c.asA + c.between, all / 10) << what;
                    EXPECT_GT(c.asB + c.between, all / 10) << what;
                    EXPECT_EQ(c.black, 0) << what;
                }
            }
        }
    }
}

// The hard-edged wipes a quarter of the way through, sample by sample: each
// luma sample shows the to picture exactly where the kind's shape covers its
// centre and the from picture elsewhere, and each chroma sample as the centre
// of its 2 x 2 block (rows of one shape share their work, so a row that took
// another's would show here).
TEST_F(Transitions, HardWipesShowTheToPictureExactlyWhereTheirShapeLies)
{
    const auto inBand = [](double v, double band) { return v - band * int(v / band); };
    struct Case {
        const char* id;
        std::function<bool(double x, double y, double w, double h)> shows;
    } cases[] = {
        {"WipeRight", [](double x, double, double w, double) { return x < 0.25 * w; }},
        {"WipeLeft", [](double x, double, double w, double) { return x >= 0.75 * w; }},
        {"WipeDown", [](double, double y, double, double h) { return y < 0.25 * h; }},
        {"WipeUp", [](double, double y, double, double h) { return y >= 0.75 * h; }},
        {"BlindsHorizontal",
         [&](double, double y, double, double h) {
             const double band = std::max(2.0, h / 10);
             return inBand(y, band) < 0.25 * band;
         }},
        {"BlindsVertical",
         [&](double x, double, double w, double) {
             const double band = std::max(2.0, w / 10);
             return inBand(x, band) < 0.25 * band;
         }},
        // Even cells fill in the first half, odd ones wait.
        {"CheckerBoard",
         [&](double x, double y, double w, double h) {
             const double cw = std::max(2.0, w / 8), ch = std::max(2.0, h / 8);
             return (int(x / cw) + int(y / ch)) % 2 == 0 && inBand(x, cw) < 0.5 * cw;
         }},
    };
    for (auto [w, h] : {std::pair{64, 48}, std::pair{61, 35}}) {
        for (const Case& c : cases) {
            Picture a(w, h, 80, 110, 140), b(w, h, 180, 140, 110), d(w, h, 0, 0, 0);
            TransParam p = Param(c.id, 2.0, 0.5);
            TMTransitionProc(&d.frame, &a.frame, &b.frame, &p);
            const std::string what = std::string(c.id) + " " + std::to_string(w) + "x" + std::to_string(h);
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(d.y(x, r), c.shows(x + 0.5, r + 0.5, w, h) ? 180 : 80)
                        << what << " luma at " << x << "," << r;
            for (int r = 0; r < (h + 1) / 2; ++r)
                for (int x = 0; x < (w + 1) / 2; ++x)
                    ASSERT_EQ(d.u(x, r), c.shows(std::min(2.0 * x + 1, w - 0.5), std::min(2.0 * r + 1, h - 0.5), w, h)
                                             ? 140
                                             : 110)
                        << what << " chroma at " << x << "," << r;
        }
    }
}

/*
 * Checks the arithmetic that places a video picture in a view, converts rectangles between the
 * two, keeps a crop frame on the picture and picks a zoom preset's crop. The functions are called
 * directly with literal rectangles, so no window or player is needed. Most checks run through
 * tables whose rows are compared edge by edge, with the row named in the failure. The exact pixels
 * pin the rounding too, so a change from rounding down to nearest fails here.
 */
#include "ViewGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace clipedit;

// An ax and ay of 0 state no aspect: the shape then comes from the mode or, in mode 1, from w and
// h.
struct FitCase {
    int w, h, ax, ay, mode;
    RECT expected;
};

TEST(ViewGeometry, ThePictureSitsInTheClientByTheResizeMode)
{
    const RECT client{0, 0, 400, 300};
    const FitCase cases[] = {
        {720, 576, 0, 0, kResizeStretch, {0, 0, 400, 300}},
        {720, 576, 0, 0, kResize16x9, {0, 37, 400, 262}},   // 400 x 225 from y 37
        {720, 576, 0, 0, kResize4x3, {0, 0, 400, 300}},
        {720, 576, 16, 9, 1, {0, 37, 400, 262}},            // the stream's aspect wins
        {720, 576, 0, 0, 1, {12, 0, 387, 300}},              // its own shape: 375 wide
        {320, 240, 0, 0, 1, {0, 0, 400, 300}},
        {1280, 720, 0, 0, kResizeFillHeight, {-66, 0, 467, 300}},  // wider than the client
    };
    for (const FitCase& c : cases) {
        // Halves are dropped toward zero when centring: filling the height makes 1280 x 720 533
        // wide, (400 - 533) / 2 gives -66, and the right edge is -66 + 533 = 467.
        const RECT r = PictureRectIn(client, c.w, c.h, c.ax, c.ay, c.mode);
        EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(r.top, c.expected.top) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(r.right, c.expected.right) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.w << "x" << c.h << " mode " << c.mode;
    }
}

TEST(ViewGeometry, PictureAndViewRectanglesMapBothWays)
{
    const RECT display{12, 0, 387, 300};  // 720 x 576 at 375 x 300
    const RECT picture{72, 48, 648, 528};
    const RECT view = PictureToView(picture, display, 720, 576);
    EXPECT_EQ(view.left, 12 + 37) << "37.5 less the guard against a zero size";
    EXPECT_EQ(view.top, 25);
    EXPECT_EQ(view.right, view.left + 300 - 1) << "right and bottom are the last pixels";
    EXPECT_EQ(view.bottom, view.top + 250 - 1);
    // The way back may miss by a pixel because view pixels are coarser: left 49 gives (49 - 12) *
    // 720 / 375 = 71.04, not 72.
    const RECT back = ViewToPicture(view, display, 720, 576);
    EXPECT_NEAR(back.left, picture.left, 1);
    EXPECT_NEAR(back.top, picture.top, 1);
    EXPECT_NEAR(back.right, picture.right, 1);
    EXPECT_NEAR(back.bottom, picture.bottom, 1);
    // The inclusive right edge counts as a whole pixel: (386 + 1 - 12) * 720 / 375 = 720.
    const RECT whole = ViewToPicture(RECT{12, 0, 386, 299}, display, 720, 576);
    EXPECT_EQ(whole.right, 720) << "the last view pixel ends at the picture's width";
    EXPECT_EQ(whole.bottom, 576);
}

// The rules say whether a frame that sticks out is shifted with its size kept, cut at the edges,
// or both.
struct BoundCase {
    const char* what;
    RECT in;
    int rules;
    RECT out;
};

TEST(ViewGeometry, AFrameIsKeptOnThePicture)
{
    const RECT b{10, 20, 210, 170};
    const BoundCase cases[] = {
        {"inside stays", {50, 50, 100, 100}, kFrameBoth, {50, 50, 100, 100}},
        {"too small grows", {50, 50, 55, 52}, kFrameBoth, {50, 50, 66, 66}},
        {"past the right moves back a pixel inside", {180, 50, 230, 100}, kFrameMove, {159, 50, 209, 100}},
        {"past the left stops at the edge", {0, 50, 50, 100}, kFrameMove, {10, 50, 60, 100}},
        {"past the bottom moves up", {50, 150, 100, 200}, kFrameMove, {50, 119, 100, 169}},
        {"resize cuts the edges", {0, 0, 300, 300}, kFrameResize, {10, 20, 209, 169}},
        {"both: cut, then inside", {0, 0, 300, 300}, kFrameBoth, {10, 20, 209, 169}},
    };
    for (const BoundCase& c : cases) {
        // The bounds' right and bottom are exclusive, so a frame ends at 209 and 169 at most; 180
        // to 230 keeps its width of 50 and becomes 159 to 209. The small frame grows to 16 each
        // way from its left top corner.
        const RECT r = BoundFrame(c.in, b, c.rules);
        EXPECT_EQ(r.left, c.out.left) << c.what;
        EXPECT_EQ(r.top, c.out.top) << c.what;
        EXPECT_EQ(r.right, c.out.right) << c.what;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.what;
    }
}

// The part of the picture each zoom preset uses, centred, on even pixels.
TEST(ViewGeometry, ZoomPresetsCropWhatTheyLeaveOut)
{
    const struct {
        const char* what;
        int zoom, w, h, ax, ay;
        SIZE disc;
        RECT crop;
    } cases[] = {
        {"full screen: all of it", kZoomFull, 1920, 1080, 0, 0, {4, 3}, {0, 0, 1920, 1080}},
        {"letter box: all of it", kZoomLetterBox, 640, 480, 0, 0, {16, 9}, {0, 0, 640, 480}},
        {"4:3 of a wide picture", kZoom4x3, 1920, 1080, 0, 0, {16, 9}, {240, 0, 1680, 1080}},
        {"16:9 of a 4:3 picture", kZoom16x9, 640, 480, 0, 0, {4, 3}, {0, 60, 640, 420}},
        {"16:9 of a 16:9 picture", kZoom16x9, 1920, 1080, 0, 0, {4, 3}, {0, 0, 1920, 1080}},
        {"4:3 of an anamorphic wide picture", kZoom4x3, 720, 576, 16, 9, {4, 3}, {90, 0, 630, 576}},
        {"pan and scan on a 4:3 disc", kZoomPanScan, 1920, 1080, 0, 0, {4, 3}, {240, 0, 1680, 1080}},
        {"pan and scan on a 16:9 disc", kZoomPanScan, 640, 480, 0, 0, {16, 9}, {0, 60, 640, 420}},
        {"pan and scan of a portrait picture", kZoomPanScan, 1080, 1920, 0, 0, {}, {0, 554, 1080, 1364}},
        {"odd sizes keep even edges", kZoom4x3, 333, 101, 0, 0, {4, 3}, {98, 0, 232, 101}},
    };
    for (const auto& c : cases) {
        // No row expects -1, so an edge left unwritten fails.
        RECT r{-1, -1, -1, -1};
        // Size and offset both go down to even numbers: 4:3 of 333 x 101 is 134 wide, and the
        // offset 99.5 becomes 98, so right is 232. An uncut side keeps its odd 101. The portrait
        // row's empty disc size gives a 4:3 crop, 1080 x 810.
        ASSERT_TRUE(PresetCropRect(c.zoom, c.w, c.h, c.ax, c.ay, c.disc, r)) << c.what;
        EXPECT_EQ(r.left, c.crop.left) << c.what;
        EXPECT_EQ(r.top, c.crop.top) << c.what;
        EXPECT_EQ(r.right, c.crop.right) << c.what;
        EXPECT_EQ(r.bottom, c.crop.bottom) << c.what;
    }
    // Values no preset would give show that a false return leaves the caller's rectangle alone.
    RECT kept{1, 2, 3, 4};
    EXPECT_FALSE(PresetCropRect(kZoomKeep, 640, 480, 0, 0, {4, 3}, kept)) << "keep original leaves the crop";
    EXPECT_EQ(kept.left, 1);
}

} // namespace

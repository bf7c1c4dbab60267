// The canvas with the GDI's meaning, checked pixel by pixel on bitmaps at
// device pixel ratio 1 and 2 (where every logical pixel must be 2 x 2
// equal device pixels: sharp, not blurred).
#include "Graphics.h"
#include "Services.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <functional>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Each expected picture has H strings of W characters; Check indexes them by these sizes without
// testing their lengths.
constexpr int W = 8;
constexpr int H = 6;

// A picture of the expected logical pixels: '.' white, other letters colours.
using Picture = std::vector<std::string>;

// The '.' and any letter without a case of its own fall through to white, so a mistyped letter in
// a picture reads as background.
QColor Letter(char c)
{
    switch (c) {
    case 'r': return QColor(255, 0, 0);
    case 'g': return QColor(0, 255, 0);
    case 'b': return QColor(0, 0, 255);
    case 'k': return QColor(0, 0, 0);
    case 'f': return QColor(240, 240, 240);  // clBtnFace of the default palette
    default: return QColor(255, 255, 255);
    }
}

struct Case {
    const char* name;
    std::function<void(TCanvas&)> draw;
    Picture expected;
};

// Draws on a white bitmap at dpr and compares every device pixel.
void Check(const Case& c, double dpr)
{
    // A new bitmap for each call keeps the clip, origin and pen of one case from reaching the
    // next.
    TBitmap b(W, H, dpr);
    b.SetPixelFormat(pf24bit);
    TCanvas& cv = b.Canvas();
    cv.Brush().SetColor(clWhite);
    cv.FillRect(RECT{0, 0, W, H});
    // The cases rely on this starting state, a red brush and a black pen on white, and name a
    // colour only where they need another one.
    cv.Brush().SetColor(clRed);
    cv.Pen().SetColor(clBlack);
    c.draw(cv);
    const QImage& img = b.Image();
    // A fatal assertion leaves Check at the first mismatch, but the calling loop goes on with the
    // next ratio and the next case.
    ASSERT_EQ(img.width(), int(W * dpr));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int dy = 0; dy < int(dpr); ++dy)
                for (int dx = 0; dx < int(dpr); ++dx) {
                    // At ratio 2 the logical pixel (3, 1) covers the device pixels 6 to 7 across
                    // and 2 to 3 down, and all four must have the expected colour. The arithmetic
                    // needs a whole-number ratio.
                    const QColor got = img.pixelColor(int(x * dpr) + dx, int(y * dpr) + dy);
                    const QColor want = Letter(c.expected[size_t(y)][size_t(x)]);
                    ASSERT_EQ(got, want) << c.name << " at dpr " << dpr << ": logical (" << x << ", "
                                         << y << ") device +(" << dx << ", " << dy << ")";
                }
}

// The smallest source that shows which pixel went where: stretched to four columns, each of its
// pixels must cover two.
TBitmap TwoPixels(TColor left, TColor right)
{
    TBitmap b(2, 1);
    b.SetPixelFormat(pf24bit);
    b.Canvas().SetPixel(0, 0, left);
    b.Canvas().SetPixel(1, 0, right);
    return b;
}

const std::vector<Case>& Cases()
{
    // Built once and shared by both ratios; the lambdas capture nothing, so a case can be drawn
    // any number of times.
    static const std::vector<Case> cases = {
        {"FillRect leaves out the right and bottom edges",
         [](TCanvas& c) { c.FillRect(RECT{1, 1, 4, 3}); },
         {"........", ".rrr....", ".rrr....", "........", "........", "........"}},
        {"a clear brush fills nothing",
         [](TCanvas& c) { c.Brush().SetStyle(bsClear); c.FillRect(RECT{1, 1, 4, 3}); },
         {"........", "........", "........", "........", "........", "........"}},
        {"FrameRect draws the outermost pixels in the brush colour",
         [](TCanvas& c) { c.FrameRect(RECT{1, 1, 5, 5}); },
         {"........", ".rrrr...", ".r..r...", ".r..r...", ".rrrr...", "........"}},
        {"Rectangle: pen outline on the outermost pixels, brush inside",
         [](TCanvas& c) { c.Rectangle(0, 0, 4, 4); },
         {"kkkk....", "krrk....", "krrk....", "kkkk....", "........", "........"}},
        {"Rectangle with a clear brush and a wide pen",
         [](TCanvas& c) { c.Brush().SetStyle(bsClear); c.Pen().SetColor(clBlue); c.Pen().SetWidth(2);
                          // The wide pen has to stay inside the rectangle: it takes columns 1 to 2
                          // and 5 to 6 and rows 0 to 1 and 4 to 5, which leaves a white hole of 2
                          // x 2 pixels.
                          c.Rectangle(1, 0, 7, 6); },
         {".bbbbbb.", ".bbbbbb.", ".bb..bb.", ".bb..bb.", ".bbbbbb.", ".bbbbbb."}},
        {"a clear pen draws no outline",
         [](TCanvas& c) { c.Pen().SetStyle(psClear); c.Rectangle(0, 0, 3, 2); },
         {"rrr.....", "rrr.....", "........", "........", "........", "........"}},
        {"LineTo leaves out its end point, either way",
         [](TCanvas& c) { c.MoveTo(1, 1); c.LineTo(5, 1); c.MoveTo(6, 5); c.LineTo(6, 2); },
         {"........", ".kkkk...", "........", "......k.", "......k.", "......k."}},
        {"the window origin moves what is drawn",
         [](TCanvas& c) { c.SetWindowOrg(-2, -1); c.FillRect(RECT{0, 0, 1, 1}); c.SetWindowOrg(0, 0);
                          // The origin is subtracted from logical coordinates, so under (-2, -1)
                          // the point (0, 0) lands on (2, 1). With the origin back at zero, (7, 5)
                          // is the last pixel of the picture.
                          c.FillRect(RECT{7, 5, 8, 6}); },
         {"........", "..r.....", "........", "........", "........", ".......r"}},
        {"a saved clip is restored with the rest of the state",
         [](TCanvas& c) { const int s = c.SaveDC(); c.IntersectClipRect(RECT{0, 0, 2, 2});
                          // Lime is asked for over the whole bitmap, and the clip lets through
                          // just the 2 x 2 corner.
                          c.Brush().SetColor(clLime); c.FillRect(RECT{0, 0, W, H}); c.RestoreDC(s);
                          // This pixel lies outside the saved clip and must come out red, so it
                          // shows both the clip and the brush colour restored.
                          c.FillRect(RECT{6, 4, 7, 5}); },
         {"gg......", "gg......", "........", "........", "......r.", "........"}},
        {"clips intersect; an excluded rectangle stays untouched",
         [](TCanvas& c) { c.IntersectClipRect(RECT{0, 0, 6, 3}); c.IntersectClipRect(RECT{2, 0, 8, 6});
                          // The two clips leave columns 2 to 5 of rows 0 to 2, and the exclusion
                          // then takes out the single pixel (3, 1).
                          c.ExcludeClipRect(RECT{3, 1, 4, 2}); c.FillRect(RECT{0, 0, W, H}); },
         {"..rrrr..", "..r.rr..", "..rrrr..", "........", "........", "........"}},
        {"a clip set before an origin change stays where it was set",
         [](TCanvas& c) { c.IntersectClipRect(RECT{0, 0, 2, 2}); c.SetWindowOrg(1, 1);
                          // The fill lands one pixel up and to the left but still covers the
                          // corner. Had the clip moved with the origin, only the pixel (0, 0)
                          // would be red.
                          c.FillRect(RECT{0, 0, 8, 6}); },
         {"rr......", "rr......", "........", "........", "........", "........"}},
        {"stretching is nearest neighbour",
         [](TCanvas& c) { c.StretchDraw(RECT{0, 0, 4, 2}, TwoPixels(clRed, clBlue)); },
         {"rrbb....", "rrbb....", "........", "........", "........", "........"}},
        {"colour-key transparency leaves out the key colour",
         [](TCanvas& c) { TBitmap b = TwoPixels(clFuchsia, clLime); b.SetTransparent(true);
                          // The fuchsia source pixel covers columns 0 and 1 after stretching; as
                          // the key colour it leaves them white, and lime fills columns 2 and 3.
                          b.SetTransparentColor(clFuchsia); c.StretchDraw(RECT{0, 0, 4, 1}, b); },
         {"..gg....", "........", "........", "........", "........", "........"}},
        {"the default key colour is the bottom-left pixel",
         [](TCanvas& c) { TBitmap b = TwoPixels(clBlue, clRed); b.SetTransparent(true); c.Draw(5, 2, b); },
         {"........", "........", "......r.", "........", "........", "........"}},
        {"system colours come from the palette table",
         [](TCanvas& c) { c.Brush().SetColor(clBtnFace); c.FillRect(RECT{0, 0, 2, 1}); },
         {"ff......", "........", "........", "........", "........", "........"}},
        {"a region fills its own rectangles",
         [](TCanvas& c) { TRegion r = TRegion::FromRects({RECT{0, 0, 2, 2}, RECT{4, 3, 6, 4}});
                          // The bounding box of the two rectangles is 6 x 4, so a fill of the box
                          // instead of the parts would colour the gap between them.
                          c.FillRegion(r); },
         {"rr......", "rr......", "........", "....rr..", "........", "........"}},
        {"a selected clip region is in device units: the origin does not move it",
         [](TCanvas& c) { c.SetWindowOrg(2, 0); TRegion r(RECT{0, 0, 3, 1}); c.SelectClipRegion(&r);
                          // The fill spans device columns -4 to 5, wide enough to show the whole
                          // region. If the origin of 2 moved the region, one red pixel would
                          // remain instead of three.
                          c.FillRect(RECT{-2, 0, 8, 6}); c.SelectClipRegion(nullptr); },
         {"rrr.....", "........", "........", "........", "........", "........"}},
        {"a clip region intersects the clip there is, in device units",
         [](TCanvas& c) { c.IntersectClipRect(RECT{1, 0, 8, 6}); c.SetWindowOrg(1, 0);
                          // The earlier clip starts at column 1, so the first rectangle loses its
                          // column 0 and keeps columns 1 and 2, while the second stays whole at
                          // (5, 2).
                          c.IntersectClipRegion(TRegion::FromRects({RECT{0, 0, 3, 1}, RECT{5, 2, 6, 3}}));
                          c.FillRect(RECT{-1, 0, 8, 6}); },
         {".rr.....", "........", ".....r..", "........", "........", "........"}},
    };
    return cases;
}

TEST(Canvas, GdiDrawingAtDevicePixelRatioOneAndTwo)
{
    for (const Case& c : Cases()) {
        Check(c, 1.0);
        Check(c, 2.0);
    }
}

TEST(Canvas, AlphaDrawBlendsStraightAlphaAtAConstantOpacity)
{
    TBitmap src(1, 1);
    src.SetPixelFormat(pf32bit);
    src.SetAlphaFormat(afDefined);
    uint8_t* px = src.ScanLine(0);
    px[0] = 0;    // blue
    px[1] = 0;    // green
    px[2] = 255;  // red
    px[3] = 255;  // alpha
    TBitmap dst(1, 1);
    dst.SetPixelFormat(pf24bit);
    dst.Canvas().Brush().SetColor(clWhite);
    dst.Canvas().FillRect(RECT{0, 0, 1, 1});
    // Opaque red at opacity 128 over white keeps red at 255 and takes green and blue to 255 - 128
    // = 127; the tolerance of 2 allows for rounding.
    dst.Canvas().AlphaDraw(RECT{0, 0, 1, 1}, src, RECT{0, 0, 1, 1}, 128);
    const QColor got = dst.Image().pixelColor(0, 0);
    EXPECT_EQ(got.red(), 255);
    EXPECT_NEAR(got.green(), 127, 2);
    EXPECT_NEAR(got.blue(), 127, 2);

    // Half-transparent pixels blend by their own alpha too.
    px = src.ScanLine(0);
    px[3] = 0;
    // The colour bytes still say full red while alpha is 0. Drawn without regard to alpha, green
    // would drop to 0 instead of staying at the 127 left by the first draw.
    dst.Canvas().AlphaDraw(RECT{0, 0, 1, 1}, src, RECT{0, 0, 1, 1}, 255);
    EXPECT_NEAR(dst.Image().pixelColor(0, 0).green(), 127, 2) << "a fully transparent pixel changes nothing";
}

TEST(Canvas, ScanLinesHaveTheSystemsByteOrder)
{
    TBitmap b(2, 1);
    b.SetPixelFormat(pf24bit);
    b.Canvas().SetPixel(1, 0, TColor(RGB(10, 20, 30)));
    const uint8_t* row = b.ScanLine(0);
    ASSERT_NE(row, nullptr);
    // Three bytes a pixel put the second pixel at offset 3, in the order blue, green, red.
    EXPECT_EQ(row[3], 30) << "blue first";
    EXPECT_EQ(row[4], 20);
    EXPECT_EQ(row[5], 10);

    // The picture must survive the change of format, but its rows are laid out anew: with four
    // bytes a pixel the second one starts at offset 4, so the row pointer is fetched again.
    b.SetPixelFormat(pf32bit);
    row = b.ScanLine(0);
    EXPECT_EQ(row[4], 30);
    EXPECT_EQ(row[6], 10);
    EXPECT_EQ(b.ScanLine(1), nullptr) << "rows outside the picture";

    // Three by two logical pixels at ratio 2 are stored as six by four, while Width goes on
    // answering in logical pixels.
    TBitmap sharp(3, 2, 2.0);
    EXPECT_EQ(sharp.DeviceWidth(), 6);
    EXPECT_EQ(sharp.DeviceHeight(), 4);
    EXPECT_EQ(sharp.Width(), 3);
}

TEST(Canvas, DrawTextFlags)
{
    TBitmap b(200, 40);
    TCanvas& c = b.Canvas();
    c.Font().SetName(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    c.Font().SetSize(10);
    // Measured with the font in use, so the comparisons below hold whatever font the system
    // supplies.
    const int plain = c.TextWidth("File");
    RECT r{0, 0, 200, 40};
    c.DrawText("&File", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right - r.left, plain) << "the prefix character takes no room";
    EXPECT_EQ(r.bottom - r.top, c.TextHeight("File"));
    // DT_CALCRECT writes the measured size into the rectangle, so it has to be reset before each
    // measurement.
    r = RECT{0, 0, 200, 40};
    c.DrawText("&File", r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.right - r.left, c.TextWidth("&File"));

    r = RECT{0, 0, 40, 40};
    const int oneLine = c.DrawText("several words that wrap", r, DT_CALCRECT | DT_SINGLELINE);
    r = RECT{0, 0, 40, 40};
    // DrawText returns the height of the text, which grows with the number of lines.
    const int wrapped = c.DrawText("several words that wrap", r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(wrapped, oneLine) << "word breaks make it higher";
    // A word wider than the box cannot be broken at a space, so the limit leaves room for one word
    // beyond the 40 pixels.
    EXPECT_LE(r.right, 40 + c.TextWidth("several")) << "and keep its width";

    // Right-aligned text ends at the right edge; centred text is in the middle.
    auto inkColumns = [&](UINT flags) {
        // Wipes the ink of the previous call; the clear brush then keeps the text from filling a
        // background of its own.
        c.Brush().SetColor(clWhite);
        c.FillRect(RECT{0, 0, 200, 40});
        c.Brush().SetStyle(bsClear);
        c.Font().SetColor(clBlack);
        RECT box{0, 0, 200, 40};
        c.DrawText("Wide", box, flags | DT_SINGLELINE | DT_VCENTER);
        const QImage& img = b.Image();
        int left = -1, right = -1;
        // Columns run from left to right, so the first dark one sets left and the last one seen
        // stays in right. Both remain -1 when nothing dark is found.
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y).lightness() < 128) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
        return std::pair(left, right);
    };
    const auto [leftL, leftR] = inkColumns(DT_LEFT);
    const auto [rightL, rightR] = inkColumns(DT_RIGHT);
    const auto [centreL, centreR] = inkColumns(DT_CENTER);
    EXPECT_LT(leftL, 5);
    EXPECT_GT(rightR, 190);
    // The middle of the ink is compared with the middle of the 200 pixel box; the margin covers
    // the uneven space that glyphs keep at their sides.
    EXPECT_NEAR((centreL + centreR) / 2, 100, 6);
    (void)leftR;
    (void)rightL;

    // An end ellipsis keeps the text inside its box.
    r = RECT{0, 0, 30, 20};
    c.Brush().SetColor(clWhite);
    c.FillRect(RECT{0, 0, 200, 40});
    c.Brush().SetStyle(bsClear);
    // With DT_NOCLIP nothing cuts the text off at the box, so the columns beyond it stay light
    // only if the string itself was shortened.
    c.DrawText("a rather long caption", r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    const QImage& img = b.Image();
    for (int x = 31; x < 200; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_GE(img.pixelColor(x, y).lightness(), 200) << "ink beyond the box at " << x;
}

TEST(Canvas, FocusRectanglesInvertAndDashedPensLeaveGaps)
{
    for (double dpr : {1.0, 2.0}) {
        TBitmap b(10, 6, dpr);
        b.SetPixelFormat(pf24bit);
        TCanvas& c = b.Canvas();
        c.Brush().SetColor(clWhite);
        c.FillRect(RECT{0, 0, 10, 6});
        c.DrawFocusRect(RECT{0, 0, 10, 6});
        // A deep copy, because the second DrawFocusRect changes the bitmap that Image refers to.
        const QImage once = b.Image().copy();
        EXPECT_EQ(once.pixelColor(0, 0), QColor(0, 0, 0)) << "white inverted to black";
        EXPECT_EQ(once.pixelColor(int(5 * dpr), int(3 * dpr)), QColor(255, 255, 255)) << "inside untouched";
        int dark = 0;
        // Samples the first device pixel of each logical one, so the count of 5 in 10 holds at
        // both ratios.
        for (int x = 0; x < 10; ++x)
            dark += once.pixelColor(int(x * dpr), 0).lightness() < 128;
        EXPECT_EQ(dark, 5) << "every other pixel: dotted";
        c.DrawFocusRect(RECT{0, 0, 10, 6});
        EXPECT_EQ(b.Image().pixelColor(0, 0), QColor(255, 255, 255)) << "drawn twice it is gone";

        // The row is white again at this point, so any dark pixel counted below comes from the
        // pen. The clear brush keeps the fill out of it.
        c.Brush().SetStyle(bsClear);
        c.Pen().SetStyle(psDot);
        c.Rectangle(0, 0, 10, 6);
        int gaps = 0;
        for (int x = 0; x < 10; ++x)
            gaps += b.Image().pixelColor(int(x * dpr), 0).lightness() > 128;
        EXPECT_GT(gaps, 0) << "a dotted pen leaves gaps";
        EXPECT_LT(gaps, 10);
    }
}

TEST(Canvas, HandlesAndNestedTargets)
{
    TBitmap a(4, 4), b(4, 4);
    TCanvas& ca = a.Canvas();
    EXPECT_EQ(TCanvas::FromHandle(ca.Handle()), &ca);
    // A made-up handle must be looked up and refused, not cast to a pointer.
    EXPECT_EQ(TCanvas::FromHandle(HDC(uintptr_t(0x1234))), nullptr);
    // A canvas drawing through another's painter draws there, then returns.
    TCanvas c;
    // The canvas borrows the painter of b between BeginOn and End, so its red pixel has to appear
    // in b.
    c.BeginOn(b.Canvas().Painter());
    c.Brush().SetColor(clRed);
    c.FillRect(RECT{0, 0, 1, 1});
    c.End();
    EXPECT_FALSE(c.Active());
    EXPECT_EQ(b.Image().pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(TCanvas().Pixel(0, 0), TColor(-1)) << "an inactive canvas reads nothing";
}

TEST(Regions, CombineWithTheGdisRules)
{
    const TRegion a(RECT{0, 0, 4, 4});
    const TRegion b(RECT{2, 2, 6, 6});
    // One row for each way of combining: the mode, the kind of region that must result, and points
    // that lie inside and outside it.
    struct {
        int mode;
        int kind;
        std::vector<POINT> in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {{2, 2}, {3, 3}}, {{0, 0}, {5, 5}, {4, 4}}},
        {RGN_OR, COMPLEXREGION, {{0, 0}, {5, 5}, {3, 3}}, {{5, 0}, {0, 5}, {6, 6}}},
        {RGN_XOR, COMPLEXREGION, {{0, 0}, {5, 5}}, {{2, 2}, {3, 3}}},
        {RGN_DIFF, COMPLEXREGION, {{0, 0}, {3, 1}}, {{2, 2}, {5, 5}}},
        {RGN_COPY, SIMPLEREGION, {{0, 0}, {3, 3}}, {{4, 4}}},
    };
    // The squares overlap in columns and rows 2 to 3. RGN_AND keeps that one rectangle, hence
    // SIMPLEREGION, and (4, 4) is outside because right and bottom edges are exclusive. RGN_COPY
    // takes the first region alone, so (4, 4) is outside there although b holds it.
    for (const auto& c : cases) {
        TRegion r;
        EXPECT_EQ(r.Combine(a, b, c.mode), c.kind) << c.mode;
        for (POINT p : c.in)
            EXPECT_TRUE(r.Contains(p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
        for (POINT p : c.out)
            EXPECT_FALSE(r.Contains(p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
    }
    TRegion none;
    // The squares do not touch, so the result is empty and has a kind of its own.
    EXPECT_EQ(none.Combine(TRegion(RECT{0, 0, 1, 1}), TRegion(RECT{5, 5, 6, 6}), RGN_AND), NULLREGION);
    TRegion moved(RECT{0, 0, 2, 2});
    // The offset adds to both edges: left 0 + 3 is 3, and bottom 2 + 1 is 3.
    moved.Offset(3, 1);
    const RECT box = moved.Box();
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.bottom, 3);
    EXPECT_TRUE(TRegion(RECT{3, 3, 1, 1}).Empty()) << "an inverted rectangle is empty";
}

TEST(Colours, SystemColoursNoneAndConversions)
{
    EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    // A system colour carries its index in the low byte under a marked high byte; the window frame
    // has index 6. ColorToRGB has to resolve such values through the table before they can be used
    // as colours.
    EXPECT_EQ(uint32_t(clWindowFrame), 0xFF000006u);
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), TColor(RGB(1, 2, 3)));
    EXPECT_EQ(ToQColor(clBlue), QColor(0, 0, 255));
}

} // namespace

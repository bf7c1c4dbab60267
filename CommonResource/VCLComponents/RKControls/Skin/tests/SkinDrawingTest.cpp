// State drawing checked picture by picture against committed references,
// and the geometry behind it checked by number.
#include "SkinDraw.h"
#include "SkinEngine.h"
#include "SkinTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Writes the drawing skin into a temporary folder for each test and loads it into an engine of its
// own, so a test may switch the path without touching the others.
class SkinDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        skintest::WriteSkin(dir.path() / "S", skintest::DrawingSkinXml(), true);
        engine.SetSkinPath(QString::fromStdString((dir.path() / "S").string()));
    }
    // The look that is neither hot nor down, from part 0 of the item; null when the item has no
    // such part.
    TSkinItemState* State(const char16_t* item, bool enabled = true)
    {
        TSkinItemPart* part = engine.GetPart(item, 0);
        return part ? part->GetState(enabled, false, false) : nullptr;
    }
    // Draws into a canvas with the state's rectangle at (4, 4).
    QImage Draw(const char16_t* item, QSize size, bool enabled = true, int frame = 0, qreal dpr = 1)
    {
        // The 8 extra pixels leave a border of 4 on each side, so paint that strays outside the
        // state's rectangle shows in the picture. A missing state leaves the bare canvas.
        QImage img = skintest::Canvas(size.width() + 8, size.height() + 8, dpr);
        QPainter p(&img);
        if (TSkinItemState* s = State(item, enabled))
            s->Draw(p, QRect(QPoint(4, 4), size), frame);
        return img;
    }

    testsupport::TempDir dir;
    TRKSkinEngine engine;
};

// The name serves twice, as the trace in a failure and as the reference picture's name.
struct PictureCase {
    const char* name;
    const char16_t* item;
    QSize size;
    bool enabled;
    int frame;
    qreal dpr;
};

TEST_F(SkinDrawing, StatesMatchTheirReferencePictures)
{
    // Many sizes aim at an edge. Nine has corners of 10, so 12 across or 9 down is less than the
    // 20 they ask for; 21 round an icon of 16 leaves an odd gap of 5, and 10 is smaller than the
    // icon; 25 x 23 cuts the last tiles.
    const PictureCase cases[] = {
        {"nine-slice", u"Nine", {100, 50}, true, 0, 1},
        {"squeeze", u"Nine", {12, 50}, true, 0, 1},
        {"squeeze-both", u"Nine", {14, 9}, true, 0, 1},
        {"centre-ties-even", u"Center", {21, 21}, true, 0, 1},
        {"centre-too-small", u"Center", {10, 10}, true, 0, 1},
        {"tile", u"Tile", {25, 23}, true, 0, 1},
        {"hcentre-tile", u"HTile", {57, 30}, true, 0, 1},
        {"frame-strip", u"Strip", {16, 16}, true, 2, 1},
        {"frame-out-of-range", u"Strip", {16, 16}, true, 5, 1},
        {"key-colour", u"Key", {32, 32}, true, 0, 1},
        {"alpha", u"Alpha", {32, 16}, true, 0, 1},
        {"box-shadow", u"Box", {30, 20}, true, 0, 1},
        {"round-rect", u"Round", {30, 20}, true, 0, 1},
        {"ellipse-double-shadow", u"Ellipse", {30, 20}, true, 0, 1},
        {"frame-sides", u"Frames", {30, 20}, true, 0, 1},
        {"greyed", u"Nine", {60, 40}, false, 0, 1},
        {"nine-slice-scale2", u"Nine", {100, 50}, true, 0, 2},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(skintest::MatchesReference(Draw(c.item, c.size, c.enabled, c.frame, c.dpr), c.name));
    }
}

TEST_F(SkinDrawing, RegionsMatchTheirReferencePictures)
{
    // The region of a state as a picture: white inside, black outside.
    auto picture = [](const QRegion& region, QSize size) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        for (const QRect& r : region)
            p.fillRect(r, Qt::white);
        return img;
    };
    TSkinItemState* key = State(u"Key");
    ASSERT_NE(key, nullptr);
    // The picture is 4 pixels larger than the region asked for, so a region that reaches past its
    // size becomes visible.
    EXPECT_TRUE(skintest::MatchesReference(picture(key->GetRegion(16, 16), {20, 20}), "region-key"));
    EXPECT_TRUE(skintest::MatchesReference(picture(key->GetRegion(40, 24), {44, 28}), "region-key-stretched"));
}

TEST_F(SkinDrawing, NineSlicePiecesKeepTheirCornersAndStretchTheirMiddles)
{
    const QImage img = Draw(u"Nine", {100, 50});
    // Takes coordinates inside the state's rectangle and adds the canvas border of 4.
    auto at = [&](int x, int y) { return QColor(img.pixel(4 + x, 4 + y)); };
    EXPECT_EQ(at(0, 0), QColor(200, 0, 0));
    EXPECT_EQ(at(9, 9), QColor(200, 0, 0));
    // Pixels on both sides of each seam are tested: corners take 0 to 9, the middle 10 to 89 and
    // the right column starts at 90. Exact colours also prove that stretching does not blend
    // neighbouring pieces.
    EXPECT_EQ(at(10, 0), QColor(0, 160, 0));
    EXPECT_EQ(at(89, 9), QColor(0, 160, 0));
    EXPECT_EQ(at(90, 0), QColor(0, 0, 200));
    EXPECT_EQ(at(10, 10), QColor(128, 128, 128));
    EXPECT_EQ(at(89, 39), QColor(128, 128, 128));
    EXPECT_EQ(at(99, 49), QColor(250, 220, 0));
}

TEST(SkinSqueeze, PiecesStayWithinTheSourceAndFillTheTarget)
{
    struct Case {
        int srcW, sL, sR, dstW, dL, dR;
        SqueezedSpan expected;
    };
    // Each row gives source width and margins, target width and margins, then the squeezed
    // margins. In the third the target's 10 + 10 must fit into 12, so each becomes 6; the source
    // margins shrink by the same ratio, 3 * 12 / 20 = 1.8, rounded to 2.
    const Case cases[] = {
        {30, 10, 10, 12, 10, 10, {6, 6, 6, 6}},  // the documented squeeze
        {30, 10, 10, 13, 10, 10, {7, 6, 7, 6}},  // 6.5 each: the left piece takes the odd pixel
        {30, 3, 3, 12, 10, 10, {2, 2, 6, 6}},    // source margins smaller than the target's
        {30, 15, 15, 4, 15, 15, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        const SqueezedSpan s = SqueezeSpan(c.srcW, c.sL, c.sR, c.dstW, c.dL, c.dR);
        EXPECT_EQ(s.sL, c.expected.sL);
        EXPECT_EQ(s.sR, c.expected.sR);
        EXPECT_EQ(s.dL, c.expected.dL);
        EXPECT_EQ(s.dR, c.expected.dR);
        // Source pieces may not overlap or read past the picture, while target pieces must meet
        // exactly, without a gap.
        EXPECT_LE(s.sL + s.sR, c.srcW);
        EXPECT_EQ(s.dL + s.dR, c.dstW);
    }
}

TEST_F(SkinDrawing, CentringRoundsHalvesToEvenAndTilingCoversTheTarget)
{
    // 16 in 21: (21 - 16) / 2 = 2.5 -> 2; the red top rows of the icon start at y 2.
    const QImage img = Draw(u"Center", {21, 21});
    EXPECT_EQ(QColor(img.pixel(4 + 2, 4 + 2)), QColor(200, 0, 0));
    // Together the two pixels pin the icon's left edge to column 2: column 1 is still canvas.
    EXPECT_NE(QColor(img.pixel(4 + 1, 4 + 2)), QColor(200, 0, 0));
    const QImage tiles = Draw(u"Tile", {25, 23});
    // The tiles are 10 wide, so the same colour recurs at 0, 10 and 20, the last tile being cut
    // off at 25.
    for (int x : {0, 10, 20})
        EXPECT_EQ(QColor(tiles.pixel(4 + x, 4 + 5)), QColor(250, 220, 0)) << x;
}

TEST_F(SkinDrawing, ATileNoWiderThanItsMarginsDrawsNoTiles)
{
    // Thin has margins of 10 + 10 in a picture 20 wide, which leaves a middle of width 0. A tiling
    // loop that advances by that width would never end.
    skintest::WriteSkin(dir.path() / "T", R"(<Skin><Graphic Name="test.png"/>
      <Item name="Thin"><Part FillMode="HCenterTile"><State Left="0" Top="0" Width="20" Height="30">
        <Margins Left="10" Right="10" Top="10" Bottom="10"/></State></Part></Item>
      <Item name="Empty"><Part FillMode="tile"><State Left="0" Top="0" Width="0" Height="30"/></Part></Item></Skin>)");
    engine.SetSkinPath(QString::fromStdString((dir.path() / "T").string()));
    QImage img = skintest::Canvas(60, 40);
    QPainter p(&img);
    // What counts is that the call returns at all; its result is not tested. Empty, with no source
    // width, has to report that nothing was drawn.
    EXPECT_NO_FATAL_FAILURE(engine.GetPart(u"Thin", 0)->GetState(true, false, false)->Draw(p, QRect(0, 0, 60, 30)));
    EXPECT_FALSE(engine.GetPart(u"Empty", 0)->GetState(true, false, false)->Draw(p, QRect(0, 0, 60, 30)));
}

TEST_F(SkinDrawing, DrawingNeverChangesTheSharedPicture)
{
    TSkinItemState* nine = State(u"Nine");
    const TSkinPicture* pic = nine->GetBitmap();
    ASSERT_NE(pic, nullptr);
    // A plain QImage assignment would share the pixel buffer, and a write that bypassed Qt's
    // detaching would then change both; copy() takes the pixels themselves.
    const QImage before = pic->image.copy();
    // Plain, keyed and greyed drawing in turn, as the last two are the ones tempted to alter
    // pixels in place.
    Draw(u"Nine", {50, 50});
    Draw(u"Key", {16, 16});
    Draw(u"Nine", {50, 50}, false);
    EXPECT_EQ(pic->image, before);
    // The alpha ramp stays transparent on the left for the part that blends.
    const QImage alpha = Draw(u"Alpha", {16, 16});
    // The canvas compared has the same 24 x 24 size as the drawn one, so the same position shows
    // the same background.
    EXPECT_EQ(QColor(alpha.pixel(4, 4 + 3)), QColor(skintest::Canvas(24, 24).pixel(4, 7)));
}

TEST(SkinRegion, KeyRunsAreCutAndStretchKeepsTheBorders)
{
    // key, key, opaque, key in one row: (0,0,5,2) without (0,0,2,1) and (3,0,4,1)
    QImage row(4, 1, QImage::Format_RGB32);
    const QRgb key = qRgb(255, 0, 255);
    row.setPixel(0, 0, key);
    row.setPixel(1, 0, key);
    row.setPixel(2, 0, qRgb(1, 2, 3));
    row.setPixel(3, 0, key);
    // The key reads the same in TColor's and in QRgb's byte order, so this test does not tell the
    // two apart.
    const QRegion cut = CreateRegionFromBitmap(row, QRect(0, 0, 4, 1), 0xFF00FF);
    // The region starts one pixel larger than the picture each way, 5 x 2 for 4 x 1, so column 4
    // and row 1 remain in it.
    EXPECT_EQ(cut, QRegion(0, 0, 5, 2) - QRegion(0, 0, 2, 1) - QRegion(3, 0, 1, 1));
    std::vector<QRect> rects = GetRegionDataFromBitmap(row, QRect(0, 0, 4, 1), 0xFF00FF);
    QRegion region;
    // QRegion::setRects takes the list as it stands, so the data must already be sorted from top
    // to bottom and left to right, without overlaps.
    region.setRects(rects.data(), int(rects.size()));
    EXPECT_EQ(region, cut) << "the data are the region's rectangles";

    // An alpha picture with key clNone: alpha 0 is cut whatever its colour.
    QImage alpha(2, 1, QImage::Format_ARGB32);
    // Opaque and in the colour used as key above, yet kept, since clNone names no key.
    alpha.setPixel(0, 0, qRgba(255, 0, 255, 255));
    alpha.setPixel(1, 0, qRgba(10, 10, 10, 0));
    rects = GetRegionDataFromBitmap(alpha, QRect(0, 0, 2, 1), clNone);
    region.setRects(rects.data(), int(rects.size()));
    EXPECT_TRUE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(1, 0)));

    // 40 x 30 with margins 10 stretched to 80: left columns keep x, right
    // ones move by 40, the middle is stretched three times.
    std::vector<QRect> cols = {QRect(2, 0, 1, 30), QRect(35, 0, 1, 30), QRect(15, 0, 2, 30)};
    TBorderMargins m;
    m.Left = m.Right = m.Top = m.Bottom = 10;
    // The middle grows from 20 to 60 columns: x 15 becomes 10 + 5 * 3 = 25 and its 2 columns
    // become 6. The height stays 30, so the rows do not move.
    StretchRegionData(cols, QRect(0, 0, 40, 30), m, m, 80, 30);
    EXPECT_EQ(cols[0], QRect(2, 0, 1, 30));
    EXPECT_EQ(cols[1], QRect(75, 0, 1, 30));
    EXPECT_EQ(cols[2], QRect(25, 0, 6, 30));
}

TEST(SkinKeyedStretch, KeyColouredPixelsLeaveTheTargetAsItWas)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 0, 255));
    source.setPixel(1, 0, qRgb(200, 0, 0));
    for (const qreal dpr : {1.0, 2.0}) {
        // The target measures 8 x 4 logical pixels at either ratio, so one set of coordinates
        // serves both.
        QImage target(int(8 * dpr), int(4 * dpr), QImage::Format_RGB32);
        target.setDevicePixelRatio(dpr);
        target.fill(Qt::green);
        QPainter p(&target);
        // The two source pixels are doubled: the key one covers columns 1 and 2, the red one
        // columns 3 and 4, on rows 1 and 2.
        EXPECT_TRUE(StretchBltKeyed(p, QRect(1, 1, 4, 2), source, QRect(0, 0, 2, 1), 0xFF00FF));
        // An empty target or source is refused; the green checks below would reveal anything drawn
        // by these calls.
        EXPECT_FALSE(StretchBltKeyed(p, QRect(1, 1, 0, 2), source, QRect(0, 0, 2, 1), 0xFF00FF));
        EXPECT_FALSE(StretchBltKeyed(p, QRect(1, 1, 4, 2), source, QRect(0, 0, 0, 1), 0xFF00FF));
        p.end();
        auto at = [&](int x, int y) { return QColor(target.pixel(int(x * dpr), int(y * dpr))); };
        EXPECT_EQ(at(1, 1), QColor(Qt::green)) << "under the key: kept, dpr " << dpr;
        EXPECT_EQ(at(2, 2), QColor(Qt::green));
        EXPECT_EQ(at(3, 1), QColor(200, 0, 0)) << "stretched twice, nearest pixel";
        EXPECT_EQ(at(4, 2), QColor(200, 0, 0));
        EXPECT_EQ(at(5, 1), QColor(Qt::green)) << "nothing past the target";
        EXPECT_EQ(at(3, 3), QColor(Qt::green));
    }
}

TEST(SkinPictures, AlphaRowsPixelsAndRectangles)
{
    QImage a(4, 4, QImage::Format_ARGB32);
    a.fill(qRgba(10, 20, 30, 0));
    SetBitmapAlphaRect(a, QRect(1, 1, 2, 2), 255);
    EXPECT_EQ(qAlpha(a.pixel(1, 1)), 255);
    EXPECT_EQ(qAlpha(a.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(a.pixel(3, 2)), 0) << "outside the rectangle";
    EXPECT_EQ(QColor(a.pixel(2, 2)).red(), 10) << "the colour stays";
    SetBitmapAlpha(a, 128);
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 128);
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(qRgb(1, 2, 3));
    SetBitmapAlpha(opaque, 0);
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(1, 2, 3)) << "a picture without alpha is left alone";

    // Every pixel gets its own colour, and alpha varies by column, so a shifted copy or one that
    // lost its alpha cannot match.
    QImage source(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixel(x, y, qRgba(x * 60, y * 60, 0, 100 + x));
    QImage rows(4, 4, QImage::Format_ARGB32);
    rows.fill(0);
    // Moves the square by one column: (1, 1) lands at (2, 1) and (2, 2) at (3, 2), while the rest
    // keeps its zeros.
    EXPECT_TRUE(CopyBitmapRows32(source, rows, QRect(1, 1, 2, 2), 2, 1));
    EXPECT_EQ(rows.pixel(2, 1), source.pixel(1, 1)) << "alpha included";
    EXPECT_EQ(rows.pixel(3, 2), source.pixel(2, 2));
    EXPECT_EQ(rows.pixel(1, 1), 0u);
    QImage rgb24(4, 4, QImage::Format_RGB888);
    EXPECT_FALSE(CopyBitmapRows32(source, rgb24, QRect(0, 0, 2, 2), 0, 0)) << "32 bits per pixel only";

    QImage same(4, 4, QImage::Format_ARGB32), smaller(3, 4, QImage::Format_ARGB32);
    smaller.fill(0);
    EXPECT_TRUE(CopyBitmapPixels(same, source));
    EXPECT_EQ(same, source);
    // Different sizes are refused as a whole; no part of the picture is copied.
    EXPECT_FALSE(CopyBitmapPixels(smaller, source));
    EXPECT_EQ(smaller.pixel(0, 0), 0u);

    QImage twice = source.scaled(8, 8);
    twice.setDevicePixelRatio(2);
    QImage cut;
    // At ratio 2 the logical square from (1, 1) covers device pixels 2 to 5 each way, hence a cut
    // of 4 x 4 whose first pixel is the source's (2, 2).
    ASSERT_TRUE(CopyBitmapRect(twice, QRect(1, 1, 2, 2), cut));
    EXPECT_EQ(cut.size(), QSize(4, 4)) << "logical rectangle, the picture's own pixels";
    EXPECT_EQ(cut.devicePixelRatio(), 2.0);
    EXPECT_EQ(cut.pixel(0, 0), twice.pixel(2, 2));
    EXPECT_EQ(cut.format(), twice.format());
}

TEST(SkinPictures, GreyedGraphicsUseTheLuminanceWeightsAndKeepAlpha)
{
    QImage glyph(2, 1, QImage::Format_ARGB32);
    glyph.setPixel(0, 0, qRgba(255, 0, 0, 255));
    glyph.setPixel(1, 0, qRgba(0, 0, 255, 0));
    QImage target(4, 2, QImage::Format_ARGB32);
    target.fill(qRgba(0, 255, 0, 255));
    QPainter p(&target);
    // Each glyph pixel covers two target columns, so x 1 shows the red one and x 3 the transparent
    // one.
    DrawGraphicGrayed(p, glyph, QRect(0, 0, 4, 2));
    p.end();
    EXPECT_EQ(QColor(target.pixel(1, 1)), QColor(76, 76, 76)) << "0.299 of red";
    EXPECT_EQ(QColor(target.pixel(3, 0)), QColor(0, 255, 0)) << "a transparent pixel shows the target";
}

TEST(SkinGrey, RedBecomesItsLuminance)
{
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(255, 0, 255));
    GrayscaleBitmap(img, 0xFF00FF);
    // 77 here but 76 from DrawGraphicGrayed for the same red: the two ways of greying are not
    // interchangeable.
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(77, 77, 77));
    EXPECT_EQ(QColor(img.pixel(1, 0)), QColor(255, 0, 255));  // the keep colour stays
}

TEST(SkinProgress, PlainBarFillsItsShareAndAnEmptyRangeDrawsAnEmptyBar)
{
    QImage img(102, 10, QImage::Format_RGB32);
    img.fill(Qt::gray);
    {
        // The block ends the painter before the pixels are read.
        QPainter p(&img);
        DrawProgressBar(p, QRect(0, 0, 102, 10), nullptr, nullptr, 50, 0, 100, false);
    }
    // Half of a bar 102 wide ends around column 50, so 50 is still filled and 52 is not.
    EXPECT_EQ(QColor(img.pixel(50, 5)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(52, 5)), Qt::white);
    // One range is empty and one runs backwards, which would mean a division by zero or a negative
    // share. The grey fill makes the white pixel prove that the empty bar was drawn at all.
    for (auto [pos, min, max] : {std::tuple{5, 7, 7}, std::tuple{3, 10, 2}}) {
        img.fill(Qt::gray);
        QPainter p(&img);
        DrawProgressBar(p, QRect(0, 0, 102, 10), nullptr, nullptr, pos, min, max, true);
        p.end();
        EXPECT_EQ(QColor(img.pixel(3, 2)), Qt::white) << min << ".." << max;
    }
}

} // namespace

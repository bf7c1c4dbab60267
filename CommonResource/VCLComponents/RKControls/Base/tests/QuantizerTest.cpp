/*
 * Exercises the octree colour quantizer end to end: constructor limits, the order of palette
 * entries, exact mapping of small colour sets, merging of large ones, and the dithered output. A
 * test builds a TOctreeQuantizer, lets ReduceImage fill its octree and palette, then inspects the
 * resulting indexed image or the tree itself. ReferenceMap repeats the dithering with a plain
 * full-size error matrix and asks the same quantizer for palette entries, so ReduceImage must have
 * run on that object first.
 */
#include "Quantizer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

// Construction is the whole action; the quantizer is discarded at once. An exception of another
// type than Exception passes through and fails the calling test.
std::string ErrorOf(int colors, int bits)
{
    try {
        TOctreeQuantizer q(colors, bits);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

// The octree path of a colour: bit 7 of red, green, blue, then bit 6 ...;
// depth-first order of the leaves is the order of these keys.
uint32_t PathKey(QRgb c)
{
    // Eight levels of three bits fill the low 24 bits of the key. Pure blue takes child 1 at each
    // level and gives 0x249249, pure red takes child 4 and gives 0x924924, so blue sorts first.
    uint32_t key = 0;
    for (int level = 0; level < 8; ++level)
        key = key << 3 | uint32_t(TOctreeNode::ChildIndex(c, level));
    return key;
}

// Stucki diffusion in serpentine order over a full error matrix, as a
// reference for the rotating three-row ditherer.
QImage ReferenceMap(TOctreeQuantizer& q, const QImage& argb)
{
    const int w = argb.width(), h = argb.height();
    // Two spare rows below and two spare columns on either side take the error that falls outside
    // the picture, so the spreading loop needs no edge cases. E shifts x by 2 to make x = -2 the
    // first column.
    std::vector<std::vector<int>> err(size_t(h + 2) * 3, std::vector<int>(size_t(w + 4), 0));
    auto E = [&](int y, int c, int x) -> int& { return err[size_t(y * 3 + c)][size_t(x + 2)]; };
    QImage out(w, h, QImage::Format_Indexed8);
    out.setColorCount(256);
    out.fill(0);
    // The weights add up to 12 + 20 + 10 = 42, the divisor applied when the error is read back.
    // The matrix holds the weighted sums undivided, so rounding happens once per pixel and
    // channel.
    const int weights[3][5] = {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}};
    for (int y = 0; y < h; ++y) {
        // On odd rows d is -1, which reverses both the walk and the kernel, so the weights 8 and 4
        // of the current row still fall on pixels not yet mapped.
        const int d = y % 2 == 0 ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = d > 0 ? i : w - 1 - i;
            const QRgb p = argb.pixel(x, y);
            const int ch[3] = {qRed(p), qGreen(p), qBlue(p)};
            int v[3];
            // The division truncates towards zero, so the rounding is not symmetric: a sum of 30
            // gives 51 / 42 = 1, but -30 gives -9 / 42 = 0. An exact match with ReduceImage
            // depends on keeping this form.
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(ch[c] + (E(y, c, x) + 21) / 42, 0, 255);
            QRgb chosen;
            out.setPixel(x, y, uint(q.PaletteIndexOf(qRgb(v[0], v[1], v[2]), &chosen)));
            // The error is taken from the clamped value v, not from the raw sum, so whatever the
            // clamp cut off is not passed on.
            const int got[3] = {qRed(chosen), qGreen(chosen), qBlue(chosen)};
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    for (int k = -2; k <= 2; ++k)
                        if (y + r < h + 2)
                            E(y + r, c, x + k * d) += weights[r][k + 2] * (v[c] - got[c]);
        }
    }
    return out;
}

} // namespace

// The limits are probed just outside the accepted ranges, 2 to 255 colours and 1 to 8 bits, and
// the last line takes both lower bounds together.
TEST(Quantizer, ConstructorLimits)
{
    EXPECT_EQ(ErrorOf(256, 8), "The number of colors should be less than 256");
    EXPECT_EQ(ErrorOf(255, 0), "This should be between 1 and 8");
    EXPECT_EQ(ErrorOf(255, 9), "This should be between 1 and 8");
    EXPECT_EQ(ErrorOf(1, 8), "The number of colors should be at least 2");
    EXPECT_EQ(ErrorOf(2, 1), "no error");
}

TEST(Quantizer, RedAndBlueGivePaletteInOctreeOrder)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xFFFF0000u);
    image.setPixel(1, 0, 0xFF0000FFu);
    TOctreeQuantizer q(255, 8);
    const QImage result = q.ReduceImage(image);
    ASSERT_EQ(result.format(), QImage::Format_Indexed8);
    const QVector<QRgb> palette = result.colorTable();
    // The colour table has 256 entries even for two colours; the leaves fill it from the front and
    // the last entry is opaque black.
    ASSERT_EQ(palette.size(), 256);
    EXPECT_EQ(palette[0], 0xFF0000FFu); // child index 1 (blue) before 4 (red)
    EXPECT_EQ(palette[1], 0xFFFF0000u);
    EXPECT_EQ(palette[255], 0xFF000000u);
    EXPECT_EQ(result.pixelIndex(0, 0), 1);
    EXPECT_EQ(result.pixelIndex(1, 0), 0);
    EXPECT_EQ(q.PaletteIndexOf(0x00FF0000u, nullptr), 255); // transparent: the reserved entry
}

TEST(Quantizer, FewColoursKeepAnEntryEachAndMapExactly)
{
    QImage image(20, 15, QImage::Format_ARGB32);
    std::vector<QRgb> colours;
    // A fixed seed gives the same 200 colours on each run.
    QRandomGenerator random(7);
    while (colours.size() < 200) {
        const QRgb c = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        if (std::find(colours.begin(), colours.end(), c) == colours.end())
            colours.push_back(c);
    }
    // 7 and 200 have no common factor, so the first 200 of the 300 pixels visit each colour once.
    // The leaf count of 200 below relies on that.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, colours[size_t((y * 20 + x) * 7 % 200)]);
    TOctreeQuantizer q(255, 8);
    const QImage result = q.ReduceImage(image);
    EXPECT_EQ(q.Octree().LeafCount(), 200);
    std::vector<QRgb> expected = colours;
    std::sort(expected.begin(), expected.end(), [](QRgb a, QRgb b) { return PathKey(a) < PathKey(b); });
    const QVector<QRgb> palette = result.colorTable();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(palette[int(i)], expected[i]) << i;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(palette[result.pixelIndex(x, y)], image.pixel(x, y)) << x << "," << y;
}

TEST(Quantizer, ManyColoursAreMergedDeepestFirstAndDithered)
{
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    TOctreeQuantizer q(255, 8);
    const QImage result = q.ReduceImage(image);
    const int leaves = q.Octree().LeafCount();
    EXPECT_LE(leaves, 254);
    // Before the last merge there were at least 255 leaves, and 255 - 7 = 248 is the lowest count
    // it can leave.
    EXPECT_GE(leaves, 254 - 6); // one merge removes at most seven leaves
    // Only the deepest level is ever merged, so the leaves lie on at most
    // two neighbouring levels.
    int shallowest = 9, deepest = 0;
    std::function<void(TOctreeNode*, int)> walk = [&](TOctreeNode* n, int depth) {
        if (n->Leaf) {
            shallowest = std::min(shallowest, depth);
            deepest = std::max(deepest, depth);
            return;
        }
        for (auto& c : n->Children)
            if (c)
                walk(c.get(), depth + 1);
    };
    walk(q.Octree().Root(), 0);
    EXPECT_LE(deepest - shallowest, 1);
    // A leaf at depth 8 would mean that the full-depth level had not been merged away completely.
    EXPECT_LT(deepest, 8);

    TOctreeQuantizer again(255, 8);
    const QImage fresh = again.ReduceImage(image);
    // The reference uses the palette that ReduceImage has just left in this quantizer, so the two
    // calls cannot change places.
    const QImage reference = ReferenceMap(again, image.convertToFormat(QImage::Format_ARGB32));
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // An index at or above the leaf count would point at an unused entry or at the
            // reserved one.
            ASSERT_LT(fresh.pixelIndex(x, y), leaves);
            differing += fresh.pixelIndex(x, y) != reference.pixelIndex(x, y);
        }
    EXPECT_EQ(differing, 0);
}

TEST(Quantizer, SecondRowRunsRightToLeft)
{
    // Row 0 ends on a colour between the palette's two; its error must reach
    // row 1 at its last pixel, which is mapped first there.
    QImage image(4, 2, QImage::Format_ARGB32);
    const QRgb dark = qRgb(0, 0, 0), light = qRgb(250, 250, 250), mid = qRgb(100, 100, 100);
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 0, x == 3 ? mid : dark);
        image.setPixel(x, 1, mid);
    }
    // With this pixel the picture holds three distinct colours for two palette entries, so some
    // mapping error must arise and be spread.
    image.setPixel(0, 1, light);
    TOctreeQuantizer q(3, 8); // two colours
    const QImage result = q.ReduceImage(image);
    const QImage reference = ReferenceMap(q, image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(result.pixelIndex(x, y), reference.pixelIndex(x, y)) << x << "," << y;
}

TEST(Quantizer, EmptyPictureRaises)
{
    TOctreeQuantizer q(255, 8);
    EXPECT_THROW(q.ReduceImage(QImage()), Exception);
}

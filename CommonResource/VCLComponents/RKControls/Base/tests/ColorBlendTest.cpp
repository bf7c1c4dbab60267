/*
 * Checks row blending of 32-bit ARGB pixels and two picture-level blend calls against fixed
 * values. The row procedures write over the destination they read, so the helpers pass a by-value
 * copy and return it, and the longer tests start each run from a fresh copy or refill. The plain
 * and packed arithmetic round differently, so each has its own constants; the vector routes are
 * then held to the packed results bit for bit. The picture tests use those row results as expected
 * values and add clipping, stretching, origins and pixel depth.
 */
#include "ColorBlend.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <vector>

using namespace colorblend;

namespace {

// Blends a single pixel: dest is a by-value parameter, so its address can be handed to the
// procedure as a one-pixel row and the changed copy returned.
uint32_t Row(TBlendRowProc proc, uint32_t source, uint32_t dest)
{
    proc(&source, &dest, 1);
    return dest;
}

uint32_t Master(TBlendRowMasterProc proc, uint32_t source, uint32_t dest, int master)
{
    proc(&source, &dest, 1, master);
    return dest;
}

QImage Filled(int w, int h, uint32_t value, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(value);
    return image;
}

} // namespace

TEST(ColorBlend, TheRulesOwnExamples)
{
    // Source alpha 128 over opaque blue: red is 255 x 128 / 255 = 128 (80), blue 255 x 127 / 255 =
    // 127 (7F), alpha (128 x 128 + 255 x 127) / 255 = 191 (BF). The packed arithmetic below lands
    // one higher in blue and alpha.
    EXPECT_EQ(Row(BlendRowPlain, 0x80FF0000u, 0xFF0000FFu), 0xBF80007Fu);
    EXPECT_EQ(Row(BlendRowPacked, 0x80FF0000u, 0xFF0000FFu), 0xC0800080u);
    // Even at master 255, opaque white over black reaches only 254 per channel, not 255. The two
    // kinds also differ in alpha: the plain code leaves 0, the packed code FF.
    EXPECT_EQ(Master(BlendRowMasterPlain, 0xFFFFFFFFu, 0xFF000000u, 255), 0x00FEFEFEu);
    EXPECT_EQ(Master(BlendRowMasterPacked, 0xFFFFFFFFu, 0xFF000000u, 255), 0xFFFEFEFEu);
    // A master of 0 must leave the destination untouched whatever the source alpha is, including
    // fully opaque.
    for (uint32_t a : {1u, 128u, 254u, 255u}) {
        const uint32_t source = (a << 24) | 0x123456u;
        EXPECT_EQ(Master(BlendRowMasterPlain, source, 0xFF0000FFu, 0), 0xFF0000FFu);
        EXPECT_EQ(Master(BlendRowMasterPacked, source, 0xFF0000FFu, 0), 0xFF0000FFu);
    }
    // Transparent sources leave the destination; opaque ones are copied.
    for (TBlendRowProc proc : {BlendRowPlain, BlendRowPacked}) {
        EXPECT_EQ(Row(proc, 0x00FFFFFFu, 0x11223344u), 0x11223344u);
        EXPECT_EQ(Row(proc, 0xFF010203u, 0x11223344u), 0xFF010203u);
    }
}

TEST(ColorBlend, PackedRoutesAgreeWithThePlainCodeOfTheirArithmetic)
{
    // The fixed seed repeats the same pixels on each run, so a reported route and length can be
    // reproduced.
    QRandomGenerator random(42);
    struct Route {
        const char* name;
        TBlendRowProc row;
        TBlendRowMasterProc master;
    };
    std::vector<Route> routes = {{"sse2", BlendRowSSE2, BlendRowMasterSSE2}, {"selected", BlendRow, BlendRowMaster}};
    // AVX2 instructions fault on a processor without them, so this route joins only after the
    // check.
    if (HasAVX2())
        routes.push_back({"avx2", BlendRowAVX2, BlendRowMasterAVX2});
    // SSE2 registers hold 4 such pixels and AVX2 registers 8, so lengths 0 to 37 cover empty rows,
    // rows shorter than a register and each possible remainder; 37 is four groups of 8 and 5 left
    // over.
    for (int length = 0; length <= 37; ++length) {
        std::vector<uint32_t> source(static_cast<size_t>(length)), dest(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            // About a quarter of the pixels are transparent and a quarter opaque, so the special
            // alphas 0 and 255 turn up next to mixed ones within one register.
            const uint32_t pick = random.bounded(4u);
            const uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : random.bounded(256u);
            source[size_t(i)] = (alpha << 24) | (random.generate() & 0xFFFFFFu);
            dest[size_t(i)] = random.generate();
        }
        std::vector<uint32_t> expected = dest;
        BlendRowPacked(source.data(), expected.data(), length);
        for (const Route& r : routes) {
            std::vector<uint32_t> got = dest;
            r.row(source.data(), got.data(), length);
            ASSERT_EQ(got, expected) << r.name << " length " << length;
        }
        for (int master : {0, 1, 100, 128, 254, 255}) {
            std::vector<uint32_t> expectedMaster = dest;
            BlendRowMasterPacked(source.data(), expectedMaster.data(), length, master);
            for (const Route& r : routes) {
                std::vector<uint32_t> got = dest;
                r.master(source.data(), got.data(), length, master);
                ASSERT_EQ(got, expectedMaster) << r.name << " master " << master << " length " << length;
            }
        }
    }
#if defined(__x86_64__)
    EXPECT_TRUE(HasMMX);
#endif
}

TEST(ColorBlend, CountsOfZeroOrLessBlendNothing)
{
    // A count of -3 taken as an unsigned size would run far past these single pixels.
    uint32_t source = 0x80FFFFFFu, dest = 0x12345678u;
    for (TBlendRowProc proc : {BlendRowPlain, BlendRowPacked, BlendRowSSE2, BlendRow}) {
        proc(&source, &dest, 0);
        proc(&source, &dest, -3);
    }
    EXPECT_EQ(dest, 0x12345678u);
}

TEST(ColorBlend, AlphaBlendBitmapNeedsThirtyTwoBitsAndClips)
{
    QImage dest = Filled(4, 4, 0xFF000000u);
    const QImage rgb24 = Filled(4, 4, 0xFFFFFFFFu, QImage::Format_RGB888);
    EXPECT_FALSE(AlphaBlendBitmap(dest, rgb24, 0, 0, 4, 4, 0, 0, 255));
    QImage dest24 = Filled(4, 4, 0xFF000000u, QImage::Format_RGB888);
    EXPECT_FALSE(AlphaBlendBitmap(dest24, Filled(4, 4, 0xFFFFFFFFu), 0, 0, 4, 4, 0, 0, 255));
    EXPECT_EQ(dest.pixel(0, 0), 0xFF000000u);
    // QImage::pixel reports alpha FF for a format without alpha, so the whole value can be
    // compared here.
    EXPECT_EQ(dest24.pixel(0, 0), 0xFF000000u);

    const QImage white = Filled(3, 3, 0xFFFFFFFFu);
    // Reaches past the right and bottom of dest and the left of source.
    ASSERT_TRUE(AlphaBlendBitmap(dest, white, 2, 0, 5, 5, -1, 2, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool blended = x == 3 && y >= 2; // source columns 0.. map to dest x 3..
            // White over black at master 255 gives 254 per channel, hence FE. Alpha is masked off
            // because this check is about where the colour lands.
            EXPECT_EQ(uint32_t(dest.pixel(x, y)) & 0xFFFFFFu, blended ? 0xFEFEFEu : 0u)
                << x << "," << y;
        }
}

TEST(ColorBlend, SoftAlphaBlendRoutes)
{
    const QImage source = Filled(2, 2, 0x80FF0000u);
    QImage dest = Filled(2, 2, 0xFF0000FFu);
    // TBlendDC takes a non-const QImage pointer, so a const source needs the cast.
    TBlendDC s{const_cast<QImage*>(&source), {}};
    TBlendDC d{&dest, {}};
    // The last argument is packed: the top byte picks the alpha format (1 per pixel, 0 constant
    // only) and the next byte is the constant. A source width of 0 or a height of -1 returns
    // false.
    EXPECT_FALSE(SoftAlphaBlend(d, 0, 0, 2, 2, s, 0, 0, 0, 2, 0x01FF0000u));
    EXPECT_FALSE(SoftAlphaBlend(d, 0, 0, 2, 2, s, 0, 0, 2, -1, 0x01FF0000u));

    // Per-pixel alpha at constant 255: BlendRow.
    ASSERT_TRUE(SoftAlphaBlend(d, 0, 0, 2, 2, s, 0, 0, 2, 2, 0x01FF0000u));
    EXPECT_EQ(uint32_t(dest.pixel(1, 1)), Row(BlendRow, 0x80FF0000u, 0xFF0000FFu));

    // Per-pixel alpha with a constant below 255: BlendRowMaster.
    dest.fill(0xFF0000FFu);
    ASSERT_TRUE(SoftAlphaBlend(d, 0, 0, 2, 2, s, 0, 0, 2, 2, 0x01800000u));
    EXPECT_EQ(uint32_t(dest.pixel(0, 0)), Master(BlendRowMaster, 0x80FF0000u, 0xFF0000FFu, 128));

    // Constant alpha only: ((f - d) x c + d x 256) >> 8 without rounding.
    dest.fill(0xFF0000FFu);
    // The source's own alpha of 128 does not weigh the colours here; it is blended like any other
    // channel.
    ASSERT_TRUE(SoftAlphaBlend(d, 0, 0, 2, 2, s, 0, 0, 2, 2, 0x00400000u));
    // red (255 x 64) >> 8 = 63, blue (255 x 192) >> 8 = 191, alpha (128 x 64 + 255 x 192) >> 8 = 223
    EXPECT_EQ(uint32_t(dest.pixel(0, 1)), 0xDF3F00BFu);

    // Another alpha format does nothing.
    dest.fill(0xFF0000FFu);
    // The call still returns true, so the result does not tell a caller whether anything was
    // drawn.
    EXPECT_TRUE(SoftAlphaBlend(d, 0, 0, 2, 2, s, 0, 0, 2, 2, 0x02FF0000u));
    EXPECT_EQ(uint32_t(dest.pixel(0, 0)), 0xFF0000FFu);
}

TEST(ColorBlend, SoftAlphaBlendStretchesOriginsAndClips)
{
    // A different source size scales the source first.
    const QImage red = Filled(1, 1, 0xFFFF0000u);
    QImage dest = Filled(4, 4, 0xFF000000u);
    TBlendDC d{&dest, {}};
    TBlendDC s{const_cast<QImage*>(&red), {}};
    // The single red pixel is stretched to 3 x 2 at (1,1), covering x 1 to 3 and y 1 to 2. Pixels
    // (0,0) and (3,3) lie just outside and must stay black.
    ASSERT_TRUE(SoftAlphaBlend(d, 1, 1, 3, 2, s, 0, 0, 1, 1, 0x01FF0000u));
    EXPECT_EQ(uint32_t(dest.pixel(0, 0)), 0xFF000000u);
    EXPECT_EQ(uint32_t(dest.pixel(1, 1)), 0xFFFF0000u);
    EXPECT_EQ(uint32_t(dest.pixel(3, 2)), 0xFFFF0000u);
    EXPECT_EQ(uint32_t(dest.pixel(3, 3)), 0xFF000000u);

    // A picture of another depth goes through 32-bit copies with the same result.
    const QImage half = Filled(3, 3, 0x80FFFFFFu);
    QImage dest24 = Filled(3, 3, 0xFF000000u, QImage::Format_RGB888);
    QImage dest32 = Filled(3, 3, 0xFF000000u, QImage::Format_RGB32);
    TBlendDC h{const_cast<QImage*>(&half), {}};
    TBlendDC d24{&dest24, {}};
    TBlendDC d32{&dest32, {}};
    ASSERT_TRUE(SoftAlphaBlend(d24, 0, 0, 3, 3, h, 0, 0, 3, 3, 0x01FF0000u));
    ASSERT_TRUE(SoftAlphaBlend(d32, 0, 0, 3, 3, h, 0, 0, 3, 3, 0x01FF0000u));
    EXPECT_EQ(dest24.pixel(1, 1) & 0xFFFFFFu, dest32.pixel(1, 1) & 0xFFFFFFu);
    // Without this check two untouched black pictures would also agree.
    EXPECT_NE(dest24.pixel(1, 1) & 0xFFFFFFu, 0u);

    // Window origins move the rows; areas outside either picture are left out.
    QImage target = Filled(4, 4, 0xFF000000u);
    const QImage white = Filled(2, 2, 0xFFFFFFFFu);
    TBlendDC t{&target, QPoint(-1, -1)}; // logical (-1,-1) is pixel (0,0)
    TBlendDC w{const_cast<QImage*>(&white), QPoint(0, 0)};
    // A pixel is the logical position minus the origin: 1 - (-1) = 2, so the white square fills
    // pixels 2 to 3 and (1,1) stays black.
    ASSERT_TRUE(SoftAlphaBlend(t, 1, 1, 2, 2, w, 0, 0, 2, 2, 0x01FF0000u));
    EXPECT_EQ(uint32_t(target.pixel(2, 2)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(target.pixel(1, 1)), 0xFF000000u);
    // Logical 0 is pixel 1 and pairs with source -1, so source 0 falls on pixel 2. Pixel (3,1)
    // would need source row -1 and is left alone.
    ASSERT_TRUE(SoftAlphaBlend(t, 0, 0, 4, 4, w, -1, -1, 4, 4, 0x01FF0000u));
    EXPECT_EQ(uint32_t(target.pixel(3, 3)), 0xFFFFFFFFu); // source (-1..2) clipped to 0..1
    EXPECT_EQ(uint32_t(target.pixel(3, 1)), 0xFF000000u);
    EXPECT_EQ(uint32_t(target.pixel(0, 0)), 0xFF000000u);
}

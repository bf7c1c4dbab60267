#include "ColourConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A planar 4:2:0 picture with its own planes, pre-filled with a marker.
struct Planes {
    int w, h, cw, ch;
    std::vector<uint8_t> y, u, v;
    Planes(int width, int height, uint8_t fill = 0xAA)
        : w(width), h(height), cw((width + 1) / 2), ch((height + 1) / 2),
          y(size_t(w) * h, fill), u(size_t(cw) * ch, fill), v(size_t(cw) * ch, fill) {}
};

std::vector<uint8_t> SolidRGB32(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = b;
        px[i + 1] = g;
        px[i + 2] = r;
        px[i + 3] = 0;
    }
    return px;
}

BITMAPINFOHEADER Header(int w, int h, int bits)
{
    BITMAPINFOHEADER hdr{};
    hdr.biSize = 40;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = WORD(bits);
    return hdr;
}

} // namespace

TEST(RGB32ToYUV420, WhiteAndBlackMapToStudioRange)
{
    struct Case {
        uint8_t value;
        uint8_t y;
    } cases[] = {{255, 235}, {0, 16}};
    for (const Case& c : cases) {
        Planes p(4, 4);
        auto px = SolidRGB32(4, 4, c.value, c.value, c.value);
        EXPECT_EQ(RGB32ToYUV420(px.data(), 16, p.y.data(), p.u.data(), p.v.data(), 4, 2, 2, 4, 4), 0);
        for (uint8_t s : p.y)
            EXPECT_EQ(s, c.y);
        for (size_t i = 0; i < p.u.size(); ++i) {
            EXPECT_EQ(p.u[i], 128);
            EXPECT_EQ(p.v[i], 128);
        }
    }
}

TEST(RGB32ToYUV420, SizeAndPointerErrors)
{
    Planes p(3, 2);
    auto px = SolidRGB32(3, 2, 255, 255, 255);
    EXPECT_EQ(RGB32ToYUV420(px.data(), 12, p.y.data(), p.u.data(), p.v.data(), 3, 2, 2, 1, 2), -6);
    EXPECT_EQ(p.y[0], 0xAA) << "a refused picture is not written";
    EXPECT_EQ(RGB32ToYUV420(px.data(), 12, p.y.data(), nullptr, p.v.data(), 3, 2, 2, 3, 2), -8);

    EXPECT_EQ(RGB32ToYUV420(px.data(), 12, p.y.data(), p.u.data(), p.v.data(), 3, 2, 2, 3, 2), 35);
    EXPECT_EQ(p.y[0], 235);
    EXPECT_EQ(p.y[1], 235);
    EXPECT_EQ(p.y[2], 0xAA) << "the odd last column stays unwritten";
    EXPECT_EQ(p.y[5], 0xAA);
}

TEST(YUV420ToRGB32, BlackWhiteAndErrors)
{
    struct Case {
        uint8_t y;
        uint8_t rgb;
    } cases[] = {{16, 0}, {235, 255}};
    for (const Case& c : cases) {
        Planes p(4, 2);
        std::fill(p.y.begin(), p.y.end(), c.y);
        std::fill(p.u.begin(), p.u.end(), 128);
        std::fill(p.v.begin(), p.v.end(), 128);
        std::vector<uint8_t> out(4 * 2 * 4, 0x11);
        EXPECT_EQ(YUV420ToRGB32(p.y.data(), p.u.data(), p.v.data(), 4, 2, 2, out.data(), 16, 4, 2, 7), 0);
        for (size_t i = 0; i < out.size(); i += 4) {
            EXPECT_EQ(out[i], c.rgb);
            EXPECT_EQ(out[i + 1], c.rgb);
            EXPECT_EQ(out[i + 2], c.rgb);
            EXPECT_EQ(out[i + 3], 7) << "the fourth byte is the alpha argument";
        }
    }
    Planes p(2, 2);
    std::vector<uint8_t> out(16);
    EXPECT_EQ(YUV420ToRGB32(p.y.data(), nullptr, p.v.data(), 2, 1, 1, out.data(), 8, 2, 2, 0), -8);
    EXPECT_EQ(YUV420ToRGB32(p.y.data(), p.u.data(), p.v.data(), 2, 1, 1, out.data(), 8, 0, 2, 0), -6);
}

TEST(ColourConvert, RoundTripKeepsColoursClose)
{
    const int w = 16, h = 8;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    // Colours constant over each 2 x 2 block so that chroma subsampling loses nothing.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            uint8_t* o = &px[(size_t(r) * w + c) * 4];
            o[0] = uint8_t(40 + (c / 2) * 25);
            o[1] = uint8_t(200 - (r / 2) * 40);
            o[2] = uint8_t(30 + ((r / 2 + c / 2) % 4) * 60);
        }
    Planes p(w, h);
    ASSERT_EQ(RGB32ToYUV420(px.data(), w * 4, p.y.data(), p.u.data(), p.v.data(), w, p.cw, p.cw, w, h), 0);
    // Compare only even columns: odd columns take chroma averaged with the next pair.
    std::vector<uint8_t> back(px.size());
    ASSERT_EQ(YUV420ToRGB32(p.y.data(), p.u.data(), p.v.data(), w, p.cw, p.cw, back.data(), w * 4, w, h, 0), 0);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; c += 2)
            for (int k = 0; k < 3; ++k) {
                const size_t i = (size_t(r) * w + c) * 4 + k;
                EXPECT_NEAR(int(back[i]), int(px[i]), 3) << "row " << r << " col " << c;
            }
}

// Both converters give, on random pictures of sizes that end a row in the
// middle of the converters' working pieces (and odd ones), with rows wider
// than the picture, exactly what the reference arithmetic gives pixel by
// pixel, and leave every byte outside what they convert alone.
TEST(ColourConvert, RandomPicturesMatchTheReferenceArithmeticExactly)
{
    struct Size {
        int w, h;
    } sizes[] = {{2, 2}, {3, 3}, {258, 5}, {515, 4}, {720, 6}};
    std::srand(7);
    const auto noise = [](std::vector<uint8_t>& bytes) {
        for (uint8_t& b : bytes)
            b = uint8_t(std::rand());
    };
    for (const Size& s : sizes) {
        const int sy = s.w + 5, sc = (s.w + 1) / 2 + 3, sp = s.w * 4 + 12, ew = s.w & ~1, eh = s.h & ~1;
        const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h);
        std::vector<uint8_t> y(size_t(sy) * s.h), u(size_t(sc) * ((s.h + 1) / 2)), v(u.size());
        std::vector<uint8_t> rgb(size_t(sp) * s.h);
        noise(y);
        noise(u);
        noise(v);
        noise(rgb);
        std::vector<uint8_t> out = rgb;
        YUV420ToRGB32(y.data(), u.data(), v.data(), sy, sc, sc, out.data(), sp, s.w, s.h, 9);
        for (int r = 0; r < s.h; ++r)
            for (int c = 0; c < s.w * 4 + 12; ++c) {
                const size_t i = size_t(r) * sp + c;
                int want = rgb[i];
                if (r < eh && c < ew * 4) {
                    const int x = c / 4, p = x / 2, next = std::min(p + 1, s.w / 2 - 1);
                    const uint8_t* cu = &u[size_t(r / 2) * sc];
                    const uint8_t* cv = &v[size_t(r / 2) * sc];
                    const int cu0 = (x & 1 ? (cu[p] + cu[next] + 1) >> 1 : cu[p]) - 128;
                    const int cv0 = (x & 1 ? (cv[p] + cv[next] + 1) >> 1 : cv[p]) - 128;
                    const int yy = 76309 * (y[size_t(r) * sy + x] - 16) + 32768;
                    const int terms[4] = {(yy + 132201 * cu0) >> 16, (yy - 25675 * cu0 - 53279 * cv0) >> 16,
                                          (yy + 104597 * cv0) >> 16, 9};
                    want = std::clamp(terms[c % 4], 0, 255);
                }
                ASSERT_EQ(out[i], want) << what << " to RGB, row " << r << " byte " << c;
            }

        std::vector<uint8_t> oy = y, ou = u, ov = v;
        RGB32ToYUV420(rgb.data(), sp, oy.data(), ou.data(), ov.data(), sy, sc, sc, s.w, s.h);
        const auto px = [&](int r, int x, int k) { return int(rgb[size_t(r) * sp + size_t(x) * 4 + k]); };
        for (int r = 0; r < s.h; ++r)
            for (int x = 0; x < sy; ++x) {
                const int want = r < eh && x < ew
                                     ? (6423 * px(r, x, 0) + 33030 * px(r, x, 1) + 16843 * px(r, x, 2) + 1081344) >> 16
                                     : y[size_t(r) * sy + x];
                ASSERT_EQ(oy[size_t(r) * sy + x], want) << what << " luma, row " << r << " column " << x;
            }
        for (int r = 0; r < (s.h + 1) / 2; ++r)
            for (int x = 0; x < sc; ++x) {
                const size_t i = size_t(r) * sc + x;
                int wantU = u[i], wantV = v[i];
                if (2 * r < eh && 2 * x < ew) {
                    int sum[3] = {};
                    for (int k = 0; k < 3; ++k)
                        sum[k] = px(2 * r, 2 * x, k) + px(2 * r, 2 * x + 1, k) + px(2 * r + 1, 2 * x, k) +
                                 px(2 * r + 1, 2 * x + 1, k);
                    wantU = uint8_t(((28770 * sum[0] - 19071 * sum[1] - 9699 * sum[2] + 32768) >> 18) + 128);
                    wantV = uint8_t(((28770 * sum[2] - 24117 * sum[1] - 4653 * sum[0] + 32768) >> 18) + 128);
                }
                ASSERT_EQ(ou[i], wantU) << what << " U, row " << r << " column " << x;
                ASSERT_EQ(ov[i], wantV) << what << " V, row " << r << " column " << x;
            }
    }
}

TEST(RGB24ToYV12, WhiteTwoByTwo)
{
    // Rows of 2 x 3 bytes padded to 8.
    std::vector<uint8_t> bits(16, 0);
    for (int row = 0; row < 2; ++row)
        std::fill(bits.begin() + row * 8, bits.begin() + row * 8 + 6, 255);
    auto hdr = Header(2, 2, 24);
    Planes p(2, 2);
    RGB24ToYV12(&hdr, p.y.data(), p.u.data(), p.v.data(), 2, 1, 1, bits.data());
    for (uint8_t s : p.y)
        EXPECT_EQ(s, 235);
    EXPECT_EQ(p.u[0], 128);
    EXPECT_EQ(p.v[0], 128);
}

TEST(RGB24ToYV12, BottomUpRowsAndOddSizes)
{
    // 3 x 3 bitmap: the last row in memory (the top of the picture) is red, the rest black.
    const int w = 3, h = 3, rowBytes = 12;
    std::vector<uint8_t> bits(size_t(rowBytes) * h, 0);
    for (int c = 0; c < w; ++c)
        bits[size_t(rowBytes) * (h - 1) + c * 3 + 2] = 255;
    auto hdr = Header(w, h, 24);
    Planes p(w, h);
    RGB24ToYV12(&hdr, p.y.data(), p.u.data(), p.v.data(), w, p.cw, p.cw, bits.data());
    const uint8_t redY = uint8_t(((4211 * 255) >> 14) + 16);
    for (int c = 0; c < w; ++c) {
        EXPECT_EQ(p.y[c], redY) << "top row is red";
        EXPECT_EQ(p.y[w + c], 16) << "second row is black";
        EXPECT_EQ(p.y[2 * w + c], 16) << "every sample of the odd last row is written";
    }
    EXPECT_GT(p.v[0], 128) << "red raises Cr in the top chroma row";
    EXPECT_EQ(p.u[p.cw + 1], 128) << "the odd corner chroma sample is written too";

    // The 32-bit form reads 4-byte pixels in the same order.
    std::vector<uint8_t> bits32(size_t(w) * 4 * h, 0);
    for (int c = 0; c < w; ++c)
        bits32[size_t(w) * 4 * (h - 1) + c * 4 + 2] = 255;
    auto hdr32 = Header(w, h, 32);
    Planes q(w, h);
    RGB32ToYV12(&hdr32, q.y.data(), q.u.data(), q.v.data(), w, q.cw, q.cw, bits32.data());
    EXPECT_EQ(q.y, p.y);
    EXPECT_EQ(q.u, p.u);
    EXPECT_EQ(q.v, p.v);
}

TEST(ProcessorLevel, FeatureRules)
{
    const uint32_t sse = 1u << 25, sse2 = 1u << 26, sse3 = 1u << 0, ssse3 = 1u << 9;
    struct Case {
        bool intel;
        unsigned family;
        uint32_t edx, ecx;
        int level;
    } cases[] = {
        {false, 6, sse | sse2, sse3 | ssse3, 4},
        {false, 6, sse | sse2, sse3, 3},
        {false, 6, sse | sse2, 0, 2},
        {false, 6, sse, 0, 1},
        {false, 6, 0, 0, 0},
        {true, 7, sse | sse2, sse3 | ssse3, 1},
        {true, 15, sse, sse3, 1},
        {true, 15, sse | sse2, sse3, 3},
        {false, 15, sse, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessorLevelFromFeatures(c.intel, c.family, c.edx, c.ecx), c.level);
    const int detected = DetectProcessorLevel();
    EXPECT_EQ(detected, ProcessorLevel);
    EXPECT_GE(detected, 2) << "every x86-64 processor has SSE2";
}

#include "TextRender.h"

#include <gtest/gtest.h>

namespace {

int OpaqueColumns(const QImage& image)
{
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? 0 : right - left + 1;
}

TEST(TextRender, MeasuresGrowWithSizeAndLength)
{
    const auto small = textrender::Measure(u"DejaVu Sans", 20, 0, u"Menu");
    const auto big = textrender::Measure(u"DejaVu Sans", 40, 0, u"Menu");
    const auto longer = textrender::Measure(u"DejaVu Sans", 20, 0, u"Menu page");
    EXPECT_GT(small.width, 20);
    EXPECT_GT(small.height, 15);
    EXPECT_GT(big.width, small.width * 3 / 2);
    EXPECT_GT(big.height, small.height * 3 / 2);
    EXPECT_GT(longer.width, small.width);
    EXPECT_EQ(longer.height, small.height);
    const auto empty = textrender::Measure(u"DejaVu Sans", 20, 0, u"");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
}

TEST(TextRender, BoldIsWider)
{
    const auto plain = textrender::Measure(u"DejaVu Sans", 30, 0, u"Wide words");
    const auto bold = textrender::Measure(u"DejaVu Sans", 30, textrender::kBold, u"Wide words");
    EXPECT_GT(bold.width, plain.width);
}

TEST(TextRender, RendersColouredGlyphsOnTransparentGround)
{
    const auto size = textrender::Measure(u"DejaVu Sans", 30, 0, u"Hi");
    QImage picture;
    textrender::Render(picture, u"Hi", u"DejaVu Sans", 0, 30, RGB(255, 0, 0), size.width, size.height);
    ASSERT_EQ(picture.width(), size.width);
    ASSERT_EQ(picture.height(), size.height);
    int opaque = 0, clear = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qAlpha(p) == 255) {
                ++opaque;
                EXPECT_EQ(qRed(p), 255);
                EXPECT_EQ(qGreen(p), 0);
                EXPECT_EQ(qBlue(p), 0);
            } else if (qAlpha(p) == 0) {
                ++clear;
                EXPECT_EQ(p & 0xFFFFFF, 0u);
            }
        }
    EXPECT_GT(opaque, 20);
    EXPECT_GT(clear, opaque);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
}

TEST(TextRender, WiderBoxStretchesHorizontallyOnly)
{
    const auto size = textrender::Measure(u"DejaVu Sans", 30, 0, u"Stretch");
    QImage exact, wide;
    textrender::Render(exact, u"Stretch", u"DejaVu Sans", 0, 30, 0, size.width, size.height);
    textrender::Render(wide, u"Stretch", u"DejaVu Sans", 0, 30, 0, size.width * 2, size.height);
    const int exactInk = OpaqueColumns(exact);
    const int wideInk = OpaqueColumns(wide);
    EXPECT_NEAR(double(wideInk) / exactInk, 2.0, 0.15);
    auto inkRows = [](const QImage& image) {
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return std::pair(top, bottom);
    };
    EXPECT_EQ(inkRows(exact), inkRows(wide));
}

TEST(TextRender, UnderlineAddsInkBelowTheGlyphs)
{
    const auto size = textrender::Measure(u"DejaVu Sans", 30, 0, u"ace");
    QImage plain, underlined;
    textrender::Render(plain, u"ace", u"DejaVu Sans", 0, 30, 0, size.width, size.height);
    textrender::Render(underlined, u"ace", u"DejaVu Sans", textrender::kUnderline, 30, 0, size.width,
                       size.height);
    int plainInk = 0, underInk = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            plainInk += qAlpha(plain.pixel(x, y)) > 128;
            underInk += qAlpha(underlined.pixel(x, y)) > 128;
        }
    EXPECT_GT(underInk, plainInk + size.width / 2);
}

} // namespace

/*
 * Renders short texts through GenerateNormalTextEx and judges the pictures by their size and by
 * counted pixels, with no stored reference picture to compare against. Request builds the input
 * record, and Count turns the returned handle into a QImage and sorts its pixels. The tests own
 * the handles they get and destroy them at the end.
 */
#include "DibImageData.h"
#include "QZ_Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TextRenderRequest> Request(const std::u16string& text, int points, int style,
                                           COLORREF color)
{
    auto r = std::make_unique<TextRenderRequest>();
    std::memset(r.get(), 0, sizeof(TextRenderRequest));
    // Copies two bytes per UTF-16 unit and stops at 1023 units, so text[1023] keeps the zero from
    // the memset.
    std::memcpy(r->text, text.data(), std::min<size_t>(text.size(), 1023) * 2);
    std::u16string face = u"DejaVu Sans";
    std::memcpy(r->faceName, face.data(), face.size() * 2);
    r->pointSize = points;
    r->style = style;
    r->color = color;
    return r;
}

// Counts pixels of the picture by alpha and colour.
struct Census {
    // Half-transparent edge pixels fall in none of these, so the counts need not add up to the
    // picture's area.
    int opaque = 0, transparent = 0, reddish = 0;
};

Census Count(HDIIMAGE image)
{
    Census c;
    QImage img = imageproc::ToQImage(DIGetBitmapInfo(image), DIGetBits(image));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor px = img.pixelColor(x, y);
            if (px.alpha() == 0)
                ++c.transparent;
            if (px.alpha() == 255) {
                ++c.opaque;
                if (px.red() > 200 && px.green() < 50 && px.blue() < 50)
                    ++c.reddish;
            }
        }
    return c;
}

} // namespace

TEST(Text, RendersInItsColourOnATransparentPicture)
{
    auto r = Request(u"Reel", 24, 0, RGB(255, 0, 0));
    HDIIMAGE img = GenerateNormalTextEx(r.get(), 0, 0, 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(DIGetBitCount(img), 32);
    EXPECT_GT(DIGetWidth(img), 40);
    EXPECT_GE(DIGetHeight(img), 32);  // 24 pt = 32 px
    Census c = Count(img);
    EXPECT_GT(c.transparent, c.opaque);
    EXPECT_GT(c.reddish, 20);
    // Equality means that no fully opaque pixel has another colour, such as a background box would
    // have.
    EXPECT_EQ(c.reddish, c.opaque);
    DIDestroy(img);
}

TEST(Text, SizeStyleAndLinesChangeThePicture)
{
    auto plain = Request(u"Reel", 12, 0, 0);
    auto bold = Request(u"Reel", 12, kTextBold, 0);
    auto big = Request(u"Reel", 36, 0, 0);
    auto twoLines = Request(u"Reel\nReel", 12, 0, 0);
    HDIIMAGE a = GenerateNormalTextEx(plain.get(), 0, 0, 0);
    HDIIMAGE b = GenerateNormalTextEx(bold.get(), 0, 0, 0);
    HDIIMAGE c = GenerateNormalTextEx(big.get(), 0, 0, 0);
    HDIIMAGE d = GenerateNormalTextEx(twoLines.get(), 0, 0, 0);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_GT(Count(b).opaque, Count(a).opaque);
    // 36 points is three times 12, so asking for more than double leaves room for rounding and
    // margins.
    EXPECT_GT(DIGetHeight(c), 2 * DIGetHeight(a));
    // With a one-line picture 20 rows high, two lines must take more than 30.
    EXPECT_GT(DIGetHeight(d), DIGetHeight(a) * 3 / 2);
    for (HDIIMAGE h : {a, b, c, d})
        DIDestroy(h);
}

TEST(Text, EmptyOrMissingRequestsGiveNoPicture)
{
    EXPECT_EQ(GenerateNormalTextEx(nullptr, 0, 0, 0), nullptr);
    auto empty = Request(u"", 12, 0, 0);
    EXPECT_EQ(GenerateNormalTextEx(empty.get(), 0, 0, 0), nullptr);
    // A text filling the whole field without a terminating zero stops at it.
    auto full = Request(std::u16string(1024, u'x'), 8, 0, 0);
    // Request leaves this last unit zero, so it is filled by hand to remove the terminator.
    full->text[1023] = u'x';
    HDIIMAGE img = GenerateNormalTextEx(full.get(), 0, 0, 0);
    ASSERT_NE(img, nullptr);
    DIDestroy(img);
}

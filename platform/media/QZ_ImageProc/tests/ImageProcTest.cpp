/*
 * Checks the bitmap functions through real files and through direct QImage exchange. Save writes a
 * tiny picture with known colours, the load functions read it into a handle, and the tests then
 * look at single bytes to pin down row order, channel order and padding. Image holds the handle
 * for most tests, while the round trip destroys its own.
 */
#include "DibImageData.h"
#include "QZ_ImageProc.h"

#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Wide(const std::filesystem::path& p)
{
    QString s = QString::fromStdString(p.string());
    // Copies the units, since the QString and its buffer end with this function.
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// A 3 x 2 picture: top row red, bottom row blue (the middle pixel of the top
// row half transparent when the format has alpha).
std::filesystem::path Save(const testsupport::TempDir& dir, const char* name, bool alpha)
{
    QImage img(3, 2, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    img.fill(QColor(255, 0, 0));
    // Colours the lower row blue, so a picture stored upside down shows at once.
    for (int x = 0; x < 3; ++x)
        img.setPixelColor(x, 1, QColor(0, 0, 255));
    if (alpha)
        img.setPixelColor(1, 0, QColor(255, 0, 0, 128));
    auto path = dir / name;
    EXPECT_TRUE(img.save(QString::fromStdString(path.string())));
    return path;
}

// Ties the handle to a scope, so it is destroyed even when a failed ASSERT leaves the test early.
struct Image {
    HDIIMAGE h = DICreate();
    ~Image() { DIDestroy(h); }
};

} // namespace

TEST(ImageProc, OpaquePicturesLoadAsBottomUp24Bit)
{
    testsupport::TempDir dir;
    for (const char* name : {"p.bmp", "p.png"}) {
        Image img;
        ASSERT_TRUE(DILoadImage(img.h, Wide(Save(dir, name, false)).c_str())) << name;
        const BITMAPINFOHEADER* hdr = DIGetBitmapInfo(img.h);
        ASSERT_NE(hdr, nullptr);
        EXPECT_EQ(hdr->biSize, 40u);
        EXPECT_EQ(hdr->biWidth, 3);
        EXPECT_EQ(hdr->biHeight, 2);
        EXPECT_EQ(hdr->biBitCount, 24);
        EXPECT_EQ(DIGetPitch(img.h), 12);  // 9 bytes padded to 12
        // 2 rows of 12 bytes, padding included.
        EXPECT_EQ(hdr->biSizeImage, 24u);
        // Blue is byte 0 and red byte 2 of a pixel, so the blue row starts with 255 and the red
        // row has 255 at offset 2.
        const uint8_t* bits = DIGetBits(img.h);
        // Memory row 0 is the bottom (blue) row; row 1 the top (red) one.
        EXPECT_EQ(bits[0], 255);
        EXPECT_EQ(bits[2], 0);
        EXPECT_EQ(bits[12 + 0], 0);
        EXPECT_EQ(bits[12 + 2], 255);
    }
}

TEST(ImageProc, AlphaSurvivesAnd32BitLoadsAreOpaqueOtherwise)
{
    testsupport::TempDir dir;
    Image png;
    ASSERT_TRUE(DILoadImage(png.h, Wide(Save(dir, "a.png", true)).c_str()));
    EXPECT_EQ(DIGetBitCount(png.h), 32);
    // One pitch past the start is memory row 1, the top row of this two-row picture.
    const uint8_t* top = DIGetBits(png.h) + DIGetPitch(png.h);
    EXPECT_EQ(top[4 + 3], 128);  // straight alpha
    // Pixel 1 starts at byte 4. Its red stays 255 beside an alpha of 128; premultiplied storage
    // would have about 128 here.
    EXPECT_EQ(top[4 + 2], 255);

    Image bmp;
    ASSERT_TRUE(DILoadImage32B(bmp.h, Wide(Save(dir, "b.bmp", false)).c_str()));
    EXPECT_EQ(DIGetBitCount(bmp.h), 32);
    // The BMP was saved without alpha, so the added fourth byte must be opaque.
    EXPECT_EQ(DIGetBits(bmp.h)[3], 255);
}

TEST(ImageProc, FailedLoadKeepsThePictureAndEmptyImagesAnswerZero)
{
    testsupport::TempDir dir;
    Image img;
    EXPECT_EQ(DIGetBitmapInfo(img.h), nullptr);
    EXPECT_EQ(DIGetBits(img.h), nullptr);
    EXPECT_EQ(DIGetWidth(img.h), 0);
    ASSERT_TRUE(DILoadImage(img.h, Wide(Save(dir, "c.bmp", false)).c_str()));
    // The three loads that follow fail in different ways: undecodable content, a missing file and
    // a null name. The width of 3 afterwards shows that the first picture survived them all.
    testsupport::writeFile(dir / "bad.jpg", "not a picture");
    EXPECT_FALSE(DILoadImage(img.h, Wide(dir / "bad.jpg").c_str()));
    EXPECT_FALSE(DILoadImage(img.h, u"/nonexistent.png"));
    EXPECT_FALSE(DILoadImage(img.h, nullptr));
    EXPECT_EQ(DIGetWidth(img.h), 3);

    Image copy;
    EXPECT_TRUE(DICopyImage(copy.h, img.h));
    EXPECT_EQ(DIGetHeight(copy.h), 2);
    // Different addresses prove that the copy has pixels of its own.
    EXPECT_NE(DIGetBits(copy.h), DIGetBits(img.h));
    Image empty;
    EXPECT_FALSE(DICopyImage(copy.h, empty.h));
    EXPECT_FALSE(DILoadImage(nullptr, u"x"));
    DIDestroy(nullptr);
}

TEST(ImageProc, QImageRoundTripThroughADeviceIndependentPicture)
{
    QImage src(5, 3, QImage::Format_ARGB32);
    src.fill(QColor(10, 20, 30, 40));
    // One odd pixel in the top right corner reveals a flip or a mirroring that a plain fill would
    // hide.
    src.setPixelColor(4, 0, QColor(200, 100, 50, 255));
    HDIIMAGE h = imageproc::CreateFromQImage(src);
    ASSERT_NE(h, nullptr);
    QImage back = imageproc::ToQImage(DIGetBitmapInfo(h), DIGetBits(h));
    ASSERT_EQ(back.size(), src.size());
    EXPECT_EQ(back.pixelColor(4, 0), QColor(200, 100, 50, 255));
    EXPECT_EQ(back.pixelColor(0, 2), QColor(10, 20, 30, 40));
    DIDestroy(h);
    // A 2 x 2 picture of 8 bits per pixel: size and pointer are acceptable, so the depth alone
    // causes the refusal.
    BITMAPINFOHEADER bad{40, 2, 2, 1, 8, 0, 0, 0, 0, 0, 0};
    uint8_t bits[16] = {};
    EXPECT_TRUE(imageproc::ToQImage(&bad, bits).isNull());
}

/*
 * Tests the watermark record and the relative placement made from a media task. The record is read
 * back by byte offset, not by field name, so a field that moves or changes size fails here even if
 * its value is right. The fixture fills in both picture and text settings, and each record test
 * then picks the type, which decides what part of them may appear in the record.
 */
#include "Watermark.h"

#include "MediaTask.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the bytes out, so the read does not depend on the alignment or the declared type of what
// lies at the offset.
int32_t Int32At(const WatermarkData& data, size_t offset)
{
    int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&data) + offset, sizeof v);
    return v;
}

// Reads up to the first zero character, so the text in the record has to be terminated.
std::u16string TextAt(const WatermarkData& data, size_t offset)
{
    const auto* p = reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(&data) + offset);
    return std::u16string(p);
}

// The range is half open: the byte at "to" is not looked at.
bool ZeroFrom(const WatermarkData& data, size_t from, size_t to)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&data);
    for (size_t i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

struct WatermarkTest : ::testing::Test {
    TMediaTask item{nullptr, 0, u"/videos/clip.mp4", "", 1};
    WatermarkData data;

    void SetUp() override
    {
        // With every byte set to 0xCD, a zero found later must have been written by
        // MakeWatermarkData, gaps between fields included.
        std::memset(&data, 0xCD, sizeof data);  // whatever was there before
        item.WatermarkEnabled = true;
        item.WatermarkPos = {40, 30};
        item.WatermarkSize = {160, 90};
        item.WatermarkTransparency = 25;
        item.WatermarkImageFile = u"/pictures/logo.png";
        item.WatermarkText = u"Summer 2026";
        item.WatermarkFont.Name = u"DejaVu Serif";
        item.WatermarkFont.Size = 28;
        item.WatermarkFont.Color = 0x00336699;
        item.WatermarkFont.Style = {TFontStyle::Bold, TFontStyle::Underline};
        item.VideoInfo.width = 640;
        item.VideoInfo.height = 360;
    }
};

TEST_F(WatermarkTest, PictureRecordHasThePictureAndNoText)
{
    item.WatermarkType = kWatermarkPicture;
    MakeWatermarkData(item, data);
    EXPECT_EQ(data.enabled, 1);
    EXPECT_EQ(Int32At(data, 4), 40);
    EXPECT_EQ(Int32At(data, 8), 30);
    EXPECT_EQ(Int32At(data, 12), 160);
    EXPECT_EQ(Int32At(data, 16), 90);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&data)[20], 0);
    EXPECT_EQ(Int32At(data, 24), 25);
    EXPECT_EQ(TextAt(data, 28), u"/pictures/logo.png");
    // Bytes 1 to 3 and 21 to 23 fill up the one-byte values at 0 and 20 to the next four-byte
    // field; they have to be zero too.
    EXPECT_TRUE(ZeroFrom(data, 1, 4));
    EXPECT_TRUE(ZeroFrom(data, 21, 24));
    // The item does have a text and a font, but from 2076, where the text begins, a picture record
    // is empty.
    EXPECT_TRUE(ZeroFrom(data, 2076, sizeof data));
}

TEST_F(WatermarkTest, TextRecordHasTheTextRequestAndNoPicture)
{
    item.WatermarkType = kWatermarkText;
    MakeWatermarkData(item, data);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&data)[20], 1);
    EXPECT_EQ(Int32At(data, 12), 160);
    EXPECT_EQ(Int32At(data, 16), 90);
    // The picture's path takes bytes 28 to 2075, that is 1024 characters of two bytes, and stays
    // empty although the item names a file.
    EXPECT_TRUE(ZeroFrom(data, 28, 2076));
    EXPECT_EQ(TextAt(data, 2076), u"Summer 2026");
    EXPECT_EQ(TextAt(data, 4124), u"DejaVu Serif");
    EXPECT_EQ(Int32At(data, 4380), 0x00336699);
    EXPECT_EQ(Int32At(data, 4384), 28);
    // The font styles are combined as bits: Bold gives 1 and Underline 4, so 5 is stored.
    EXPECT_EQ(Int32At(data, 4388), 1 | 4);
    EXPECT_TRUE(ZeroFrom(data, 4392, sizeof data));
}

TEST_F(WatermarkTest, LongTextsAreCutAndStayTerminated)
{
    item.WatermarkType = kWatermarkText;
    item.WatermarkText = std::u16string(2000, u'x');
    item.WatermarkFont.Name = std::u16string(300, u'f');
    MakeWatermarkData(item, data);
    // One place is kept for the terminator: 1023 of the 2000 characters fit into the 1024 of the
    // text, and 127 of the 300 into the 128 of the font name.
    EXPECT_EQ(TextAt(data, 2076).size(), 1023u);
    EXPECT_EQ(TextAt(data, 4124).size(), 127u);
}

TEST_F(WatermarkTest, PlacementIsLeftTopWidthHeightOfThePicture)
{
    TWatermarkPlacement placement;
    ASSERT_TRUE(GetWatermarkRelativeRect(item, placement));
    // Each value is a fraction of the source picture's width or height: 40 of 640 is 0.0625, and
    // both 160 of 640 and 90 of 360 are 0.25.
    EXPECT_FLOAT_EQ(placement.left, 40.0f / 640);
    EXPECT_FLOAT_EQ(placement.top, 30.0f / 360);
    EXPECT_FLOAT_EQ(placement.width, 160.0f / 640);
    EXPECT_FLOAT_EQ(placement.height, 90.0f / 360);
}

TEST_F(WatermarkTest, NoPlacementBeforeTheSourceIsProbed)
{
    for (SIZE probed : {SIZE{0, 360}, SIZE{640, 0}, SIZE{0, 0}, SIZE{-1, 360}}) {
        item.VideoInfo.width = probed.cx;
        item.VideoInfo.height = probed.cy;
        // Starts from ones to show that a refused call sets the placement to zero instead of
        // leaving it as it was.
        TWatermarkPlacement placement{1, 1, 1, 1};
        EXPECT_FALSE(GetWatermarkRelativeRect(item, placement));
        EXPECT_EQ(placement.left, 0);
        EXPECT_EQ(placement.top, 0);
        EXPECT_EQ(placement.width, 0);
        EXPECT_EQ(placement.height, 0);
    }
}

} // namespace

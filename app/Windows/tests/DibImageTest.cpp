// The ".bmp" reader on files made byte by byte: sizes, palettes, and the
// files it must refuse without touching what it holds.
#include "DibImage.h"
#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The defaults describe a 24-bit file of 3 x 2 pixels, so a test case names just the fields in
// which it differs. The values go into the header unchecked, which lets a case contradict itself.
struct BmpLayout {
    int32_t width = 3, height = 2;
    uint16_t bits = 24;
    uint32_t infoSize = 40;
    uint32_t colorsUsed = 0;
    uint32_t imageSize = 0;
    const char* magic = "BM";
    int64_t paletteEntries = -1; // -1: as the header says
    int64_t pixelBytes = -1; // -1: stride × height
};

// Copies the value's bytes as they lie in memory, so the byte order of the file is that of the
// machine running the test.
template <typename T>
void Put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A file as the layout says; the palette entries are 0x01000000 + i, the
// pixel bytes count 0, 1, 2, ...
std::string MakeBmp(const BmpLayout& s)
{
    std::string out(s.magic, 2);
    Put<uint32_t>(out, 0);
    Put<uint32_t>(out, 0);
    // 54 is the 14-byte file header plus the 40-byte info header.
    Put<uint32_t>(out, 54);
    TBmpInfoHeader info{};
    info.biSize = s.infoSize;
    info.biWidth = s.width;
    info.biHeight = s.height;
    info.biPlanes = 1;
    info.biBitCount = s.bits;
    info.biSizeImage = s.imageSize;
    info.biClrUsed = s.colorsUsed;
    Put(out, info);
    // An explicit count wins, even 0. Otherwise up to 8 bits give colorsUsed entries, or the full
    // 1 << bits when that is 0: 2 entries for 1 bit, 256 for 8. Deeper pictures get none.
    int64_t entries = s.paletteEntries >= 0 ? s.paletteEntries
                      : s.bits <= 8        ? (s.colorsUsed ? s.colorsUsed : 1u << s.bits)
                                           : 0;
    for (int64_t i = 0; i < entries; ++i)
        Put<uint32_t>(out, uint32_t(0x01000000 + i));
    // An explicit pixelBytes makes a file shorter than its header claims, and keeps the huge-size
    // case from writing rows for 0x7FFFFFFF lines.
    int64_t n = s.pixelBytes >= 0 ? s.pixelBytes
                                  : int64_t(TBmpFileImage::RowStride(s.width, s.bits)) * std::abs(s.height);
    for (int64_t i = 0; i < n; ++i)
        out += char(i & 0xFF);
    return out;
}

class DibImage : public ::testing::Test {
protected:
    // The counter gives each call a file of its own, f1.bmp, f2.bmp and so on, so no case reads
    // the bytes of another.
    std::u16string Write(const std::string& bytes)
    {
        auto path = dir / ("f" + std::to_string(++count) + ".bmp");
        testsupport::writeFile(path, bytes);
        return win::ToUtf16(path.string());
    }
    testsupport::TempDir dir;
    int count = 0;
};

TEST_F(DibImage, ReadsHeaderPaletteAndRows)
{
    // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes, so the stride is 12, and 33
    // pixels of 1 bit take 5, so it is 8. The 8-bit header holds 256 entries of 4 bytes, 1024 in
    // all, though the file has 16.
    struct Case {
        const char* name;
        BmpLayout layout;
        uint32_t stride;
        size_t headerBytes;
        uint32_t imageSize;
    } cases[] = {
        {"24-bit 3 x 2", {}, 12, 40, 24},
        {"8-bit, 16 colours used", {.width = 5, .height = 3, .bits = 8, .colorsUsed = 16}, 8, 40 + 1024, 24},
        {"1-bit", {.width = 33, .height = 2, .bits = 1}, 8, 40 + 8, 16},
        {"32-bit, image size given", {.width = 2, .height = 2, .bits = 32, .imageSize = 16}, 8, 40, 16},
    };
    for (const Case& c : cases) {
        TBmpFileImage image;
        ASSERT_TRUE(image.LoadFromFile(Write(MakeBmp(c.layout)))) << c.name;
        EXPECT_EQ(image.Stride(), c.stride) << c.name;
        EXPECT_EQ(image.HeaderBytes(), c.headerBytes) << c.name;
        EXPECT_EQ(image.GetWidth(), c.layout.width) << c.name;
        EXPECT_EQ(image.GetHeight(), c.layout.height) << c.name;
        EXPECT_EQ(image.GetBitCount(), c.layout.bits) << c.name;
        EXPECT_EQ(image.GetImageSize(), c.imageSize) << c.name;
        ASSERT_EQ(image.BitsBytes(), size_t(c.stride) * c.layout.height + TBmpFileImage::kSpareBytes) << c.name;
        for (uint32_t i = 0; i < c.imageSize; ++i)
            ASSERT_EQ(image.Bits()[i], uint8_t(i)) << c.name << " byte " << i;
        // The first spare byte must be zero, so nothing was written past the picture.
        EXPECT_EQ(image.Bits()[c.imageSize], 0) << c.name;
    }

    // Sixteen palette entries read, the rest of the 256 stay zero.
    TBmpFileImage image;
    ASSERT_TRUE(image.LoadFromFile(Write(MakeBmp({.width = 4, .height = 1, .bits = 8, .colorsUsed = 16}))));
    uint32_t entry = 0;
    // Entry 15 is the last one in the file and holds 0x01000000 + 15; entry 16 was not in it.
    std::memcpy(&entry, image.Header() + 40 + 15 * 4, 4);
    EXPECT_EQ(entry, 0x0100000Fu);
    std::memcpy(&entry, image.Header() + 40 + 16 * 4, 4);
    EXPECT_EQ(entry, 0u);
}

TEST_F(DibImage, RefusesFilesItCannotReadAndKeepsWhatItHeld)
{
    // Each file should fail for one reason. The negative sizes still bring 24 pixel bytes, so a
    // lack of data cannot be the cause; "rows cut short" has 23 of the 24 bytes needed, and
    // "palette cut short" has 100 of 256 entries.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not BM", MakeBmp({.magic = "MB"})},
        {"top-down (negative height)", MakeBmp({.height = -2, .pixelBytes = 24})},
        {"zero height", MakeBmp({.height = 0})},
        {"negative width", MakeBmp({.width = -3, .pixelBytes = 24})},
        {"108-byte header", MakeBmp({.infoSize = 108})},
        {"12-byte header", MakeBmp({.infoSize = 12})},
        {"bit count 7", MakeBmp({.bits = 7})},
        {"more colours than the bit count has", MakeBmp({.width = 4, .height = 1, .bits = 4, .colorsUsed = 17})},
        {"palette cut short", MakeBmp({.width = 4, .height = 1, .bits = 8, .paletteEntries = 100, .pixelBytes = 0})},
        {"rows cut short", MakeBmp({.pixelBytes = 23})},
        {"image size beyond the file", MakeBmp({.imageSize = 4000})},
        {"huge size in a small file", MakeBmp({.width = 0x7FFFFFFF, .height = 0x7FFFFFFF, .pixelBytes = 24})},
        {"header cut short", MakeBmp({}).substr(0, 30)},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        TBmpFileImage image;
        // The image holds a marked picture first, so a refused load that had already replaced a
        // size or a block would show up here.
        ASSERT_TRUE(image.SetSize(2, 2, 8));
        image.Bits()[0] = 0x5A;
        EXPECT_FALSE(image.LoadFromFile(Write(c.bytes))) << c.name;
        EXPECT_EQ(image.GetWidth(), 2) << c.name;
        EXPECT_EQ(image.GetBitCount(), 8) << c.name;
        EXPECT_EQ(image.Stride(), 4u) << c.name;
        EXPECT_EQ(image.Bits()[0], 0x5A) << c.name;
    }
    TBmpFileImage image;
    EXPECT_FALSE(image.LoadFromFile(win::ToUtf16((dir / "missing.bmp").string())));
    EXPECT_EQ(image.Header(), nullptr);
    // An image that holds nothing answers with the default passed in.
    EXPECT_EQ(image.GetWidth(-1), -1);
}

TEST_F(DibImage, SetSizeMakesZeroedBlocksOnceAndClearFreesThem)
{
    TBmpFileImage image;
    EXPECT_EQ(image.Bits(), nullptr);
    EXPECT_EQ(image.GetImageSize(-7), -7);
    ASSERT_TRUE(image.SetSize(3, 2, 24));
    EXPECT_EQ(image.GetImageSize(), 24);
    EXPECT_EQ(image.HeaderBytes(), 40u);
    image.Bits()[5] = 9;
    ASSERT_TRUE(image.SetSize(3, 2, 24));
    EXPECT_EQ(image.Bits()[5], 9) << "the same size keeps the blocks";
    // At 4 bits the 3 pixels take 2 bytes, padded to a stride of 4, so two rows make 8 bytes. Byte
    // 5 is still inside the block, and its zero shows that the old contents did not carry over.
    ASSERT_TRUE(image.SetSize(3, 2, 4));
    EXPECT_EQ(image.HeaderBytes(), 40u + 16 * 4);
    EXPECT_EQ(image.Bits()[5], 0);
    image.Clear();
    EXPECT_EQ(image.Header(), nullptr);
    EXPECT_EQ(image.Stride(), 0u);
}

} // namespace

/*
 * Checks the picture side of the wrappers: loading and copying images, font flags, drawing text
 * into a picture, turning rectangles into fractions of a frame, and settings of a video processing
 * chain. The processor tests share a fixture that opens a generated clip; they put a processor on
 * its decoder and read a pixel back to see whether a setting took effect. One test loads another
 * library into the shared data-processing record and has to restore the real one before it ends,
 * or later tests would run on the wrong library.
 */
#include "DataProcessLib.h"
#include "ImageProcLib.h"
#include "TextLib.h"

#include "TestClips.h"
#include "TestSupport.h"
#include "support/StandIn.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using testclips::Wide;

// A 40x30 picture file, red on the left half and blue on the right.
std::filesystem::path PictureFile()
{
    auto path = testclips::Folder() / "mark.png";
    // The file is drawn once and then reused by the other tests that load it.
    if (!std::filesystem::exists(path)) {
        QImage image(40, 30, QImage::Format_RGB32);
        // The whole picture starts blue; the loops then paint columns 0 to 19 red, which leaves 20
        // to 39 blue.
        image.fill(Qt::blue);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        image.save(QString::fromStdString(path.string()));
    }
    return path;
}

TEST(DibImage, LoadCloneAndEmptyImages)
{
    auto image = TDibImage::LoadFromFile(Wide(PictureFile()));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->OwnsHandle());
    EXPECT_EQ(image->GetWidth(), 40);
    EXPECT_EQ(image->GetHeight(), 30);
    ASSERT_NE(image->GetBitmapInfo(), nullptr);
    EXPECT_EQ(image->GetBitmapInfo()->biBitCount, 24);
    // The image is a temporary that lives until the comparison is done, so its header may still be
    // read here. Keeping the pointer for a later line would leave it dangling.
    EXPECT_EQ(TDibImage::LoadFromFile32(Wide(PictureFile()))->GetBitmapInfo()->biBitCount, 32);

    auto copy = image->Clone();
    ASSERT_NE(copy, nullptr);
    // Distinct handles are what allow the original to be freed next without harming the copy.
    EXPECT_NE(copy->Handle(), image->Handle());
    image.reset(); // the copy holds pictures of its own
    EXPECT_EQ(copy->GetWidth(), 40);
    ASSERT_NE(copy->GetBits(), nullptr);
    // Bottom-up rows: the first pixel is the bottom left one, red.
    EXPECT_EQ(copy->GetBits()[2], 255);

    // A file that does not load still gives an image, an empty one, whose copy fails.
    auto empty = TDibImage::LoadFromFile(u"/no/such/picture.png");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->Load(u"/no/such/picture.png"));
    EXPECT_EQ(empty->GetWidth(), 0);
    EXPECT_EQ(empty->GetBitmapInfo(), nullptr);
    EXPECT_EQ(empty->Clone(), nullptr);
}

TEST(DibImage, ANonOwningImageLeavesItsHandle)
{
    TDibImage owner;
    ASSERT_TRUE(owner.Load(Wide(PictureFile())));
    {
        // The inner block ends the view's life before the owner is read again. A view that freed
        // the handle would leave the owner with a dead one.
        TDibImage view(owner.Handle(), false);
        EXPECT_EQ(view.GetWidth(), 40);
    }
    EXPECT_EQ(owner.GetWidth(), 40);
}

TEST(FontStyles, FlagsBothWays)
{
    using S = TFontStyle;
    // Each style has a bit of its own and a set is their sum, so Bold and Underline give 1 + 4 =
    // 5. The check after the loop passes 0x3A: its low four bits are 8 + 2, StrikeOut and Italic,
    // and the 0x30 above them is dropped.
    struct Case {
        TFontStyles styles;
        int flags;
    } cases[] = {
        {{}, 0},
        {{S::Bold}, 1},
        {{S::Italic}, 2},
        {{S::Underline}, 4},
        {{S::StrikeOut}, 8},
        {{S::Bold, S::Underline}, 5},
        {{S::Bold, S::Italic, S::Underline, S::StrikeOut}, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontStylesToFlags(c.styles), c.flags);
        EXPECT_TRUE(FlagsToFontStyles(c.flags) == c.styles) << c.flags;
    }
    // Only the low four bits are styles.
    EXPECT_TRUE(FlagsToFontStyles(0x3A) == (TFontStyles{S::Italic, S::StrikeOut}));
}

TEST(TextRequest, FieldsCutToTheirRoomAndZeroElsewhere)
{
    TMediaFont font;
    font.Name = std::u16string(200, u'F');
    font.Size = 28;
    font.Color = 0xFF123456; // the high byte is no part of an RGB value
    font.Style = {TFontStyle::Italic, TFontStyle::StrikeOut};
    std::u16string text;
    for (int i = 0; i < 2000; ++i)
        text += char16_t(u'a' + i % 26);
    TextRenderRequest r = MakeTextRenderRequest(text, font);
    // The 2000 characters are cut to 1023 and the 200 of the font name to 127. Both must still end
    // in a zero, or building these strings would read past the field.
    EXPECT_EQ(std::u16string(r.text), text.substr(0, 1023));
    EXPECT_EQ(std::u16string(r.faceName), std::u16string(127, u'F'));
    EXPECT_EQ(r.color, 0x123456u);
    EXPECT_EQ(r.pointSize, 28);
    // Italic is 2 and StrikeOut is 8, together 10.
    EXPECT_EQ(r.style, 10);
    for (uint8_t b : r.zero)
        EXPECT_EQ(b, 0);

    // A character outside the basic plane is kept whole or left out whole.
    std::u16string pairAtTheEnd = std::u16string(1022, u'x') + u"\U0001F600";
    // The last character takes two UTF-16 units, so the text has 1022 + 2 = 1024, one more than
    // the 1023 that fit. Cutting at 1023 would keep half of the pair, so the text has to stop at
    // 1022.
    r = MakeTextRenderRequest(pairAtTheEnd, font);
    EXPECT_EQ(std::u16string(r.text), std::u16string(1022, u'x'));
}

TEST(TextRendering, TextBecomesAnOwnedPicture)
{
    TMediaFont font;
    font.Size = 24;
    font.Color = TMediaFont::White;
    auto picture = RenderText(MakeTextRenderRequest(u"Reel", font));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->OwnsHandle());
    // These are lower bounds because the exact size depends on the fonts installed.
    EXPECT_GT(picture->GetWidth(), 20);
    EXPECT_GT(picture->GetHeight(), 10);
    EXPECT_TRUE(TextLib().Loaded());
    // Empty text gives no picture at all, so callers must be ready for null.
    EXPECT_EQ(RenderText(MakeTextRenderRequest(u"", font)), nullptr);
}

TEST(RectToRelative, FractionsOfTheFrame)
{
    // The results are left, top, right and bottom edges, not a width and a height. In the first
    // row the right edge is (10 + 100) / 720 = 0.152778 and the bottom edge (20 + 50) / 480 =
    // 0.145833. A frame side of 0 gives four zeros instead of a division by zero.
    struct Case {
        int left, top, width, height, frameWidth, frameHeight;
        float expected[4];
    } cases[] = {
        {10, 20, 100, 50, 720, 480, {0.013889f, 0.041667f, 0.152778f, 0.145833f}},
        {0, 0, 720, 576, 720, 576, {0, 0, 1, 1}},
        {10, 20, 100, 50, 0, 480, {0, 0, 0, 0}},
        {10, 20, 100, 50, 720, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starting from 9 shows that the zeros of the last two rows are really written.
        float out[4] = {9, 9, 9, 9};
        RectToRelative(c.left, c.top, c.width, c.height, c.frameWidth, c.frameHeight, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5) << i;
    }
}

// A processor over a file decoder of a numbered clip (frame 0 has luma 16).
class VideoProcessor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FFV1 is lossless, so the known luma of frame 0 survives encoding and can be compared
        // closely.
        auto clip = testclips::Numbered("numbered.mkv", 64, 48, "25", 1, {"-c:v", "ffv1"});
        decoder_ = TVideoDecoder::Create(Wide(clip), 0, nullptr);
        ASSERT_NE(decoder_->GetHandle(), nullptr);
        ASSERT_TRUE(LoadDataProcessLibrary());
    }

    // Seeking to the start first makes repeated calls read the same frame, so a changed result
    // comes from the settings. In a 64x48 picture the pixel is row 24, column 32, at offset 24 *
    // strideY + 32; the stride may be larger than the width. Without a frame the answer is -1,
    // which fails the luma checks of the tests.
    int CentreLuma(VideoDecoder* processor)
    {
        processor->SeekFrame(0, 0);
        MediaFrame* frame = processor->GetFrame();
        if (!frame)
            return -1;
        const MediaVideoPlanes& p = frame->video;
        return p.y[(p.height / 2) * p.strideY + p.width / 2];
    }

    std::shared_ptr<TVideoDecoder> decoder_;
};

TEST_F(VideoProcessor, SettingsReachTheProcessingChain)
{
    VideoDecoder* handle = PCCreate(DataProcessLib(), decoder_->GetHandle());
    ASSERT_NE(handle, nullptr);
    // The processor owns the handle here, so the test must not destroy it as the next one does.
    auto processor = std::make_shared<TVideoMediaProcessor>(handle, true);
    EXPECT_EQ(processor->GetHandle(), handle);
    EXPECT_EQ(processor->GetVideoInfo()->width, 64);
    EXPECT_EQ(processor->GetVideoInfo()->height, 48);
    EXPECT_NEAR(CentreLuma(handle), 16, 2);
    processor->SetEffect(4); // negative
    // Inverting a dark luma of 16 lands near the top of the range.
    EXPECT_GT(CentreLuma(handle), 200);
    processor->SetEffect(0);
    processor->SetFlip(3);
    EXPECT_EQ(processor->FlipFlags(), 3);
    EXPECT_NEAR(CentreLuma(handle), 16, 2);
}

TEST_F(VideoProcessor, ANonOwningProcessorLeavesTheHandleAlive)
{
    VideoDecoder* handle = PCCreate(DataProcessLib(), decoder_->GetHandle());
    ASSERT_NE(handle, nullptr);
    {
        TVideoMediaProcessor view(handle, false);
        view.SetBrightness(0);
    }
    EXPECT_NEAR(CentreLuma(handle), 16, 2);
    // The view did not own the handle, so the test that created it has to destroy it.
    PCDestroy(DataProcessLib(), handle);
}

TEST_F(VideoProcessor, WithoutTheZoomAwareCropTheCropStillApplies)
{
    DataProcessLib().Unload();
    ASSERT_TRUE(LoadDataProcessLibrary(DataProcessLib(), standin::kFileName));
    // This library lacks the extended crop call, so SetCrop has to fall back to the plain one,
    // which takes the rectangle alone.
    EXPECT_EQ(DataProcessLib().PCSetCropRectEx, nullptr);
    standin::Counts before = standin::Read();
    {
        TVideoMediaProcessor processor(decoder_->GetHandle(), false);
        processor.SetCrop(RECT{4, 6, 60, 40}, 2);
        processor.SetBrightness(10); // not there: nothing happens
    }
    // The counts are taken while that library is still loaded.
    standin::Counts after = standin::Read();
    DataProcessLib().Unload();
    ASSERT_TRUE(LoadDataProcessLibrary());
    EXPECT_EQ(after.cropCalls - before.cropCalls, 1);
    EXPECT_EQ(after.crop.left, 4);
    EXPECT_EQ(after.crop.top, 6);
    EXPECT_EQ(after.crop.right, 60);
    EXPECT_EQ(after.crop.bottom, 40);
}

} // namespace

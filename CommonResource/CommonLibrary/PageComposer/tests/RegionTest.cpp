/*
 * Checks how page regions turn their rectangles, files and texts into window boxes, hit codes and
 * pictures, and how they copy and clone themselves. The geometry tests set pageRect by hand and
 * read what the region derives from it. The picture tests write small images into a temporary
 * folder, build from them and look at size, result code and pixels. The frame tests share a
 * fixture that keeps a frame picture and its template.ini in one folder: the margins there place
 * the thumbnail, SetThumbnail hands it over, and Draw puts both on a blank page whose pixels are
 * read back.
 */
#include "Picture.h"
#include "QZRegion.h"
#include "TextRender.h"

#include "TestSupport.h"
#include "WinText.h"

#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

std::u16string U(const fs::path& p) { return win::ToUtf16(p.string()); }

// A frame picture: an opaque border of the given width around a transparent opening.
fs::path WriteFrame(const fs::path& path, int w, int h, int border)
{
    // The corner pixels belong to the border. With 200 x 160 and a border of 20 the opening is x
    // 20 to 179 and y 20 to 139.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(200, 50, 50, 255));
    for (int y = border; y < h - border; ++y)
        for (int x = border; x < w - border; ++x)
            image.setPixel(x, y, 0);
    image.save(QString::fromStdString(path.string()));
    return path;
}

// Gives the packed bytes that Header reads: a bitmap header at the front, which SetThumbnail takes
// by pointer.
std::vector<uint8_t> SolidThumbnail(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return pagepix::Pack(image);
}

// The pointer leads into the vector's own storage, so the vector must stay alive and unchanged
// while the header is used. That is why the tests keep the packed block in a named variable.
const BITMAPINFOHEADER* Header(const std::vector<uint8_t>& block)
{
    return reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
}

// Codes 1 to 8 are the handles, row by row from the top left, and 9 is the inside. A handle
// reaches 3 pixels beyond its edge: with the left edge at 100, x = 97 still gives 4 and x = 96
// gives 0. The corner (100,100) also touches the box itself, yet the handle's code is the answer.
TEST(Region, HandlesWinOverTheInside)
{
    QZRegionBtn button;
    button.pageRect = RECT{100, 100, 200, 160};
    button.UpdateWindowRect(1.0, 1.0);
    // Cases: point, expected code.
    const struct { int x, y, code; } cases[] = {
        {100, 100, 1}, {150, 100, 2}, {199, 101, 3}, {100, 130, 4}, {201, 130, 5},
        {98, 161, 6},  {150, 160, 7}, {200, 160, 8}, {150, 130, 9}, {97, 130, 4},
        {96, 130, 0},  {150, 96, 0},  {300, 300, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(button.HitTest(c.x, c.y), c.code) << c.x << "," << c.y;
}

// Both directions drop the fraction. The page's bottom 262 * 0.75 = 196.5 becomes 196, and the
// window's bottom 197 / 0.75 = 262.67 becomes 262. Handle 7, the bottom right one, starts 3 pixels
// before the right edge: 121 - 3 = 118.
TEST(Region, WindowAndPageRectanglesTruncate)
{
    QZRegionFrame frame;
    frame.pageRect = RECT{48, 108, 242, 262};
    frame.UpdateWindowRect(0.5, 0.75);
    EXPECT_EQ(frame.windowRect.left, 24);
    EXPECT_EQ(frame.windowRect.top, 81);
    EXPECT_EQ(frame.windowRect.right, 121);
    EXPECT_EQ(frame.windowRect.bottom, 196);
    EXPECT_EQ(frame.handles[7].left, 118);
    frame.windowRect = RECT{25, 81, 121, 197};
    frame.UpdatePageRect(0.5, 0.75);
    EXPECT_EQ(frame.pageRect.left, 50);
    EXPECT_EQ(frame.pageRect.bottom, 262);
}

TEST(Region, EmptyTextIsATransparentBox)
{
    QZRegionText sized;
    // With remeasure off the box given here stands; otherwise building would fit it to the text.
    sized.remeasure = 0;
    sized.pageRect = RECT{10, 10, 70, 40};
    ASSERT_EQ(sized.BuildImage(1), 1);
    EXPECT_EQ(sized.picture->size(), QSize(60, 30));
    QZRegionText empty;
    empty.remeasure = 0;
    // Left equals right, so the box has no width and the picture falls back to 20 x 10 instead of
    // being empty.
    empty.pageRect = RECT{10, 10, 10, 40};
    empty.BuildImage(1);
    EXPECT_EQ(empty.picture->size(), QSize(20, 10));
    for (const QImage* image : {&*sized.picture, &*empty.picture})
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                ASSERT_EQ(image->pixel(x, y), 0u);
}

// A new text measures itself on its first build. With no content there is nothing to measure, so
// it gets 25 pixels each way from its top left corner (30 + 25 = 55, 40 + 25 = 65), and building
// clears the remeasure flag.
TEST(Region, TextMeasuredAsNothingBecomes25Pixels)
{
    QZRegionText text;
    text.pageRect = RECT{30, 40, 0, 0};
    text.BuildImage(1);
    EXPECT_EQ(text.pageRect.right, 55);
    EXPECT_EQ(text.pageRect.bottom, 65);
    EXPECT_EQ(text.remeasure, 0);
}

TEST(Region, TextRemeasureKeepsAnEmptyBoxButTakesTheSize)
{
    QZRegionText text;
    text.fontName = u"DejaVu Sans";
    text.content = u"Hello";
    text.remeasure = 0;
    text.pageRect = RECT{10, 10, 20, 20};
    // A box with some extent is resized at once from its left edge, and the flag is set so that
    // the next build measures again.
    text.Remeasure(40);
    const auto size = textrender::Measure(u"DejaVu Sans", 40, 0, u"Hello");
    EXPECT_EQ(text.pageRect.right, 10 + size.width);
    EXPECT_EQ(text.remeasure, 1);
    // A box without width stays as it is and the flag stays off; only the font size is taken over.
    text.pageRect = RECT{10, 10, 10, 10};
    text.remeasure = 0;
    text.Remeasure(20);
    EXPECT_EQ(text.fontSize, 20.0f);
    EXPECT_EQ(text.pageRect.right, 10);
    EXPECT_EQ(text.remeasure, 0);
}

TEST(Region, ButtonPictureFollowsItsFile)
{
    TempDir dir;
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    image.save(QString::fromStdString((dir / "b.png").string()));
    QZRegionBtn button;
    button.pageRect = RECT{0, 0, 60, 40};
    button.imagePath = U(dir / "b.png");
    // With 0 a picture is built only when there is none yet; with 1 it is built again in any case.
    // The file's 30 x 20 is stretched to the 60 x 40 box.
    EXPECT_EQ(button.BuildImage(0), 1);
    EXPECT_EQ(button.picture->size(), QSize(60, 40));
    button.imagePath = U(dir / "missing.png");
    EXPECT_EQ(button.BuildImage(0), 1) << "an existing picture is kept";
    // A file that can't be read returns 0 but still leaves a picture, of a fixed 40 x 30 rather
    // than the box's size.
    EXPECT_EQ(button.BuildImage(1), 0);
    EXPECT_EQ(button.picture->size(), QSize(40, 30));
    // No path at all is not a failure: the result is 1 and the picture has the box's size.
    button.imagePath.clear();
    EXPECT_EQ(button.BuildImage(1), 1);
    EXPECT_EQ(button.picture->size(), QSize(60, 40));
}

// The picture is 768 x 576 with no path, with a 720 x 576 file and with a missing one; only the
// missing file returns 0.
TEST(Region, BackgroundIsAlwaysPageSized)
{
    TempDir dir;
    QImage image(720, 576, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(QString::fromStdString((dir / "bg.jpg").string()));
    QZRegionBkg background;
    EXPECT_EQ(background.BuildImage(0), 1);
    EXPECT_EQ(background.picture->size(), QSize(768, 576));
    background.picturePath = U(dir / "bg.jpg");
    EXPECT_EQ(background.BuildImage(1), 1);
    EXPECT_EQ(background.picture->size(), QSize(768, 576));
    // JPEG is lossy, so the blue is only checked to be close to 255.
    EXPECT_GT(qBlue(background.picture->pixel(400, 300)), 240);
    background.picturePath = U(dir / "none.jpg");
    EXPECT_EQ(background.BuildImage(1), 0);
    EXPECT_EQ(background.picture->size(), QSize(768, 576));
}

// The frame's box is 200 x 160, the same as its picture, so picture pixels map one to one onto the
// page, shifted by 100. The opening then covers x 120 to 279 and y 120 to 239 of the page.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.framePath = U(WriteFrame(dir / "frame.png", 200, 160, 20));
        frame.pageRect = RECT{100, 100, 300, 260};
    }
    // Writes the ini beside the frame picture, where the frame looks for its margins. A test that
    // doesn't call this runs with the fallback rectangle.
    void Margins(const std::string& value)
    {
        testsupport::writeFile(dir / "template.ini", "[main]\nThumbMargin=" + value + "\n");
    }
    TempDir dir;
    QZRegionFrame frame;
};

TEST_F(FrameTest, ThumbnailRectangleFromMarginsOrFallback)
{
    // The fallback is written as offsets from the frame's corner at (100,100).
    const RECT fallback{100 + 14, 100 + 14, 100 + 186, 100 + 145};
    // Cases: ThumbMargin value (top, bottom, left, right), expected thumbnail rectangle.
    const struct { const char* margins; RECT rect; } cases[] = {
        {"10,20,30,40", RECT{130, 110, 260, 240}},
        {"0,0,0,0", fallback},
        {"90,90,10,10", fallback},
        {"10,10,150,150", fallback},
        {"abc", fallback},
        {"5,6", RECT{100, 105, 300, 254}},
    };
    // Margins are taken off the frame's edges: "10,20,30,40" gives left 100 + 30, top 100 + 10,
    // right 300 - 40 and bottom 260 - 20. The fallback is used when all four are 0, which is also
    // how "abc" reads, or when they leave nothing: 90 + 90 exceeds the height of 160, and 150 +
    // 150 the width of 200. Numbers left out count as 0, so "5,6" sets only top and bottom.
    for (const auto& c : cases) {
        Margins(c.margins);
        frame.ComputeThumbnailRect();
        EXPECT_EQ(frame.thumbRect.left, c.rect.left) << c.margins;
        EXPECT_EQ(frame.thumbRect.top, c.rect.top) << c.margins;
        EXPECT_EQ(frame.thumbRect.right, c.rect.right) << c.margins;
        EXPECT_EQ(frame.thumbRect.bottom, c.rect.bottom) << c.margins;
    }
    fs::remove(dir / "template.ini");
    frame.ComputeThumbnailRect();
    EXPECT_EQ(frame.thumbRect.left, fallback.left);
    EXPECT_FALSE(fs::exists(dir / "template.ini")) << "reading margins creates no file";
    // A frame without a box has no room for a thumbnail, so even the fallback isn't used.
    frame.pageRect = RECT{};
    frame.ComputeThumbnailRect();
    EXPECT_TRUE(RectIsZero(frame.thumbRect));
}

TEST_F(FrameTest, ThumbnailShowsOnlyThroughTheOpening)
{
    // The thumbnail covers the frame except 5 pixels all round, so its edge
    // lies under the opaque border and its middle in the opening.
    Margins("5,5,5,5");
    const auto thumb = SolidThumbnail(40, 30, QColor(0, 0, 255));
    ASSERT_TRUE(frame.SetThumbnail(Header(thumb)));
    QImage page = pagepix::Blank(768, 576);
    ASSERT_EQ(frame.Draw(page, 1), 1);
    const QRgb inside = page.pixel(200, 180);
    EXPECT_EQ(qBlue(inside), 255);
    EXPECT_EQ(qAlpha(inside), 255);
    // This point is inside the thumbnail, which starts at 105, but under the border, which ends at
    // 120, so the frame's red must win.
    const QRgb border = page.pixel(110, 110);
    EXPECT_EQ(qRed(border), 200);
    EXPECT_EQ(qAlpha(page.pixel(50, 50)), 0) << "outside the frame nothing is drawn";
}

// A title's picture keeps its shape in the opening, whatever the clip's: a
// square in the middle of a phone's portrait picture, a 4:3 and a 16:9 one
// stays square on the page, the picture cut to the opening's shape.
TEST_F(FrameTest, APictureKeepsItsShapeInTheOpening)
{
    Margins("5,5,5,5");
    const QSize shapes[] = {{720, 1280}, {640, 480}, {1280, 720}};
    for (const QSize& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width()) + " x " + std::to_string(shape.height()));
        QImage picture(shape, QImage::Format_ARGB32);
        picture.fill(QColor(0, 0, 255));
        const int side = shape.height() / 4;
        // The painter is a temporary and ends with this statement, so the square is finished
        // before the picture is packed.
        QPainter(&picture).fillRect(QRect((shape.width() - side) / 2, (shape.height() - side) / 2, side, side),
                                    QColor(255, 255, 0));
        const auto packed = pagepix::Pack(picture);
        ASSERT_TRUE(frame.SetThumbnail(Header(packed)));
        QImage page = pagepix::Blank(768, 576);
        ASSERT_EQ(frame.Draw(page, 1), 1);
        // Starts empty and grows to the bounding box of the yellow pixels. The colour limits leave
        // out edge pixels blended with blue by the scaling, hence the tolerance of 2 below.
        QRect yellow;
        for (int y = frame.pageRect.top; y < frame.pageRect.bottom; ++y)
            for (int x = frame.pageRect.left; x < frame.pageRect.right; ++x) {
                const QRgb c = page.pixel(x, y);
                if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80)
                    yellow |= QRect(x, y, 1, 1);
            }
        EXPECT_GT(yellow.height(), 20);
        EXPECT_NEAR(yellow.width(), yellow.height(), 2) << "the square stays square";
        EXPECT_NEAR(yellow.center().x(), 200, 2) << "about the opening's centre";
        EXPECT_NEAR(yellow.center().y(), 180, 2);
    }
}

TEST_F(FrameTest, ThumbnailOutsideTheBorderIsCut)
{
    // An open-sided frame: only a top and bottom bar, so no pixel is enclosed
    // left and right and the thumbnail disappears.
    QImage bars(200, 160, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before the bars are set.
    bars.fill(0);
    for (int x = 0; x < 200; ++x)
        for (int y : {0, 1, 2, 157, 158, 159})
            bars.setPixel(x, y, qRgba(0, 0, 0, 255));
    bars.save(QString::fromStdString((dir / "bars.png").string()));
    frame.framePath = U(dir / "bars.png");
    const auto thumb = SolidThumbnail(40, 30, QColor(0, 0, 255));
    ASSERT_TRUE(frame.SetThumbnail(Header(thumb)));
    QImage page = pagepix::Blank(768, 576);
    frame.Draw(page, 1);
    // The fallback rectangle (114 to 286, 114 to 245) covers this point, so a clear pixel shows
    // that the mask took the thumbnail away.
    EXPECT_EQ(qAlpha(page.pixel(200, 180)), 0);
}

// There are no pixels behind this header, so the refusal has to come from the header alone, here
// for its 16 bits per pixel. A refused thumbnail leaves none stored.
TEST_F(FrameTest, RefusesAnUnreadableThumbnail)
{
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 10;
    header.biHeight = 10;
    header.biBitCount = 16;
    EXPECT_FALSE(frame.SetThumbnail(&header));
    EXPECT_FALSE(frame.SetThumbnail(nullptr));
    EXPECT_FALSE(frame.thumbnail.has_value());
}

TEST(Region, CopyLookKeepsStateAndRefusesOtherKinds)
{
    QZRegionBtn model(kButtonNext);
    model.pageRect = RECT{1, 2, 3, 4};
    model.imagePath = u"/t/next.png";
    QZRegionBtn own(kButtonNext);
    own.isVisible = 1;
    own.isSel = own.isFocus = 1;
    own.picture = pagepix::Blank(5, 5);
    // The box and the image path are taken over, while visibility and selection stay. The built
    // picture is dropped, since a build with 0 would otherwise keep showing the old look.
    EXPECT_EQ(own.CopyLook(model), 1);
    EXPECT_EQ(own.imagePath, u"/t/next.png");
    EXPECT_EQ(own.pageRect.right, 3);
    EXPECT_EQ(own.isVisible, 1);
    EXPECT_EQ(own.isSel, 1);
    EXPECT_FALSE(own.picture.has_value());

    QZRegionText text;
    text.content = u"typed";
    QZRegionFrameText name;
    name.fontName = u"Model";
    name.content = u"model";
    QZRegionFrame frame;
    EXPECT_EQ(text.CopyLook(frame), 0);
    // A frame's name is a kind of text too, yet it is refused: the kinds must match exactly.
    EXPECT_EQ(text.CopyLook(name), 0);
    EXPECT_EQ(frame.CopyLook(own), 0);
    EXPECT_EQ(own.CopyLook(text), 0);
    QZRegionFrameText ownName;
    ownName.content = u"typed";
    EXPECT_EQ(ownName.CopyLook(name), 1);
    EXPECT_EQ(ownName.fontName, u"Model");
    // What is typed belongs to the region and not to its look, so only the font changes.
    EXPECT_EQ(ownName.content, u"typed");
}

TEST(Region, CloneMakesTheSameKind)
{
    QZRegionFrameText name;
    name.content = u"n";
    auto copy = name.Clone();
    ASSERT_NE(dynamic_cast<QZRegionFrameText*>(copy.get()), nullptr);
    QZRegionFrame frame;
    frame.picture = pagepix::Blank(4, 4);
    auto frameCopy = frame.Clone();
    // Cloning a frame moves its built picture to the copy, and the original is left without one
    // until it is built again.
    EXPECT_TRUE(static_cast<QZRegionFrame*>(frameCopy.get())->picture.has_value());
    EXPECT_FALSE(frame.picture.has_value());
    QZRegion base;
    // The base class has no copy to give, so a caller must be ready for null.
    EXPECT_EQ(base.Clone(), nullptr);
}

} // namespace

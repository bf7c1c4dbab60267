// Image kinds, picture loading, drawing into a thumbnail box and file-type
// icons, on real files written by the tests.
#include "ImageKinds.h"
#include "PictureFiles.h"
#include "ShellIcons.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

std::u16string U16(const std::filesystem::path& path) { return path.u16string(); }

// A new QImage holds undefined pixels, so the fill is needed. Format_RGB32 has no transparency,
// which lets the tests compare pixels with plain qRgb values.
QImage Filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The rows of the box that are not the background, as [first, last].
std::pair<int, int> DrawnRows(const QImage& box)
{
    // -1 stands for no row found yet, so a box that is wholly white gives {-1, -1}.
    int first = -1, last = -1;
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            // The comparison is exact: a pixel just off white, such as a blended edge, already
            // counts as drawn.
            if (box.pixel(x, y) != qRgb(255, 255, 255)) {
                if (first < 0)
                    first = y;
                // Each drawn row overwrites last, so it ends at the lowest one. One drawn pixel
                // settles a row, hence the break. White rows between first and last go unnoticed.
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// A quarter turn clockwise makes the left column the top row, so column x of the box becomes row x
// and DrawnRows can measure it. A picture in columns 3 to 42 gives {3, 42}.
std::pair<int, int> DrawnColumns(const QImage& box) { return DrawnRows(box.transformed(QTransform().rotate(90))); }

} // namespace

TEST(ImageKinds, FromTheExtensionWithoutCase)
{
    // The table also fixes the fallback: a name with no extension, or with one of no picture kind
    // such as .mpg, counts as Jpeg. A dot in a folder name must not be taken for an extension,
    // with either kind of slash.
    const struct {
        const char16_t* name;
        TImageKind kind;
    } cases[] = {
        {u"photo.JPEG", TImageKind::Jpeg},     {u"scan.TIFF", TImageKind::Tiff},  {u"x.Dib", TImageKind::Bmp},
        {u"clip.mpg", TImageKind::Jpeg},       {u"noextension", TImageKind::Jpeg}, {u"a.bmp", TImageKind::Bmp},
        {u"a.gif", TImageKind::Gif},           {u"a.PNG", TImageKind::Png},      {u"a.jp2", TImageKind::Jpeg2000},
        {u"a.tif", TImageKind::Tiff},          {u"a.ico", TImageKind::Icon},     {u"a.wmf", TImageKind::Wmf},
        {u"a.EMF", TImageKind::Emf},           {u"dir.png/file", TImageKind::Jpeg},
        {u"C:\\dir.gif\\file", TImageKind::Jpeg}, {u"/фото/снимок.Png", TImageKind::Png},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageKindOf(c.name), c.kind) << QString::fromStdU16String(c.name).toStdString();
}

TEST(ThumbBox, SquareFixedSizesCustomSizeAndBorder)
{
    // The box is a square on the longer side, so 40x30 gives 40 x 40. The border adds one pixel on
    // each side, which makes 42 x 42.
    EXPECT_EQ(ThumbBoxSize(ts40x30, 0, 0, true), QSize(42, 42));
    EXPECT_EQ(ThumbBoxSize(ts40x30, 0, 0, false), QSize(40, 40));
    EXPECT_EQ(ThumbBoxSize(ts80x60, 0, 0, false), QSize(80, 80));
    EXPECT_EQ(ThumbBoxSize(ts120x90, 0, 0, false), QSize(120, 120));
    EXPECT_EQ(ThumbBoxSize(ts160x120, 0, 0, false), QSize(160, 160));
    EXPECT_EQ(ThumbBoxSize(ts320x240, 0, 0, true), QSize(322, 322));
    // A custom size is taken as given and is not made square: 100 by 60 stays 100 by 60.
    EXPECT_EQ(ThumbBoxSize(tsCustom, 100, 60, false), QSize(100, 60));
}

TEST(PictureFiles, LoadsEveryRegisteredKindAndUnicodePaths)
{
    testsupport::TempDir dir;
    const QImage picture = Filled(30, 20, Qt::red);
    const char* const names[] = {"a.png", "a.jpg", "a.jpeg", "a.bmp", "a.dib", "a.gif", "a.tif", "a.ico",
                                 "фото ü 写真.png"};
    for (const char* name : names) {
        const std::filesystem::path path = dir / name;
        const QString qpath = QString::fromStdU16String(path.u16string());
        if (QString(name).endsWith(".gif")) {
            TGIFImage gif; // Qt reads GIF but does not write it
            gif.Assign(picture);
            gif.SaveToFile(path.u16string());
        } else {
            // With a null format QImage::save picks the writer from the file's suffix. For .dib
            // the format is named outright, as the file holds an ordinary BMP.
            const QByteArray format = QString(name).endsWith(".dib") ? "bmp" : QByteArray();
            ASSERT_TRUE(picture.save(qpath, format.isEmpty() ? nullptr : format.constData())) << name;
        }
        // The kind comes from the name alone, as in the program, so each round checks the name
        // rule and the reader together. The size is compared and not the colours, because JPEG
        // does not keep them exactly.
        std::unique_ptr<TGraphic> loaded = LoadPictureFile(U16(path), ImageKindOf(U16(path)));
        ASSERT_TRUE(loaded) << name;
        EXPECT_EQ(loaded->Width(), 30) << name;
        EXPECT_EQ(loaded->Height(), 20) << name;
    }
}

TEST(PictureFiles, RaisesForUnregisteredOrUnreadableFiles)
{
    testsupport::TempDir dir;
    // By its name clip.mpg counts as Jpeg, so its kind alone does not mark it as something that
    // cannot be loaded. The last name in the loop below, missing.png, is left unwritten on
    // purpose.
    testsupport::writeFile(dir / "clip.mpg", "not a picture");
    testsupport::writeFile(dir / "drawing.wmf", "not a picture");
    testsupport::writeFile(dir / "broken.png", "not a picture");
    for (const char* name : {"clip.mpg", "drawing.wmf", "broken.png", "missing.png"}) {
        const std::u16string path = U16(dir / name);
        EXPECT_ANY_THROW(LoadPictureFile(path, ImageKindOf(path))) << name;
    }
}

TEST(PictureFiles, DrawsIntoTheBoxReducedOrAtNaturalSizeAndCentred)
{
    // Rows and columns are the first and last drawn ones, both included, counted from the canvas
    // corner and not from the box. For 1600 x 1200 in 80 x 80 the scale is 1/20, which gives 80 x
    // 60; the 20 spare rows are halved, so the picture fills rows 10 to 69. The 50 x 50 picture
    // leaves (80 - 50) / 2 = 15 on each side.
    const struct {
        QSize picture;
        TThumbnailSize size;
        QRect box;
        std::pair<int, int> rows, columns;
    } cases[] = {
        // A large picture is reduced to the box with its aspect ratio kept.
        {{1600, 1200}, ts80x60, {0, 0, 80, 80}, {10, 69}, {0, 79}},
        // A small one keeps its size.
        {{50, 50}, ts80x60, {0, 0, 80, 80}, {15, 64}, {15, 64}},
        // The large sizes shrink by drawing alone, with the same result.
        {{1600, 1200}, ts320x240, {0, 0, 320, 320}, {40, 279}, {0, 319}},
        // An inner box (frame and margins) is honoured.
        {{40, 20}, ts40x30, {3, 5, 40, 30}, {10, 29}, {3, 42}},
    };
    for (const auto& c : cases) {
        TBMPImage picture;
        picture.Assign(Filled(c.picture.width(), c.picture.height(), Qt::red));
        // QRect::right() is the last column inside the box, so adding 1 gives a canvas that just
        // holds it. The box {3, 5, 40, 30} needs 43 x 35, and a 40 x 20 picture in it starts at
        // row 5 + (30 - 20) / 2 = 10.
        QImage box = Filled(c.box.right() + 1, c.box.bottom() + 1, Qt::white);
        QPainter painter(&box);
        EXPECT_TRUE(DrawPictureInBox(painter, picture, c.box, c.size, 0));
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        EXPECT_EQ(DrawnRows(box), c.rows) << c.picture.width() << " in " << c.box.width();
        EXPECT_EQ(DrawnColumns(box), c.columns) << c.picture.width() << " in " << c.box.width();
    }
}

TEST(ShellIcons, FileTypesGetThemeIconsAndTheSameIndexPerType)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "one.txt", "text");
    testsupport::writeFile(dir / "two.txt", "more text");
    Filled(8, 8, Qt::blue).save(QString::fromStdU16String(U16(dir / "p.png")));

    const QStringList names = ShellIconNames(U16(dir / "one.txt"));
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "text-plain");
    EXPECT_TRUE(ShellIconNames(U16(dir / "missing.txt")).isEmpty());

    const QImage icon = RenderShellIcon(names, 48);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(48, 48));
    // A name no theme has still gives a picture: the drawn one, which the
    // installed icon theme's is not.
    EXPECT_EQ(RenderShellIcon({"no-such-icon-anywhere"}, 48).size(), QSize(48, 48));
    // Were the two pictures equal, the themed icon above would itself be the fallback and the
    // check on its size would prove nothing.
    EXPECT_NE(RenderShellIcon({"no-such-icon-anywhere"}, 48), icon);

    TSystemImageList& list = TSystemImageList::Instance();
    // The index belongs to the file type: both text files share one, the PNG has another, and a
    // file that does not exist gets -1.
    const int text = list.IndexOf(U16(dir / "one.txt"));
    EXPECT_GE(text, 0);
    EXPECT_EQ(list.IndexOf(U16(dir / "two.txt")), text);
    EXPECT_NE(list.IndexOf(U16(dir / "p.png")), text);
    EXPECT_EQ(list.IndexOf(U16(dir / "missing.txt")), -1);
    EXPECT_EQ(list.Image(text, true).size(), QSize(32, 32));
    EXPECT_EQ(list.Image(text, false).size(), QSize(16, 16));
    // -1 is what IndexOf answers for a missing file, so passing it straight on must give a null
    // image and not fail.
    EXPECT_TRUE(list.Image(-1, true).isNull());
}

TEST(ShellIcons, TheCacheMakesEachIconOnce)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "one.txt", "text");
    testsupport::writeFile(dir / "two.txt", "more text");
    int calls = 0;
    // The cache hands its rendering to this function, whose result tells whether the call was
    // carried out. Here it runs at once on the calling thread and is counted.
    TShellIconCache cache([&](const std::function<void()>& method) {
        ++calls;
        method();
        return true;
    });
    QImage a, b;
    EXPECT_TRUE(cache.IconOf(U16(dir / "one.txt"), 40, a));
    EXPECT_TRUE(cache.IconOf(U16(dir / "two.txt"), 40, b));
    // The second text file is of the same type and size, so its icon comes from the cache: still
    // one call and one render for the two files.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache.Renders(), 1);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(cache.IconOf(U16(dir / "missing.txt"), 40, a));

    // A refused call gives no icon.
    TShellIconCache refused([](const std::function<void()>&) { return false; });
    // The image still holds the icon from the first cache, so the result is what tells success,
    // not the image.
    EXPECT_FALSE(refused.IconOf(U16(dir / "one.txt"), 40, a));
}

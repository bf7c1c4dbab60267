/*
 * Takes picture classes through loading, saving, drawing, resizing, sharing and animation. Most
 * checks start from one small picture of colour blocks, write it to a temporary directory or a
 * memory stream, read it back and compare size, format and a few pixels. The base class keeps the
 * format it reads, while a format class saves in its own, and several tests turn on that
 * difference. Memory streams are rewound before they are read, because writing leaves the position
 * at the end. Two tests also run the ffmpeg program, so it must be installed at the path given.
 */
#include "GPGraphics.h"
#include "TestSupport.h"
#include "WinProcess.h"
#include "WinText.h"

#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

using testsupport::TempDir;

namespace {

std::u16string U(const std::filesystem::path& p) { return win::ToUtf16(p.string()); }

// A 48 x 32 picture of colour blocks, easy to recognise after lossy saving.
QImage Sample()
{
    QImage image(48, 32, QImage::Format_RGB32);
    // The lower right quarter is not painted over, so white serves as the fourth colour.
    image.fill(qRgb(255, 255, 255));
    QPainter p(&image);
    p.fillRect(0, 0, 24, 16, QColor(200, 30, 30));
    p.fillRect(24, 0, 24, 16, QColor(30, 160, 40));
    p.fillRect(0, 16, 24, 16, QColor(20, 40, 210));
    return image;
}

QImage Drawn(TGraphic& graphic, QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    // Starting from black makes any part the graphic fails to cover show up, as none of the sample
    // colours is black.
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    graphic.Draw(&painter, QRect(QPoint(0, 0), size));
    return canvas;
}

// Compares red, green and blue separately and ignores alpha. The limit is inclusive, so a
// tolerance of 0 demands exact colours.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Copies the whole stream whatever its position. The explicit size keeps zero bytes, which picture
// data is full of.
std::string Bytes(TMemoryStream& m) { return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size())); }

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

// One row of the round trip table: make builds a fresh writer, format is the raw format expected
// after reading, tolerance is the error allowed per colour channel, and loaded is the pixel format
// the reader should report.
struct FormatCase {
    const char* name;
    std::function<std::unique_ptr<TGPGraphic>()> make;
    TGUID format;
    const char* extension;
    int tolerance;
    TPixelFormat loaded;
};

} // namespace

TEST(Pictures, RoundTripInEveryFormat)
{
    // Only JPEG is lossy here and gets a tolerance of 24. GIF can demand exact colours too,
    // because the four colours of the sample fit easily in its palette.
    const FormatCase cases[] = {
        {"jpeg", [] { return std::make_unique<TJPEGImage>(); }, ImageFormatJPEG, "jpg", 24, pf24bit},
        {"png", [] { return std::make_unique<TPNGImage>(); }, ImageFormatPNG, "png", 0, pf24bit},
        {"gif", [] { return std::make_unique<TGIFImage>(); }, ImageFormatGIF, "gif", 0, pf8bit},
        {"tiff", [] { return std::make_unique<TTIFImage>(); }, ImageFormatTIFF, "tif", 0, pf24bit},
        {"icon", [] { return std::make_unique<TICONImage>(); }, ImageFormatIcon, "ico", 0, pf32bit},
        {"bmp", [] { return std::make_unique<TBMPImage>(); }, ImageFormatBMP, "bmp", 0, pf24bit},
    };
    TempDir dir;
    const QImage sample = Sample();
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string("picture.") + c.extension);
        auto writer = c.make();
        writer->Assign(sample);
        writer->SaveToFile(U(file));

        TGPGraphic reader; // the base class takes the format it reads
        reader.LoadFromFile(U(file));
        EXPECT_TRUE(reader.RawFormat == c.format);
        ASSERT_EQ(reader.Width(), 48);
        ASSERT_EQ(reader.Height(), 32);
        EXPECT_EQ(reader.PixelFormat, c.loaded);
        const QImage drawn = Drawn(reader, QSize(48, 32));
        // One point well inside each of the four colour blocks, away from the edges where lossy
        // coding smears.
        for (QPoint at : {QPoint(5, 5), QPoint(40, 5), QPoint(5, 28), QPoint(40, 28)})
            EXPECT_TRUE(Near(drawn.pixel(at), sample.pixel(at), c.tolerance))
                << at.x() << "," << at.y() << " " << std::hex << drawn.pixel(at) << " " << sample.pixel(at);

        // Saved again by the base class: still this format, read again alike.
        TMemoryStream again;
        reader.SaveToStream(again);
        again.SetPosition(0);
        TGPGraphic second;
        second.LoadFromStream(again);
        EXPECT_TRUE(second.RawFormat == c.format);
        EXPECT_EQ(second.Width(), 48);
        // The doubled tolerance leaves room for a second lossy encoding: 48 for JPEG, still 0 for
        // the others.
        EXPECT_TRUE(Near(Drawn(second, QSize(48, 32)).pixel(40, 5), sample.pixel(40, 5), c.tolerance * 2));
    }
}

TEST(Pictures, SavingFormatFollowsTheClass)
{
    TempDir dir;
    const auto jpeg = dir / "photo.jpg";
    TJPEGImage source;
    source.Assign(Sample());
    source.SaveToFile(U(jpeg));

    TPNGImage png;
    // The PNG class accepts a JPEG file but still saves as PNG. Its signature has the letters PNG
    // from the second byte on, hence substr(1, 3).
    png.LoadFromFile(U(jpeg));
    TMemoryStream asPng;
    png.SaveToStream(asPng);
    EXPECT_EQ(Bytes(asPng).substr(1, 3), "PNG");

    TGPGraphic base;
    base.LoadFromFile(U(jpeg));
    TMemoryStream asJpeg;
    base.SaveToStream(asJpeg);
    // FF D8 is the marker that opens a JPEG, so the base class has kept the format it loaded.
    EXPECT_EQ(Bytes(asJpeg).substr(0, 2), "\xFF\xD8");
}

TEST(Pictures, AStreamPictureSavesItsOwnBytesUnchanged)
{
    TempDir dir;
    TGIFImage gif;
    gif.Assign(Sample());
    TMemoryStream original;
    gif.SaveToStream(original);
    // A comment block our writer never makes shows the bytes are the read ones.
    std::string bytes = Bytes(original);
    // Goes in just before the final byte, the GIF trailer. The block is the two introducer bytes,
    // a length of 4, the text and a closing zero: 2 + 1 + 4 + 1 = 8. The length is passed
    // explicitly because the literal contains a zero byte.
    bytes.insert(bytes.size() - 1, std::string("\x21\xFE\x04note\x00", 8));
    TTempMemoryStream in(bytes.data(), int64_t(bytes.size()));

    TGPGraphic loaded;
    loaded.LoadFromStream(in);
    TMemoryStream out;
    loaded.SaveToStream(out);
    EXPECT_EQ(Bytes(out), bytes);
    TGIFImage viaGif;
    // Assigning to another object carries the original bytes along, not just the pixels.
    viaGif.Assign(loaded);
    TMemoryStream out2;
    viaGif.SaveToStream(out2);
    EXPECT_EQ(Bytes(out2), bytes);

    // A JPEG read from a stream keeps its bytes too: the encoder's quality is
    // not applied again.
    TJPEGImage jpeg;
    jpeg.Assign(Sample());
    jpeg.Quality = 30;
    TMemoryStream lowQuality;
    jpeg.SaveToStream(lowQuality);
    lowQuality.SetPosition(0);
    TJPEGImage reread;
    reread.LoadFromStream(lowQuality);
    // If the picture were encoded again, quality 100 would give other bytes than quality 30, so
    // equal bytes prove a straight copy.
    reread.Quality = 100;
    TMemoryStream resaved;
    reread.SaveToStream(resaved);
    EXPECT_EQ(Bytes(resaved), Bytes(lowQuality));
}

TEST(Pictures, GifWrittenByUsOpensInQtAndFfmpeg)
{
    TempDir dir;
    // Many colours: the palette is reduced and dithered.
    QImage colourful(64, 40, QImage::Format_ARGB32);
    // Each position gets its own colour, 64 x 40 = 2560 in all, far more than the 256 a GIF
    // palette can hold.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            colourful.setPixel(x, y, qRgb(x * 4, y * 6, (x + y) * 2));
    TPNGImage png;
    png.Assign(colourful);
    const auto pngFile = dir / "colours.png";
    png.SaveToFile(U(pngFile));

    TGIFImage gif;
    // Loading a PNG into the GIF class means the save must really reduce the colours instead of
    // passing on bytes that are already GIF.
    gif.LoadFromFile(U(pngFile));
    const auto gifFile = dir / "colours.gif";
    gif.SaveToFile(U(gifFile));

    QImageReader reader(QString::fromStdString(gifFile.string()));
    EXPECT_EQ(reader.format(), QByteArray("gif"));
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(64, 40));
    std::set<QRgb> used;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            used.insert(back.pixel(x, y));
    // The upper limit stays below the 256 entries of a GIF palette; the lower one catches a
    // reduction that throws away too many colours.
    EXPECT_LE(used.size(), 255u);
    EXPECT_GT(used.size(), 100u);
    EXPECT_TRUE(Near(back.pixel(32, 20), colourful.pixel(32, 20), 40));

    const auto decoded = dir / "decoded.rgb";
    // A second, independent decoder reads the file. As rgb24 it writes three bytes per pixel with
    // no row padding, 64 x 40 x 3 = 7680.
    const int rc = win::RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", gifFile.string(), "-f", "rawvideo",
                                    "-pix_fmt", "rgb24", decoded.string()});
    ASSERT_EQ(rc, 0);
    const std::string rgb = testsupport::readFile(decoded);
    ASSERT_EQ(rgb.size(), size_t(64 * 40 * 3));
    // Offset of pixel (32,20): (20 x 64 + 32) x 3 = 3936. The bytes are cast to uint8_t below
    // because plain char may be signed, and both decoders must agree exactly.
    const size_t at = size_t(20 * 64 + 32) * 3;
    EXPECT_EQ(qRgb(uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2])), back.pixel(32, 20));
}

TEST(Pictures, SizesChangeOnlyInBitmapModeOrWhenEmpty)
{
    TempDir dir;
    const auto jpeg = dir / "p.jpg";
    TJPEGImage source;
    source.Assign(Sample());
    source.SaveToFile(U(jpeg));

    TGPGraphic picture;
    picture.LoadFromFile(U(jpeg));
    // A loaded picture refuses a new size until bitmap mode is switched on, and the refusal leaves
    // its width at 48.
    EXPECT_EQ(ErrorOf([&] { picture.SetWidth(10); }), "Cannot change the size of This image type");
    EXPECT_EQ(picture.Width(), 48);

    picture.SetBitmapMode(true);
    // In bitmap mode the new size replaces the content with a blank bitmap instead of scaling it;
    // the side not set keeps its value.
    picture.SetWidth(10);
    EXPECT_EQ(picture.Width(), 10);
    EXPECT_EQ(picture.Height(), 32);
    EXPECT_EQ(picture.GetGPImage()->Width(), 10);
    EXPECT_EQ(picture.GetGPImage()->Current().pixel(5, 5), qRgb(0, 0, 0)); // blank, 24 bits as loaded

    TGPGraphic empty; // an empty picture takes a size, and a bitmap once both sides are set
    empty.SetWidth(20);
    EXPECT_TRUE(empty.Empty());
    empty.SetHeight(8);
    ASSERT_FALSE(empty.Empty());
    EXPECT_EQ(empty.GetGPImage()->Current().size(), QSize(20, 8));
    EXPECT_EQ(empty.GetGPImage()->PixelFormat(), PixelFormat32bppARGB);
}

TEST(Pictures, ThumbnailsKeepTheAspectRatio)
{
    TBMPImage wide;
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 10));
    wide.Assign(image);
    // The smaller ratio decides: 100 / 400 = 0.25 against 100 / 200 = 0.5 gives 100 x 50. For the
    // 300 x 50 box it is the height, 50 / 200 = 0.25, with the same result.
    auto thumb = wide.GetThumbnail(100, 100);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 100);
    EXPECT_EQ(thumb->Height(), 50);
    EXPECT_TRUE(Near(thumb->GetGPImage()->Current().pixel(50, 25), qRgb(10, 200, 10), 2));
    auto tall = wide.GetThumbnail(300, 50);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->Width(), 100);
    EXPECT_EQ(tall->Height(), 50);
    auto open = wide.GetThumbnail(100, 0); // passed on unchanged; the layer follows the ratio
    ASSERT_TRUE(open);
    EXPECT_EQ(open->Width(), 100);
    EXPECT_EQ(open->Height(), 50);
    EXPECT_EQ(wide.Width(), 400);
    // An empty picture and a negative side both give a null result, so callers have to test the
    // pointer.
    EXPECT_FALSE(TGPGraphic().GetThumbnail(10, 10));
    EXPECT_FALSE(wide.GetThumbnail(-5, 10));
}

TEST(Pictures, AssignedPicturesShareUntilOneLoads)
{
    TempDir dir;
    const auto file = dir / "p.png";
    TPNGImage other;
    QImage red(6, 6, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    other.Assign(red);
    other.SaveToFile(U(file));

    TGPGraphic a, b;
    a.Assign(Sample());
    b.Assign(a);
    // Assign makes both pictures point at the same image data. Loading must therefore give b new
    // data instead of changing the shared one, or a would change too.
    EXPECT_EQ(a.GetGPImage(), b.GetGPImage());
    b.LoadFromFile(U(file));
    EXPECT_NE(a.GetGPImage(), b.GetGPImage());
    EXPECT_EQ(a.Width(), 48);
    EXPECT_EQ(b.Width(), 6);
    TGPGraphic none;
    a.Assign(none); // an empty picture is shared too
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(b.Width(), 6);
}

TEST(Pictures, EmptyPicturesSaveNothingAndStoredFormsRestore)
{
    TGPGraphic empty;
    TMemoryStream nothing;
    empty.SaveToStream(nothing);
    TJPEGImage emptyJpeg;
    // Both empty pictures write to the same stream, so one size check covers the base class and a
    // format class.
    emptyJpeg.SaveToStream(nothing);
    EXPECT_EQ(nothing.Size(), 0);

    TPNGImage picture;
    picture.Assign(Sample());
    TMemoryStream stored;
    picture.WriteData(stored);
    stored.SetPosition(0);
    TPNGImage restored;
    restored.ReadData(stored);
    EXPECT_TRUE(restored.Equals(picture));
    EXPECT_EQ(restored.Width(), 48);
    TJPEGImage jpeg;
    jpeg.Assign(Sample());
    // Both were assigned the same sample, so only the class can make them differ.
    EXPECT_FALSE(jpeg.Equals(picture)); // another class
}

TEST(Pictures, BaseClassJpegUsesASoundQuality)
{
    TGPGraphic base;
    base.Assign(Sample());
    // The base class has no format of its own after Assign, so setting RawFormat selects the
    // encoder. Equal bytes show that it uses the same default quality as the JPEG class.
    base.RawFormat = ImageFormatJPEG;
    TJPEGImage jpeg;
    jpeg.Assign(Sample());
    TMemoryStream a, b;
    base.SaveToStream(a);
    jpeg.SaveToStream(b);
    EXPECT_EQ(Bytes(a), Bytes(b));
    a.SetPosition(0);
    TGPGraphic back;
    back.LoadFromStream(a);
    EXPECT_TRUE(Near(Drawn(back, QSize(48, 32)).pixel(5, 5), Sample().pixel(5, 5), 10));
}

TEST(Pictures, AnimatedPicturesStepTheirFrames)
{
    TempDir dir;
    const auto gif = dir / "anim.gif";
    // Three frames at 25 per second, 40 ms each, so a full loop takes 120 ms.
    ASSERT_EQ(win::RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=32x24:rate=25", "-frames:v", "3", gif.string()}),
              0);
    TGPGraphic picture;
    int changes = 0;
    struct Counter {
        int* n;
        void Changed(TObject*) { ++*n; }
    } counter{&changes};
    // Attached before loading, so that the notification raised by the load itself is counted.
    picture.OnFrameChanged = TNotifyEvent::Of<&Counter::Changed>(&counter);
    picture.LoadFromFile(U(gif));
    EXPECT_EQ(changes, 1); // stopped at frame 0 after loading
    ASSERT_EQ(picture.GetGPImage()->FrameCount(FrameDimensionTime), 3);
    EXPECT_EQ(picture.GetGPImage()->ActiveFrame(), 0);

    std::set<int> seen;
    picture.SetAnimate(true);
    // A set is used because frames may be seen repeatedly or in any order between polls; the wait
    // ends once three different ones have turned up.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        seen.insert(picture.GetGPImage()->ActiveFrame());
        return seen.size() == 3;
    }));
    picture.SetAnimate(false);
    // Taken after stopping, since the return to frame 0 may raise a notification of its own.
    const int afterStop = changes;
    EXPECT_EQ(picture.GetGPImage()->ActiveFrame(), 0);
    // Waits 150 ms, longer than a full loop, so an animation still running would have changed the
    // count.
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(changes, afterStop);
    picture.SetAnimate(true);
    // Moves off frame 0 first; otherwise finding frame 0 after the reload would prove nothing.
    testsupport::pumpUntil([&] { return picture.GetGPImage()->ActiveFrame() != 0; });
    // Loading again stops the animation at frame 0.
    picture.LoadFromFile(U(gif));
    EXPECT_FALSE(picture.Animate());
    EXPECT_EQ(picture.GetGPImage()->ActiveFrame(), 0);
}

TEST(Pictures, FailuresRaiseTheLayersException)
{
    TempDir dir;
    const auto junk = dir / "junk.png";
    testsupport::writeFile(junk, "not a picture at all");
    TGPGraphic picture;
    picture.Assign(Sample());
    EXPECT_THROW(picture.LoadFromFile(U(junk)), EGPException);
    EXPECT_TRUE(picture.Empty()); // new, empty image data after a failed load
    EXPECT_THROW(picture.LoadFromFile(U(dir / "missing.png")), EGPException);

    // A failed save leaves the picture as it was.
    TPNGImage png;
    png.Assign(Sample());
    char block[4];
    // A stream over a fixed block of 4 bytes cannot grow, so the encoded picture does not fit and
    // the write raises.
    TTempMemoryStream readOnly(block, 4);
    EXPECT_THROW(png.SaveToStream(readOnly), EStreamError);
    EXPECT_EQ(png.Width(), 48);
    // The directory "no" does not exist, so creating the file fails before anything is written.
    EXPECT_THROW(png.SaveToFile(U(dir / "no" / "such.png")), EFCreateError);

    // Drawing never raises, on an inactive painter too.
    QPainter idle;
    // A painter without a device and a null painter are both tolerated, so callers need not check
    // before drawing.
    png.Draw(&idle, QRect(0, 0, 4, 4));
    png.Draw(nullptr, QRect(0, 0, 4, 4));
}

// "Swatch" (tests/test_resources.qrc): a 6 x 4 PNG, red left, blue right.
TEST(Pictures, LoadFromTheModulesResources)
{
    TGPGraphic picture;
    picture.LoadFromResourceName(nullptr, u"Swatch", RT_RCDATA);
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(picture.Height(), 4);
    EXPECT_TRUE(picture.RawFormat == ImageFormatPNG);
    const QImage drawn = Drawn(picture, QSize(6, 4));
    EXPECT_TRUE(Near(drawn.pixel(0, 0), qRgb(200, 30, 30), 0));
    EXPECT_TRUE(Near(drawn.pixel(5, 3), qRgb(20, 40, 210), 0));

    // A missing resource raises and leaves the picture as it was; bytes that
    // are no picture fail as a file of them would.
    EXPECT_EQ(ErrorOf([&] { picture.LoadFromResourceName(nullptr, u"Nothing", RT_RCDATA); }),
              "Resource Nothing not found");
    EXPECT_EQ(picture.Width(), 6);
    // This resource exists but is no picture, so the failure comes in decoding, after the old
    // image has been dropped.
    EXPECT_THROW(picture.LoadFromResourceName(nullptr, u"Greeting", RT_RCDATA), EGPException);
    EXPECT_TRUE(picture.Empty());
}

TEST(Pictures, BitmapsInAndOutAndTransparency)
{
    QImage keyed(4, 4, QImage::Format_RGB32);
    keyed.fill(qRgb(255, 0, 255));
    keyed.setPixel(1, 1, qRgb(1, 2, 3));
    TGPGraphic picture;
    // Pixels equal to the key colour become transparent and the others stay opaque, which is why
    // the picture reports 32 bits although the input had no alpha.
    picture.Assign(keyed, true, qRgb(255, 0, 255));
    QImage out;
    picture.AssignTo(out);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(out.pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(picture.PixelFormat, pf32bit);

    QImage untouched(2, 2, QImage::Format_RGB32);
    untouched.fill(qRgb(9, 9, 9));
    // An empty picture leaves the target image as it is instead of clearing it.
    TGPGraphic().AssignTo(untouched);
    EXPECT_EQ(untouched.pixel(0, 0), qRgb(9, 9, 9));
    picture.Assign(QImage());
    EXPECT_TRUE(picture.Empty());
}

TEST(Pictures, ExtensionsOfTheFormatClasses)
{
    // The extension is matched without regard to case, and several extensions can lead to one
    // class.
    EXPECT_TRUE(dynamic_cast<TJPEGImage*>(GraphicForFile(u"/a/b.JPG").get()));
    EXPECT_TRUE(dynamic_cast<TJPEGImage*>(GraphicForFile(u"x.jfif").get()));
    EXPECT_TRUE(dynamic_cast<TPNGImage*>(GraphicForFile(u"x.png").get()));
    EXPECT_TRUE(dynamic_cast<TGIFImage*>(GraphicForFile(u"x.gif").get()));
    EXPECT_TRUE(dynamic_cast<TTIFImage*>(GraphicForFile(u"x.tiff").get()));
    // BMP and ICO yield no object here although classes for both exist, so callers must expect
    // null. In the last path the dot belongs to a directory name and does not count as an
    // extension.
    EXPECT_FALSE(GraphicForFile(u"x.bmp"));
    EXPECT_FALSE(GraphicForFile(u"x.ico"));
    EXPECT_FALSE(GraphicForFile(u"dir.png/x"));
    EXPECT_EQ(GraphicFileDescription("tif"), "Tag Image File Format");
    EXPECT_EQ(GraphicFileDescription("gif"), "GIF CompuServe GIF");
}

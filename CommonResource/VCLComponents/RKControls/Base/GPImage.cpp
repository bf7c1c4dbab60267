/*
 * Decodes, creates, converts and saves images as a list of QImage frames with a delay for each,
 * and runs the timers that step through them. Decode reads the bytes and records format, flags
 * and, on request, the source bytes; Save writes those bytes back unchanged where it can and
 * otherwise encodes the current frame. GIF is written through giflib, other formats through
 * QImageWriter. The animator keeps a map from image pointer to timer and frame number. Its timer
 * only advances that number and calls the handler, which has to call UpdateFrames to make the
 * image follow.
 */
#include "GPImage.h"

#include "WinText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTimer>

#include <gif_lib.h>

#include <cmath>
#include <map>

namespace {

struct FormatName {
    const char* name;
    TGUID format;
};

// Lists the reader's format names that are accepted. Anything else Qt may be able to read is
// refused by Decode as an unknown format.
const FormatName kFormats[] = {
    {"jpeg", ImageFormatJPEG}, {"jpg", ImageFormatJPEG}, {"png", ImageFormatPNG}, {"gif", ImageFormatGIF},
    {"tiff", ImageFormatTIFF}, {"tif", ImageFormatTIFF}, {"ico", ImageFormatIcon}, {"cur", ImageFormatIcon},
    {"bmp", ImageFormatBMP},
};

bool FormatOf(const QByteArray& name, TGUID& format)
{
    for (const FormatName& f : kFormats) {
        if (name == f.name) {
            format = f.format;
            return true;
        }
    }
    return false;
}

// The writer's name for a format with an encoder; null without one.
const char* EncoderOf(const TGUID& format)
{
    if (format == ImageFormatJPEG)
        return "jpeg";
    if (format == ImageFormatPNG)
        return "png";
    // This name never reaches QImageWriter, because Save turns to WriteGif first. It still has to
    // be non-null, or Save would report the format as unknown.
    if (format == ImageFormatGIF)
        return "gif";
    if (format == ImageFormatTIFF)
        return "tiff";
    if (format == ImageFormatBMP)
        return "bmp";
    if (format == ImageFormatIcon)
        return "ico";
    return nullptr;
}

TGPPixelFormat PixelFormatOfDecoded(const QImage& image, const TGUID& raw)
{
    if (raw == ImageFormatGIF)
        return PixelFormat8bppIndexed; // a GIF is indexed, however it was decoded
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return PixelFormat1bppIndexed;
    case QImage::Format_Indexed8:
        // Judged by the size of the palette: 16 colours count as 4-bit, 17 as 8-bit.
        return image.colorCount() > 16 ? PixelFormat8bppIndexed : PixelFormat4bppIndexed;
    case QImage::Format_Grayscale8: return PixelFormat8bppIndexed;
    case QImage::Format_Grayscale16: return PixelFormat16bppGrayScale;
    case QImage::Format_RGB16: return PixelFormat16bppRGB565;
    case QImage::Format_RGB555:
    case QImage::Format_RGB444: return PixelFormat16bppRGB555;
    // For a decoded picture the fourth byte is only padding, so it counts as 24-bit. FromQImage
    // handles RGB32 itself before it comes here, to report 32-bit RGB.
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return PixelFormat24bppRGB;
    case QImage::Format_ARGB32: return PixelFormat32bppARGB;
    case QImage::Format_ARGB32_Premultiplied: return PixelFormat32bppPARGB;
    case QImage::Format_RGBX64: return PixelFormat48bppRGB;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: return PixelFormat64bppARGB;
    default: return PixelFormatUndefined;
    }
}

QImage BlankImage(int width, int height, TGPPixelFormat format)
{
    QImage image;
    switch (format) {
    case PixelFormat1bppIndexed:
        image = QImage(width, height, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        break;
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed: {
        image = QImage(width, height, QImage::Format_Indexed8);
        // QImage has no 4-bit format, so both depths use one byte per pixel and differ in their
        // grey palette. With 16 entries the levels are 17 apart (1 x 255 / 15 = 17); with 256 the
        // level equals the index.
        const int n = format == PixelFormat4bppIndexed ? 16 : 256;
        QVector<QRgb> table(n);
        for (int i = 0; i < n; ++i) {
            const int level = i * 255 / (n - 1);
            table[i] = qRgb(level, level, level);
        }
        image.setColorTable(table);
        break;
    }
    case PixelFormat16bppGrayScale: image = QImage(width, height, QImage::Format_Grayscale16); break;
    case PixelFormat16bppRGB555: image = QImage(width, height, QImage::Format_RGB555); break;
    case PixelFormat16bppRGB565: image = QImage(width, height, QImage::Format_RGB16); break;
    // QImage has no format with a single alpha bit, so the pixels are held as 32-bit ARGB.
    case PixelFormat16bppARGB1555:
    case PixelFormat32bppARGB: image = QImage(width, height, QImage::Format_ARGB32); break;
    case PixelFormat24bppRGB: image = QImage(width, height, QImage::Format_RGB888); break;
    case PixelFormat32bppRGB: image = QImage(width, height, QImage::Format_RGB32); break;
    case PixelFormat32bppPARGB: image = QImage(width, height, QImage::Format_ARGB32_Premultiplied); break;
    case PixelFormat48bppRGB: image = QImage(width, height, QImage::Format_RGBX64); break;
    case PixelFormat64bppARGB: image = QImage(width, height, QImage::Format_RGBA64); break;
    case PixelFormatUndefined: break;
    }
    // Zero is palette entry 0, black, in the indexed formats and fully transparent in those with
    // alpha. A null image means the allocation failed and is left for the caller to report.
    if (!image.isNull())
        image.fill(0);
    return image;
}

// Quarter turns swap the sides, so 40 x 30 becomes 30 x 40. Unknown values return the image as it
// is.
QImage Transformed(const QImage& image, int transformation)
{
    switch (transformation) {
    case EncoderValueTransformRotate90: return image.transformed(QTransform().rotate(90));
    case EncoderValueTransformRotate180: return image.transformed(QTransform().rotate(180));
    case EncoderValueTransformRotate270: return image.transformed(QTransform().rotate(270));
    case EncoderValueTransformFlipHorizontal: return image.mirrored(true, false);
    case EncoderValueTransformFlipVertical: return image.mirrored(false, true);
    default: return image;
    }
}

QByteArray ReadAllFile(const std::u16string& fileName)
{
    TMemoryStream memory;
    try {
        memory.LoadFromFile(fileName);
    } catch (const EFOpenError&) {
        throw EGPException(FileNotFound);
    }
    return QByteArray(static_cast<const char*>(memory.Memory()), qsizetype(memory.Size()));
}

int GifOutput(GifFileType* gif, const GifByteType* data, int length)
{
    // giflib calls this from C code, which an exception must not cross. Returning 0 instead of the
    // length tells it that the write failed.
    try {
        static_cast<TStream*>(gif->UserData)->WriteBuffer(data, length);
        return length;
    } catch (...) {
        return 0;
    }
}

} // namespace

// ---- TGPImage ----

std::unique_ptr<TGPImage> TGPImage::Decode(const QByteArray& bytes, bool keepBytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    TGUID raw;
    // FormatOf fills raw only when it succeeds, so raw may be used only after this test.
    if (!reader.canRead() || !FormatOf(reader.format(), raw))
        throw EGPException(UnknownImageFormat);
    std::unique_ptr<TGPImage> image(new TGPImage);
    image->rawFormat_ = raw;
    // Only a GIF is read beyond its first frame; of a TIFF with several pages just the first is
    // kept. A GIF that breaks off later keeps the frames read so far.
    do {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        image->frames_.push_back(std::move(frame));
        // Asked right after the frame was read, so that delays_ runs parallel to frames_.
        image->delays_.push_back(reader.nextImageDelay());
    } while (raw == ImageFormatGIF && reader.canRead());
    if (image->frames_.empty())
        throw EGPException(reader.error() == QImageReader::InvalidDataError ? OutOfMemory : UnknownImageFormat);
    const QImage& first = image->frames_[0];
    image->pixelFormat_ = PixelFormatOfDecoded(first, raw);
    image->flags_ = ImageFlagsHasRealPixelSize;
    // 3780 dots per metre is 96 dpi (3780 x 0.0254 = 96.01). Only a different value counts as a
    // resolution of the picture's own.
    if (first.dotsPerMeterX() != 3780 || first.dotsPerMeterY() != 3780)
        image->flags_ |= ImageFlagsHasRealDPI;
    if (keepBytes)
        image->sourceBytes_ = bytes;
    return image;
}

std::unique_ptr<TGPImage> TGPImage::FromFile(const std::u16string& fileName, bool)
{
    // The flag is ignored here: the bytes of a file are not kept, so such a picture is encoded
    // anew when saved.
    return Decode(ReadAllFile(fileName), false);
}

std::unique_ptr<TGPImage> TGPImage::FromBytes(const QByteArray& bytes, bool asBitmap)
{
    // Bitmap mode drops the source bytes; otherwise they stay, for Save to write back unchanged.
    return Decode(bytes, !asBitmap);
}

std::unique_ptr<TGPImage> TGPImage::NewBitmap(int width, int height, TGPPixelFormat format)
{
    if (width <= 0 || height <= 0 || format == PixelFormatUndefined)
        throw EGPException(InvalidParameter);
    QImage blank = BlankImage(width, height, format);
    if (blank.isNull())
        throw EGPException(OutOfMemory);
    std::unique_ptr<TGPImage> image(new TGPImage);
    image->frames_.push_back(std::move(blank));
    image->delays_.push_back(0);
    image->pixelFormat_ = format;
    return image;
}

std::unique_ptr<TGPImage> TGPImage::FromQImage(const QImage& source)
{
    if (source.isNull())
        throw EGPException(InvalidParameter);
    std::unique_ptr<TGPImage> image(new TGPImage);
    image->frames_.push_back(source);
    image->delays_.push_back(0);
    image->pixelFormat_ = source.format() == QImage::Format_RGB32 ? PixelFormat32bppRGB
                                                                  : PixelFormatOfDecoded(source, ImageFormatMemoryBMP);
    return image;
}

double TGPImage::HorizontalResolution() const
{
    // Converts dots per metre to dots per inch: 11811 gives 299.9994, so callers have to round.
    // The image's first frame speaks for all.
    return frames_.empty() ? 96.0 : frames_[0].dotsPerMeterX() * 0.0254;
}

double TGPImage::VerticalResolution() const
{
    return frames_.empty() ? 96.0 : frames_[0].dotsPerMeterY() * 0.0254;
}

int TGPImage::FrameCount(const TGUID& dimension) const
{
    return dimension == FrameDimensionTime ? int(frames_.size()) : 1;
}

void TGPImage::SelectActiveFrame(const TGUID& dimension, int index)
{
    // Time is the only dimension accepted, and a bad index throws instead of being clamped.
    if (!(dimension == FrameDimensionTime) || index < 0 || index >= int(frames_.size()))
        throw EGPException(InvalidParameter);
    active_ = index;
}

int TGPImage::FrameDelay(int index) const
{
    // A missing or zero delay becomes 100 ms and a very short one is raised to 20 ms, so that the
    // timer can't spin: 0 gives 100, 10 gives 20, 50 stays 50.
    const int delay = index >= 0 && index < int(delays_.size()) ? delays_[size_t(index)] : 0;
    return delay > 0 ? std::max(delay, 20) : 100;
}

void TGPImage::Save(TStream& target, const TGUID& format, const TEncoderParameters& parameters) const
{
    const char* encoder = EncoderOf(format);
    // The kept bytes serve for the picture's own format and for formats without an encoder.
    // Parameters have no effect on this route.
    if (KeepsSourceBytes() && (format == rawFormat_ || !encoder)) {
        target.WriteBuffer(sourceBytes_.constData(), int32_t(sourceBytes_.size()));
        return;
    }
    if (!encoder)
        throw EGPException(UnknownImageFormat);
    if (format == ImageFormatGIF) {
        // GIF needs a palette image. Anything else is dithered down to one, and only the current
        // frame is written.
        QImage indexed = Current();
        if (indexed.format() != QImage::Format_Indexed8)
            indexed = indexed.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
        if (indexed.isNull() || !WriteGif(indexed, target))
            throw EGPException(Win32Error);
        return;
    }
    // Stays -1 when no quality was passed, which leaves the writer at its own default.
    int quality = -1;
    QImage picture = Current();
    for (const TEncoderParameter& p : parameters) {
        if (p.Guid == EncoderQuality)
            quality = std::clamp(p.Value, 0, 100);
        else if (p.Guid == EncoderTransformation)
            picture = Transformed(picture, p.Value);
    }
    // Encoding goes to memory first, so a failure leaves the target stream untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, encoder);
    if (format == ImageFormatJPEG && quality >= 0)
        writer.setQuality(quality);
    // Icons are limited to 256 pixels a side. A 512 x 128 picture is fitted into a 256 x 128 box
    // and, with its ratio kept, becomes 256 x 64.
    if (format == ImageFormatIcon && (picture.width() > 256 || picture.height() > 256))
        picture = picture.scaled(std::min(picture.width(), 256), std::min(picture.height(), 256),
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!writer.write(picture))
        throw EGPException(Win32Error);
    target.WriteBuffer(bytes.constData(), int32_t(bytes.size()));
}

void TGPImage::Save(const std::u16string& fileName, const TGUID& format, const TEncoderParameters& parameters) const
{
    // The file is created only after encoding has succeeded; creating it earlier would empty an
    // existing file even when the save fails.
    TMemoryStream encoded;
    Save(encoded, format, parameters);
    TWideFileStream file(fileName, fmCreate);
    encoded.SaveToStream(file);
}

std::unique_ptr<TGPImage> TGPImage::GetThumbnailImage(int width, int height) const
{
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0 || width < 0 || height < 0)
        throw EGPException(InvalidParameter);
    // Two zeros mean 120 x 120 whatever the shape. A single zero follows the other side: 0 x 50
    // for a 400 x 200 image becomes 100 x 50, and never less than 1.
    if (width == 0 && height == 0)
        width = height = 120;
    else if (width == 0)
        width = std::max(1, int(std::lround(double(height) * w / h)));
    else if (height == 0)
        height = std::max(1, int(std::lround(double(width) * h / w)));
    // Smooth scaling averages neighbouring pixels; in premultiplied form the hidden colour of
    // transparent ones doesn't bleed into the edges. The ratio is not kept here, so
    // TGPGraphic::GetThumbnail fits the box beforehand.
    QImage thumbnail = Current()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (thumbnail.isNull())
        throw EGPException(OutOfMemory);
    std::unique_ptr<TGPImage> image(new TGPImage);
    image->frames_.push_back(std::move(thumbnail));
    image->delays_.push_back(0);
    image->pixelFormat_ = PixelFormat32bppPARGB;
    return image;
}

void TGPImage::MakeTransparent(QRgb color)
{
    if (rawFormat_ == ImageFormatIcon)
        throw EGPException(InvalidParameter);
    for (QImage& frame : frames_) {
        // The loop below treats a row as 32-bit values, so the conversion has to come first.
        frame = frame.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < frame.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                // Alpha is left out of the comparison, so half-transparent pixels of this colour
                // are cleared too. All frames are treated, not just the active one.
                if ((row[x] & 0xFFFFFFu) == (color & 0xFFFFFFu))
                    row[x] = 0;
            }
        }
    }
    pixelFormat_ = PixelFormat32bppARGB;
}

bool WriteGif(const QImage& indexed, TStream& target)
{
    if (indexed.format() != QImage::Format_Indexed8 || indexed.isNull())
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&target, GifOutput, &error);
    if (!gif)
        return false;
    // giflib accepts only palette sizes that are powers of two. All 256 entries are filled, with
    // black beyond the image's own table, so that each possible index has a colour.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    const QVector<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    const int w = indexed.width(), h = indexed.height();
    // The palette belongs to the whole screen; the null in the image description makes the image
    // use it.
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    // Goes line by line because QImage pads its rows to multiples of four bytes; a 5-pixel row
    // takes up 8.
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), w) == GIF_OK;
    GifFreeMapObject(map);
    // The close stands first in the condition so that it also runs after a failed write: it is
    // what releases the giflib handle.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// ---- TGPImageAnimator ----

namespace {

// A timer may be dropped from inside its own timeout: it goes once control
// is back in the event loop.
struct LaterDeleter {
    void operator()(QTimer* timer) const
    {
        // Deletion is delayed, so the timer must be stopped now or it could fire once more.
        timer->stop();
        timer->deleteLater();
    }
};

// The frame counted here is the animator's own and may be ahead of the image's active frame until
// UpdateFrames copies it over.
struct Animation {
    std::function<void()> onFrameChanged;
    int frame = 0;
    std::unique_ptr<QTimer, LaterDeleter> timer;
};

std::map<TGPImage*, Animation>& Animations()
{
    // The keys are plain pointers and own nothing: an entry must be erased before its image is
    // destroyed, or the next timeout would use a dead image.
    static std::map<TGPImage*, Animation> animations;
    return animations;
}

void Step(TGPImage* image)
{
    auto it = Animations().find(image);
    if (it == Animations().end())
        return;
    Animation& a = it->second;
    // Wraps around without end: three frames run 0, 1, 2, 0.
    a.frame = (a.frame + 1) % image->FrameCount(FrameDimensionTime);
    // The timer fires once per start, so it is set again with the new frame's delay. This comes
    // before the handler, which may stop the animation and so remove the entry that a refers to.
    a.timer->start(image->FrameDelay(a.frame));
    // Called through a copy, because StopAnimate inside the handler would otherwise destroy the
    // function while it runs.
    const std::function<void()> handler = a.onFrameChanged;
    if (handler)
        handler();
}

} // namespace

bool TGPImageAnimator::CanAnimate(const TGPImage* image)
{
    return image && image->FrameCount(FrameDimensionTime) > 1;
}

void TGPImageAnimator::Animate(TGPImage* image, std::function<void()> onFrameChanged)
{
    // An image has one animation at most; a second call is ignored together with its handler.
    if (!CanAnimate(image) || IsAnimating(image))
        return;
    Animation& a = Animations()[image];
    a.onFrameChanged = std::move(onFrameChanged);
    a.frame = image->ActiveFrame();
    a.timer.reset(new QTimer);
    a.timer->setSingleShot(true);
    if (QCoreApplication::instance())
        a.timer->moveToThread(QCoreApplication::instance()->thread());
    // Captures the image and not the entry: Step looks the entry up again and returns if it has
    // gone.
    QObject::connect(a.timer.get(), &QTimer::timeout, [image] { Step(image); });
    a.timer->start(image->FrameDelay(a.frame));
}

// Erasing the entry also stops its timer through LaterDeleter. For an image that isn't animating,
// nothing happens.
void TGPImageAnimator::StopAnimate(TGPImage* image) { Animations().erase(image); }

bool TGPImageAnimator::IsAnimating(const TGPImage* image)
{
    return Animations().count(const_cast<TGPImage*>(image)) > 0;
}

void TGPImageAnimator::UpdateFrames(TGPImage* image)
{
    auto it = Animations().find(image);
    // The stored frame is always in range, since Step wraps it by the frame count, so this
    // selection doesn't throw.
    if (it != Animations().end())
        image->SelectActiveFrame(FrameDimensionTime, it->second.frame);
}

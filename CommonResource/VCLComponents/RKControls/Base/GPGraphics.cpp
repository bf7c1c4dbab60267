/*
 * Implements the graphic base class, the picture class that wraps a decoded image, and a registry
 * that makes graphics by file extension. A load first detaches the picture from its old data
 * block, then decodes, reads size and pixel format, and ends in StopAnimation, which selects frame
 * 0 and sends the change notification. Saves run through SaveAs into SaveImage, where GIF takes
 * its own route. Pictures assigned from one another share one data block; replacing an image
 * creates a new block, so the other holders keep theirs. The registry is filled by a static object
 * when the program starts.
 */
#include "GPGraphics.h"

#include "Quantizer.h"
#include "WinSystem.h"
#include "WinText.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

// ---- pixel formats ----

TPixelFormat PixelFormatFromGP(TGPPixelFormat format)
{
    // Several formats fall together here, so a trip through PixelFormatToGP need not come back:
    // RGB565 becomes pf16bit and returns as RGB555, and a 64-bit format becomes pfCustom and
    // returns as 48-bit RGB.
    switch (format) {
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat16bppGrayScale: return pf16bit;
    case PixelFormat24bppRGB: return pf24bit;
    case PixelFormat32bppRGB:
    case PixelFormat32bppPARGB:
    case PixelFormat32bppARGB: return pf32bit;
    case PixelFormat1bppIndexed: return pf1bit;
    case PixelFormat4bppIndexed: return pf4bit;
    case PixelFormat8bppIndexed: return pf8bit;
    default: return pfCustom;
    }
}

TGPPixelFormat PixelFormatToGP(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return PixelFormat1bppIndexed;
    case pf4bit: return PixelFormat4bppIndexed;
    case pf8bit: return PixelFormat8bppIndexed;
    case pf15bit:
    case pf16bit: return PixelFormat16bppRGB555;
    case pf24bit: return PixelFormat24bppRGB;
    case pf32bit: return PixelFormat32bppARGB;
    case pfCustom: return PixelFormat48bppRGB;
    // NewBitmap throws on an undefined format, which is why ChangeSize and SetBitmapMode return
    // early for pfDevice.
    case pfDevice: return PixelFormatUndefined;
    }
    return PixelFormatUndefined;
}

// ---- TGraphic ----

void TGraphic::Assign(const TGraphic& source)
{
    // The base class can copy from nothing. Descendants come here for sources they don't know, so
    // that the caller gets an error naming both types.
    throw EConvertError(Format("Cannot assign a %s to a %s", typeid(source).name(), typeid(*this).name()));
}

bool TGraphic::Equals(const TGraphic& graphic) const
{
    // The exact classes must match, not merely a common base. After that both pictures are written
    // out in full and compared byte by byte, which costs two encodings.
    if (typeid(graphic) != typeid(*this))
        return false;
    TMemoryStream mine, theirs;
    const_cast<TGraphic*>(this)->WriteData(mine);
    const_cast<TGraphic&>(graphic).WriteData(theirs);
    return mine.Size() == theirs.Size() && std::memcmp(mine.Memory(), theirs.Memory(), size_t(mine.Size())) == 0;
}

void TGraphic::SetSize(int width, int height)
{
    // Two separate changes; TGPGraphic overrides this to build its bitmap only once.
    SetWidth(width);
    SetHeight(height);
}

void TGraphic::LoadFromFile(const std::u16string& fileName)
{
    TWideFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::u16string& fileName)
{
    TWideFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TGraphic::ReadData(TStream& stream)
{
    // The picture is first copied into a stream of its own, because TGPGraphic's LoadFromStream
    // reads to the end of what it is given and would swallow the data that follows in the outer
    // stream.
    int32_t size = 0;
    stream.ReadBuffer(&size, sizeof size);
    TMemoryStream picture;
    picture.SetSize(size);
    stream.ReadBuffer(picture.Memory(), size);
    picture.SetPosition(0);
    LoadFromStream(picture);
}

void TGraphic::WriteData(TStream& stream)
{
    // The byte count goes in front of the picture and is known only after saving, hence the detour
    // through memory. An empty TGPGraphic saves nothing and is stored as a count of 0.
    TMemoryStream picture;
    SaveToStream(picture);
    const int32_t size = int32_t(picture.Size());
    stream.WriteBuffer(&size, sizeof size);
    stream.WriteBuffer(picture.Memory(), size);
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- TGPImageData ----

TGPImageData::~TGPImageData()
{
    // Runs when the last picture sharing the block lets go. The animator finds images by raw
    // pointer, so its entry must go while Image still exists; members are destroyed after this
    // body.
    if (Animating)
        TGPImageAnimator::StopAnimate(Image.get());
}

// ---- TGPGraphic ----

TGPGraphic::TGPGraphic() : data_(std::make_shared<TGPImageData>()) {}

TGPGraphic::~TGPGraphic()
{
    // Stops a running animation without the frame notification: nothing may
    // be told about a picture that is going.
    if (animate_ && data_->Animating) {
        // The animator's callback holds this object's pointer, so it has to go even when other
        // pictures still share the image. Clearing the flag keeps the data block's destructor from
        // stopping it again.
        TGPImageAnimator::StopAnimate(data_->Image.get());
        data_->Animating = false;
    }
}

void TGPGraphic::NewImageData()
{
    // Must come before the block is replaced, since StopAnimation works on the current data_. It
    // also means that a load or a new bitmap always leaves animation switched off.
    SetAnimate(false);
    data_ = std::make_shared<TGPImageData>();
}

void TGPGraphic::TakeImage(std::unique_ptr<TGPImage> image) { data_->Image = std::move(image); }

// Derives size and format from the image in data_, so TakeImage has to come first.
void TGPGraphic::ReadInfo()
{
    TGPImage* image = data_->Image.get();
    if (!image) {
        data_->Width = 0;
        data_->Height = 0;
        PixelFormat = pfDevice;
        return;
    }
    if (image->Flags() & ImageFlagsHasRealPixelSize) {
        data_->Width = image->Width();
        data_->Height = image->Height();
    } else if (image->Flags() & ImageFlagsHasRealDPI) {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen 96 dpi is assumed. On such a screen an image 600 pixels wide at 300 dpi
        // measures 600 x 96 / 300 = 192.
        const int dpi = screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
        data_->Width = MulDiv(image->Width(), dpi, int(std::lround(image->HorizontalResolution())));
        data_->Height = MulDiv(image->Height(), dpi, int(std::lround(image->VerticalResolution())));
    } else {
        data_->Width = image->Width();
        data_->Height = image->Height();
    }
    PixelFormat = PixelFormatFromGP(image->PixelFormat());
    // A format that is already set survives the load: a TJPEGImage that reads a PNG file still has
    // the JPEG format, and a plain TGPGraphic keeps the format of its first load.
    if (RawFormat == ImageFormatUndefined)
        RawFormat = image->RawFormat();
}

void TGPGraphic::StartAnimation()
{
    TGPImage* image = data_->Image.get();
    // For a single frame nothing starts and Animating stays false, although Animate() goes on
    // answering true.
    if (!TGPImageAnimator::CanAnimate(image))
        return;
    TGPImageAnimator::Animate(image, [this] { FrameChanged(); });
    data_->Animating = true;
}

void TGPGraphic::StopAnimation()
{
    TGPImage* image = data_->Image.get();
    if (data_->Animating) {
        TGPImageAnimator::StopAnimate(image);
        data_->Animating = false;
    }
    // Also done when no animation was running: the loaders rely on it to announce the new picture.
    // Without an image nobody is notified.
    if (image) {
        image->SelectActiveFrame(FrameDimensionTime, 0);
        FrameChanged();
    }
}

void TGPGraphic::FrameChanged()
{
    TGPImage* image = data_->Image.get();
    // While the animation runs, this moves the image to the animator's current frame. After
    // StopAnimate the test fails, and the frame 0 chosen by StopAnimation stands.
    if (image && TGPImageAnimator::IsAnimating(image))
        TGPImageAnimator::UpdateFrames(image);
    // Only one of the two notifications goes out: with OnFrameChanged set, OnChange is not called
    // for frames or for loads.
    if (OnFrameChanged)
        OnFrameChanged(this);
    else
        Changed();
}

void TGPGraphic::SetAnimate(bool value)
{
    if (value == animate_)
        return;
    animate_ = value;
    if (value)
        StartAnimation();
    else
        StopAnimation();
}

void TGPGraphic::LoadFromFile(const std::u16string& fileName)
{
    // The old picture is dropped before decoding, so a load that throws leaves this one empty.
    NewImageData();
    TakeImage(TGPImage::FromFile(fileName, bitmapMode_));
    ReadInfo();
    StopAnimation();
}

void TGPGraphic::LoadFromStream(TStream& stream)
{
    NewImageData();
    // Takes everything from the current position to the end. With nothing left, the decoder gets
    // an empty array and throws.
    const int64_t size = stream.Size() - stream.Position();
    QByteArray bytes(qsizetype(std::max<int64_t>(size, 0)), '\0');
    if (size > 0)
        stream.ReadBuffer(bytes.data(), int32_t(size));
    TakeImage(TGPImage::FromBytes(bytes, bitmapMode_));
    ReadInfo();
    StopAnimation();
}

void TGPGraphic::LoadFromResourceName(HMODULE instance, const std::u16string& name, const std::u16string& type)
{
    TResourceStream stream(instance, name, type);
    LoadFromStream(stream);
}

void TGPGraphic::SetWidth(int value) { ChangeSize(value, data_->Height); }

void TGPGraphic::SetHeight(int value) { ChangeSize(data_->Width, value); }

void TGPGraphic::SetSize(int width, int height) { ChangeSize(width, height); }

void TGPGraphic::ChangeSize(int width, int height)
{
    if (!bitmapMode_ && !Empty())
        throw EInvalidGraphicOperation("Cannot change the size of This image type");
    // The size is kept even when no bitmap can be made yet. On an empty pf32bit picture
    // SetWidth(50) only stores 50 x 0, and the following SetHeight(20) creates the 50 x 20 bitmap.
    data_->Width = width;
    data_->Height = height;
    if (width == 0 || height == 0 || PixelFormat == pfDevice)
        return;
    // Created before the old block is released, so that a failure here leaves the old image in
    // place. The new bitmap is blank; no pixels are carried over.
    std::unique_ptr<TGPImage> blank = TGPImage::NewBitmap(width, height, PixelFormatToGP(PixelFormat));
    NewImageData();
    TakeImage(std::move(blank));
    // The new data block starts at 0 x 0, so the size has to be set again.
    data_->Width = width;
    data_->Height = height;
    Changed();
}

void TGPGraphic::SetBitmapMode(bool value)
{
    if (value == bitmapMode_)
        return;
    bitmapMode_ = value;
    // Switching the mode off changes only the flag. Switching it on replaces a picture that has a
    // size with a blank bitmap of the same size.
    if (!value || data_->Width == 0 || data_->Height == 0 || PixelFormat == pfDevice)
        return;
    const int width = data_->Width, height = data_->Height;
    std::unique_ptr<TGPImage> blank = TGPImage::NewBitmap(width, height, PixelFormatToGP(PixelFormat));
    NewImageData();
    TakeImage(std::move(blank));
    data_->Width = width;
    data_->Height = height;
    Changed();
}

std::unique_ptr<TBMPImage> TGPGraphic::GetThumbnail(int width, int height) const
{
    try {
        if (Empty())
            return nullptr;
        const int W = Width(), H = Height();
        // Compares the aspect ratios by cross multiplication, in 64 bits so that large sides can't
        // overflow. For a 400 x 200 picture a 100 x 100 box becomes 100 x 50, and a 100 x 20 box
        // becomes 40 x 20. A side of 0 is passed on for GetThumbnailImage to work out.
        if (int64_t(width) * H != int64_t(height) * W && width > 0 && height > 0) {
            if (int64_t(height) * W < int64_t(width) * H)
                width = MulDiv(height, W, H);
            else
                height = MulDiv(width, H, W);
        }
        std::unique_ptr<TGPImage> thumbnail = data_->Image->GetThumbnailImage(width, height);
        auto picture = std::make_unique<TBMPImage>();
        // Size and format are read before the image is moved away in TakeImage.
        picture->data_->Width = thumbnail->Width();
        picture->data_->Height = thumbnail->Height();
        picture->PixelFormat = PixelFormatFromGP(thumbnail->PixelFormat());
        picture->TakeImage(std::move(thumbnail));
        return picture;
    } catch (...) {
        return nullptr;
    }
}

void TGPGraphic::Assign(const TGraphic& source)
{
    const auto* other = dynamic_cast<const TGPGraphic*>(&source);
    if (!other) {
        TGraphic::Assign(source);
        return;
    }
    // Already the same block: nothing changes and no notification is sent.
    if (other->data_ == data_)
        return;
    // Stops this picture's own animation while data_ still points to the old image. From then on
    // both pictures share the image with its active frame; the animate flag is not taken over.
    SetAnimate(false);
    data_ = other->data_;
    Changed();
}

void TGPGraphic::Assign(const QImage& bitmap, bool transparent, QRgb transparentColor)
{
    NewImageData();
    if (!bitmap.isNull()) {
        std::unique_ptr<TGPImage> image = TGPImage::FromQImage(bitmap);
        if (transparent)
            image->MakeTransparent(transparentColor | 0xFF000000u);
        data_->Width = bitmap.width();
        data_->Height = bitmap.height();
        // Has to follow MakeTransparent, which turns the image into 32-bit ARGB, and precede the
        // move, which leaves the pointer null.
        PixelFormat = PixelFormatFromGP(image->PixelFormat());
        TakeImage(std::move(image));
    }
    Changed();
}

void TGPGraphic::AssignTo(QImage& bitmap) const
{
    if (!Empty())
        bitmap = data_->Image->Current().copy();
}

void TGPGraphic::Draw(QPainter* canvas, const QRect& rect)
{
    if (Empty() || !canvas || !canvas->isActive())
        return;
    try {
        canvas->save();
        canvas->setRenderHint(QPainter::SmoothPixmapTransform, InterpolationMode != 5);
        canvas->setRenderHint(QPainter::Antialiasing, SmoothingMode == 2 || SmoothingMode == 4);
        canvas->drawImage(QRectF(rect.left(), rect.top(), rect.width(), rect.height()), data_->Image->Current());
        canvas->restore();
    } catch (...) {
        // Nothing is drawn.
    }
}

bool TGPGraphic::Equals(const TGraphic& graphic) const
{
    const auto* other = dynamic_cast<const TGPGraphic*>(&graphic);
    if (!other)
        return false;
    // Two filled pictures are compared by their saved bytes. If either is empty, only a shared
    // data block counts as equal, so two empty pictures made separately differ.
    if (!Empty() && !other->Empty())
        return TGraphic::Equals(graphic);
    return data_ == other->data_;
}

void TGPGraphic::SaveToStream(TStream& stream)
{
    // A set RawFormat wins; otherwise the picture is saved in the format it was decoded from.
    const TGUID format = RawFormat == ImageFormatUndefined && !Empty() ? data_->Image->RawFormat() : RawFormat;
    SaveAs(format, stream);
}

void TGPGraphic::SaveToFile(const std::u16string& fileName)
{
    const TGUID format = RawFormat == ImageFormatUndefined && !Empty() ? data_->Image->RawFormat() : RawFormat;
    SaveAs(format, fileName);
}

void TGPGraphic::SaveAs(const TGUID& format, TStream& stream) { SaveImage(format, &stream, nullptr); }

void TGPGraphic::SaveAs(const TGUID& format, const std::u16string& fileName)
{
    SaveImage(format, nullptr, &fileName);
}

// Exactly one of stream and fileName is set. The first save of a picture without a format fixes
// its RawFormat, even if the picture is empty; an empty picture writes nothing and creates no
// file.
void TGPGraphic::SaveImage(const TGUID& format, TStream* stream, const std::u16string* fileName)
{
    if (RawFormat == ImageFormatUndefined)
        RawFormat = format;
    if (Empty())
        return;
    if (format == ImageFormatGIF) {
        SaveGif(stream, fileName);
        return;
    }
    TEncoderParameters parameters;
    if (format == ImageFormatJPEG) {
        parameters.push_back({EncoderQuality, Quality});
        if (Transformation != 0)
            parameters.push_back({EncoderTransformation, Transformation});
    }
    if (stream)
        data_->Image->Save(*stream, format, parameters);
    else
        data_->Image->Save(*fileName, format, parameters);
}

void TGPGraphic::SaveGif(TStream* stream, const std::u16string* fileName)
{
    const TGPImage& image = *data_->Image;
    auto save = [&](const TGPImage& picture) {
        if (stream)
            picture.Save(*stream, ImageFormatGIF);
        else
            picture.Save(*fileName, ImageFormatGIF);
    };
    // The original bytes go out unchanged, which keeps all frames of an animation. The reduction
    // below sees only the current frame.
    if (image.KeepsSourceBytes() && image.RawFormat() == ImageFormatGIF) {
        save(image);
        return;
    }
    const int64_t position = stream ? stream->Position() : 0;
    try {
        TOctreeQuantizer quantizer(255, 8);
        std::unique_ptr<TGPImage> reduced = TGPImage::FromQImage(quantizer.ReduceImage(image.Current()));
        save(*reduced);
    } catch (const Exception&) {
        // The reduced picture may have been written in part, so the stream goes back to where it
        // stood before the plain save is tried. A file needs no such step, since TGPImage encodes
        // in memory before it creates the file.
        if (stream)
            stream->SetPosition(position);
        save(image);
    }
}

TJPEGImage::TJPEGImage()
{
    RawFormat = ImageFormatJPEG;
    Quality = 90;
    Transformation = 0;
}

// ---- registry of graphic classes by extension ----

namespace {

// The extension is stored in lower case without its dot; the class name is the key for
// unregistering.
struct Registration {
    std::string extension;
    std::string description;
    std::string className;
    TGraphicFactory factory;
};

std::vector<Registration>& Registry()
{
    // Built on first use, so registrations from static constructors find it ready. The constructor
    // of formatRegistration uses it, so it is finished first and destroyed later, and that
    // object's destructor can still reach it.
    static std::vector<Registration> registry;
    return registry;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const Registration* Find(const std::string& extension)
{
    const std::string wanted = Lower(extension);
    // The first entry wins, so a second registration of an extension stays hidden until the first
    // is removed. The returned pointer is good only until the registry changes.
    for (const Registration& r : Registry()) {
        if (r.extension == wanted)
            return &r;
    }
    return nullptr;
}

template <class T>
TGraphicFactory Factory()
{
    return [] { return std::unique_ptr<TGraphic>(new T); };
}

// The four format classes the picture loader knows, registered for the
// program's life.
struct FormatRegistration {
    FormatRegistration()
    {
        for (const char* ext : {"jfif", "jpeg", "jpg"})
            RegisterFileFormat(ext, "JPEG Image File", "TJPEGImage", Factory<TJPEGImage>());
        RegisterFileFormat("png", "Portable Network Graphics", "TPNGImage", Factory<TPNGImage>());
        RegisterFileFormat("gif", "GIF CompuServe GIF", "TGIFImage", Factory<TGIFImage>());
        for (const char* ext : {"tif", "tiff"})
            RegisterFileFormat(ext, "Tag Image File Format", "TTIFImage", Factory<TTIFImage>());
    }
    ~FormatRegistration()
    {
        for (const char* name : {"TJPEGImage", "TPNGImage", "TGIFImage", "TTIFImage"})
            UnregisterGraphicClass(name);
    }
} formatRegistration;

} // namespace

void RegisterFileFormat(const std::string& extension, const std::string& description, const std::string& className,
                        TGraphicFactory factory)
{
    Registry().push_back({Lower(extension), description, className, std::move(factory)});
}

void UnregisterGraphicClass(const std::string& className)
{
    auto& registry = Registry();
    // One class can have several entries: removing "TJPEGImage" takes out jfif, jpeg and jpg
    // together.
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [&](const Registration& r) { return r.className == className; }),
                   registry.end());
}

std::unique_ptr<TGraphic> GraphicForFile(const std::u16string& fileName)
{
    const std::string name = win::ToUtf8(fileName);
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot in a folder name is no extension: "a.b/picture" yields null.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    const Registration* r = Find(name.substr(dot + 1));
    return r ? r->factory() : nullptr;
}

std::string GraphicFileDescription(const std::string& extension)
{
    const Registration* r = Find(extension);
    return r ? r->description : std::string();
}

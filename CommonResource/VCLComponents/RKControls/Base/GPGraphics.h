// Pictures wherever a graphic is expected: TGPGraphic keeps its picture as
// an image of the picture layer (GPImage.h), so that JPEG, PNG, GIF, TIFF,
// icon and BMP pictures load, draw with a chosen interpolation, animate when
// they have several frames, convert to and from bitmaps (QImage), make
// thumbnails and save again in their format (GIF through the octree palette
// reduction). Six format classes fix the format a picture saves in; four of
// them are registered for their file extensions.
//
// Pictures belong to the GUI thread.
#pragma once
#include "GPImage.h"
#include "RKStreams.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>
#include <memory>
#include <string>

enum TPixelFormat { pfDevice = 0, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

TPixelFormat PixelFormatFromGP(TGPPixelFormat format);
TGPPixelFormat PixelFormatToGP(TPixelFormat format);

// The shape of a graphic: size, drawing, loading and saving, change
// notification and its stored form.
class TGraphic : public TObject {
public:
    virtual void Assign(const TGraphic& source);
    virtual void Draw(QPainter* canvas, const QRect& rect) = 0;
    virtual bool Equals(const TGraphic& graphic) const;
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    virtual void SetSize(int width, int height);
    virtual void LoadFromFile(const std::u16string& fileName);
    virtual void SaveToFile(const std::u16string& fileName);
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // The stored form: a 32-bit byte count and the picture as SaveToStream
    // writes it.
    virtual void ReadData(TStream& stream);
    virtual void WriteData(TStream& stream);

    bool Transparent = false;
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

// The image of a picture, shared by the pictures assigned from one another.
struct TGPImageData {
    ~TGPImageData();
    std::unique_ptr<TGPImage> Image;
    bool Animating = false;
    int Height = 0;
    int Width = 0;
};

class TBMPImage;

class TGPGraphic : public TGraphic {
public:
    TGPGraphic();
    ~TGPGraphic() override;

    void Assign(const TGraphic& source) override;
    // A bitmap; an empty one leaves the picture empty. A transparent bitmap's
    // transparent colour becomes transparent in the picture.
    void Assign(const QImage& bitmap, bool transparent = false, QRgb transparentColor = 0);
    // The bitmap receives the current frame; an empty picture leaves it as it is.
    void AssignTo(QImage& bitmap) const;
    void AssignTo(TGPGraphic& graphic) const { graphic.Assign(*this); }

    // Nothing for an empty picture or an inactive painter; drawing errors
    // are swallowed.
    void Draw(QPainter* canvas, const QRect& rect) override;
    bool Equals(const TGraphic& graphic) const override;
    bool Empty() const override { return !data_->Image; }
    int Width() const override { return data_->Width; }
    int Height() const override { return data_->Height; }
    // Only in bitmap mode or on an empty picture, else
    // EInvalidGraphicOperation "Cannot change the size of This image type".
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    void SetSize(int width, int height) override;
    void LoadFromFile(const std::u16string& fileName) override;
    void SaveToFile(const std::u16string& fileName) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // Loads the bytes of a module's resource (RT_RCDATA and the like) as
    // LoadFromStream does; EResNotFound when there is no such resource.
    void LoadFromResourceName(HMODULE instance, const std::u16string& name, const std::u16string& type);

    bool BitmapMode() const { return bitmapMode_; }
    void SetBitmapMode(bool value);
    bool Animate() const { return animate_; }
    void SetAnimate(bool value);
    TGPImage* GetGPImage() const { return data_->Image.get(); }
    // A new BMP picture of the thumbnail, the aspect ratio kept inside the
    // box; null when the picture is empty or the thumbnail fails.
    std::unique_ptr<TBMPImage> GetThumbnail(int width, int height) const;

    TPixelFormat PixelFormat = pf32bit;
    TGUID RawFormat = ImageFormatUndefined;
    uint8_t Quality = 90;
    uint8_t Transformation = 0;
    TNotifyEvent OnFrameChanged;
    int32_t InterpolationMode = 0;
    int32_t SmoothingMode = 0;

    // For the format classes and the picture loader.
    void SaveAs(const TGUID& format, TStream& stream);
    void SaveAs(const TGUID& format, const std::u16string& fileName);

private:
    void NewImageData();
    void TakeImage(std::unique_ptr<TGPImage> image);
    void ReadInfo();
    void StartAnimation();
    void StopAnimation();
    void FrameChanged();
    void ChangeSize(int width, int height);
    void SaveImage(const TGUID& format, TStream* stream, const std::u16string* fileName);
    void SaveGif(TStream* stream, const std::u16string* fileName);

    std::shared_ptr<TGPImageData> data_;
    bool bitmapMode_ = false;
    bool animate_ = false;
};

// Each fixes the format its pictures save in.
class TJPEGImage : public TGPGraphic {
public:
    TJPEGImage();
    void SaveToFile(const std::u16string& fileName) override { SaveAs(ImageFormatJPEG, fileName); }
    void SaveToStream(TStream& stream) override { SaveAs(ImageFormatJPEG, stream); }
};

class TPNGImage : public TGPGraphic {
public:
    TPNGImage() { RawFormat = ImageFormatPNG; }
    void SaveToFile(const std::u16string& fileName) override { SaveAs(ImageFormatPNG, fileName); }
    void SaveToStream(TStream& stream) override { SaveAs(ImageFormatPNG, stream); }
};

class TGIFImage : public TGPGraphic {
public:
    TGIFImage() { RawFormat = ImageFormatGIF; }
    void SaveToFile(const std::u16string& fileName) override { SaveAs(ImageFormatGIF, fileName); }
    void SaveToStream(TStream& stream) override { SaveAs(ImageFormatGIF, stream); }
};

class TTIFImage : public TGPGraphic {
public:
    TTIFImage() { RawFormat = ImageFormatTIFF; }
    void SaveToFile(const std::u16string& fileName) override { SaveAs(ImageFormatTIFF, fileName); }
    void SaveToStream(TStream& stream) override { SaveAs(ImageFormatTIFF, stream); }
};

class TICONImage : public TGPGraphic {
public:
    TICONImage() { RawFormat = ImageFormatIcon; }
    void SaveToFile(const std::u16string& fileName) override { SaveAs(ImageFormatIcon, fileName); }
    void SaveToStream(TStream& stream) override { SaveAs(ImageFormatIcon, stream); }
};

class TBMPImage : public TGPGraphic {
public:
    TBMPImage() { RawFormat = ImageFormatBMP; }
    void SaveToFile(const std::u16string& fileName) override { SaveAs(ImageFormatBMP, fileName); }
    void SaveToStream(TStream& stream) override { SaveAs(ImageFormatBMP, stream); }
};

// The picture loader's registry of graphic classes by file extension
// (without the dot, letter case aside).
using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;
void RegisterFileFormat(const std::string& extension, const std::string& description, const std::string& className,
                        TGraphicFactory factory);
void UnregisterGraphicClass(const std::string& className);
// A new, empty graphic of the class registered for the file's extension;
// null when none is.
std::unique_ptr<TGraphic> GraphicForFile(const std::u16string& fileName);
// The description registered for an extension; empty when none is.
std::string GraphicFileDescription(const std::string& extension);

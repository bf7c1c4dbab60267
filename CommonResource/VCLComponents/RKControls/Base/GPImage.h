// The picture layer under the picture classes: images read from files or
// streams (JPEG, PNG, GIF, TIFF, icon, BMP) and blank bitmaps, with their
// frames, raw format and pixel format; encoders looked up by format; and the
// animator that steps animated images. Every failed call raises
// EGPException. An image read from a stream keeps the bytes it was read
// from: saving it in its own format, or in a format without an encoder,
// writes those bytes back unchanged.
#pragma once
#include "GPStatus.h"
#include "RKGuid.h"
#include "RKStreams.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>


#define RK_IMAGE_FORMAT(last) TGUID{0xB96B3C00u | (last), 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}
inline constexpr TGUID ImageFormatUndefined = RK_IMAGE_FORMAT(0xA9);
inline constexpr TGUID ImageFormatMemoryBMP = RK_IMAGE_FORMAT(0xAA);
inline constexpr TGUID ImageFormatBMP = RK_IMAGE_FORMAT(0xAB);
inline constexpr TGUID ImageFormatJPEG = RK_IMAGE_FORMAT(0xAE);
inline constexpr TGUID ImageFormatPNG = RK_IMAGE_FORMAT(0xAF);
inline constexpr TGUID ImageFormatGIF = RK_IMAGE_FORMAT(0xB0);
inline constexpr TGUID ImageFormatTIFF = RK_IMAGE_FORMAT(0xB1);
inline constexpr TGUID ImageFormatIcon = RK_IMAGE_FORMAT(0xB5);
#undef RK_IMAGE_FORMAT
inline constexpr TGUID FrameDimensionTime{0x6AEDBD6Du, 0x3FB5, 0x418A, {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72}};
inline constexpr TGUID EncoderQuality{0x1D5BE4B5u, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};
inline constexpr TGUID EncoderTransformation{0x8D0EB2D1u, 0xA58E, 0x4EA8, {0xAA, 0x14, 0x10, 0x80, 0x74, 0xB7, 0xB6, 0xF9}};

// JPEG encoder transformations.
constexpr int EncoderValueTransformRotate90 = 13;
constexpr int EncoderValueTransformRotate180 = 14;
constexpr int EncoderValueTransformRotate270 = 15;
constexpr int EncoderValueTransformFlipHorizontal = 16;
constexpr int EncoderValueTransformFlipVertical = 17;

// Pixel formats of the layer (index, bits per pixel and flags, as the
// platform numbers them).
enum TGPPixelFormat : uint32_t {
    PixelFormatUndefined = 0,
    PixelFormat1bppIndexed = 0x00030101,
    PixelFormat4bppIndexed = 0x00030402,
    PixelFormat8bppIndexed = 0x00030803,
    PixelFormat16bppGrayScale = 0x00101004,
    PixelFormat16bppRGB555 = 0x00021005,
    PixelFormat16bppRGB565 = 0x00021006,
    PixelFormat16bppARGB1555 = 0x00061007,
    PixelFormat24bppRGB = 0x00021808,
    PixelFormat32bppRGB = 0x00022009,
    PixelFormat32bppARGB = 0x0026200A,
    PixelFormat32bppPARGB = 0x000E200B,
    PixelFormat48bppRGB = 0x0010300C,
    PixelFormat64bppARGB = 0x0034400D,
};

constexpr uint32_t ImageFlagsHasRealDPI = 0x1000;
constexpr uint32_t ImageFlagsHasRealPixelSize = 0x2000;

// Encoder parameters: (parameter, one 32-bit value) pairs.
struct TEncoderParameter {
    TGUID Guid;
    int32_t Value;
};
using TEncoderParameters = std::vector<TEncoderParameter>;

class TGPImage {
public:
    // asBitmap: decoded into an editable bitmap (the file is not kept).
    static std::unique_ptr<TGPImage> FromFile(const std::u16string& fileName, bool asBitmap);
    // The bytes are kept for saving unchanged.
    static std::unique_ptr<TGPImage> FromBytes(const QByteArray& bytes, bool asBitmap);
    // A blank bitmap; PixelFormatUndefined or a size of 0 raise.
    static std::unique_ptr<TGPImage> NewBitmap(int width, int height, TGPPixelFormat format);
    static std::unique_ptr<TGPImage> FromQImage(const QImage& image);

    int Width() const { return frames_.empty() ? 0 : frames_[0].width(); }
    int Height() const { return frames_.empty() ? 0 : frames_[0].height(); }
    uint32_t Flags() const { return flags_; }
    // Dots per inch as stored in the picture (96 when it stores none).
    double HorizontalResolution() const;
    double VerticalResolution() const;
    TGPPixelFormat PixelFormat() const { return pixelFormat_; }
    TGUID RawFormat() const { return rawFormat_; }
    bool KeepsSourceBytes() const { return !sourceBytes_.isEmpty(); }

    // Frames of the time dimension (one for a still picture).
    int FrameCount(const TGUID& dimension) const;
    void SelectActiveFrame(const TGUID& dimension, int index);
    int ActiveFrame() const { return active_; }
    // Milliseconds the frame is shown.
    int FrameDelay(int index) const;
    const QImage& Current() const { return frames_[size_t(active_)]; }
    QImage& Current() { return frames_[size_t(active_)]; }

    // Encodes with the encoder of format (see the class comment); raises
    // EGPException when no encoder exists or encoding fails.
    void Save(TStream& target, const TGUID& format, const TEncoderParameters& parameters = {}) const;
    void Save(const std::u16string& fileName, const TGUID& format, const TEncoderParameters& parameters = {}) const;

    // A new image of the given size; a side of 0 follows the picture's
    // aspect ratio from the other (both 0: 120 x 120).
    std::unique_ptr<TGPImage> GetThumbnailImage(int width, int height) const;
    // Pixels of the colour become transparent; icons are refused.
    void MakeTransparent(QRgb color);

private:
    TGPImage() = default;
    static std::unique_ptr<TGPImage> Decode(const QByteArray& bytes, bool keepBytes);

    std::vector<QImage> frames_;
    std::vector<int> delays_;
    int active_ = 0;
    uint32_t flags_ = 0;
    TGPPixelFormat pixelFormat_ = PixelFormatUndefined;
    TGUID rawFormat_ = ImageFormatMemoryBMP;
    QByteArray sourceBytes_;
};

// Writes an 8-bit indexed picture as GIF; false when giflib fails.
bool WriteGif(const QImage& indexed, TStream& target);

// Steps animated images by their frame delays on the GUI thread and calls
// each image's handler after a step; UpdateFrames selects the frame reached.
class TGPImageAnimator {
public:
    static bool CanAnimate(const TGPImage* image);
    static void Animate(TGPImage* image, std::function<void()> onFrameChanged);
    static void StopAnimate(TGPImage* image);
    static bool IsAnimating(const TGPImage* image);
    static void UpdateFrames(TGPImage* image);
};

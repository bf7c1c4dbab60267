// The video-processing library's binding and TVideoMediaProcessor, the live
// effect chain of a processing handle (crop and zoom, picture adjustments,
// effects, flips, deinterlacing, subtitle and watermark).
#pragma once
#include "LibraryBinding.h"
#include "MediaDecoders.h"
#include "QZ_DataProcess.h"

#include <memory>
#include <string>

static_assert(sizeof(SubtitleStyle) == 320);

class TDataProcessLib : public TLibraryBinding {
public:
    TDataProcessLib() : TLibraryBinding("libQZ_DataProcess.so") {}
    decltype(&::PCCreate) PCCreate = nullptr;
    decltype(&::PCDestroy) PCDestroy = nullptr;
    decltype(&::PCAudioCreate) PCAudioCreate = nullptr;
    decltype(&::PCAudioDestroy) PCAudioDestroy = nullptr;
    decltype(&::PCGetVideoInfo) PCGetVideoInfo = nullptr;
    decltype(&::PCGetAudioInfo) PCGetAudioInfo = nullptr;
    decltype(&::PCSetCropRect) PCSetCropRect = nullptr;
    decltype(&::PCSetCropRectEx) PCSetCropRectEx = nullptr;
    decltype(&::PCSetVideoBrightness) PCSetVideoBrightness = nullptr;
    decltype(&::PCSetContrast) PCSetContrast = nullptr;
    decltype(&::PCSetVideoSaturation) PCSetVideoSaturation = nullptr;
    decltype(&::PCSetUserWatermarkImage) PCSetUserWatermarkImage = nullptr;
    decltype(&::PCSetVolum) PCSetVolum = nullptr;
    decltype(&::PCSaveSnapshot) PCSaveSnapshot = nullptr;
    decltype(&::PCSetExFilterFlag) PCSetExFilterFlag = nullptr;
    decltype(&::PCSetFlipFlag) PCSetFlipFlag = nullptr;
    decltype(&::PCSetVideoDeintelace) PCSetVideoDeintelace = nullptr;
    decltype(&::PCSetUserSubPicture) PCSetUserSubPicture = nullptr;
    decltype(&::PCSetDisplayAspect) PCSetDisplayAspect = nullptr;
    decltype(&::PCGetPictureRect) PCGetPictureRect = nullptr;

protected:
    void BindEntries() override;
    void ClearEntries() override;
};

TDataProcessLib& DataProcessLib();

// Loads the library (a load failure raises the library-load error).
bool LoadDataProcessLibrary(TDataProcessLib& lib = DataProcessLib(), const std::string& fileName = {});

// A processing handle over a video decoder handle, at the source's size and
// rate; null when not bound or refused.
VideoDecoder* PCCreate(TDataProcessLib& lib, VideoDecoder* decoder);
void PCDestroy(TDataProcessLib& lib, VideoDecoder* processor);
// An audio processing handle over an audio decoder handle: at the source's
// rate and channels, or converted to the rate and channels given.
AudioDecoder* PCAudioCreate(TDataProcessLib& lib, AudioDecoder* decoder, int sampleRate = 0, int channels = 0);
void PCAudioDestroy(TDataProcessLib& lib, AudioDecoder* processor);
// Saves the current picture as JPEG or BMP; true when saved.
bool PCSaveSnapshot(TDataProcessLib& lib, VideoDecoder* processor, const std::u16string& fileName, bool jpeg);

// A rectangle in pixels as fractions of a frame: left, top, right, bottom;
// all zero when the frame has no width or height.
void RectToRelative(int left, int top, int width, int height, int frameWidth, int frameHeight,
                    float relative[4]);

class TVideoMediaProcessor : public TObject, public IVideoDecoder {
public:
    // Loads the library (a load failure raises the library-load error).
    // Destroying the object frees the handle only when it owns it.
    TVideoMediaProcessor(VideoDecoder* handle, bool owns);
    ~TVideoMediaProcessor() override;
    TVideoMediaProcessor(const TVideoMediaProcessor&) = delete;
    TVideoMediaProcessor& operator=(const TVideoMediaProcessor&) = delete;

    VideoDecoder* GetHandle() const override { return handle_; }
    // The processing handle's information through the decoder library.
    QZVideoInfo* GetVideoInfo() override;

    void SetBrightness(int value);
    void SetContrast(int value);
    void SetSaturation(int value);
    // Effect flags: 1 gray, 2 emboss, 4 negative, 32 old film.
    void SetEffect(int flags);
    void SetDeinterlace(int mode);
    // Bit 0 horizontal, bit 1 vertical.
    void SetFlip(int flags);
    int FlipFlags() const { return flipFlags_; }
    // Crop in source pixels and the zoom mode; without the zoom-aware entry
    // the crop still applies, without the zoom mode.
    void SetCrop(const RECT& rect, int zoomMode);
    // The aspect the pictures are shown at (0, 0: square pixels); the zoom
    // modes fit the source into it.
    void SetDisplayAspect(int x, int y);
    // The part of the pictures the source fills (the rest is bars), in
    // picture pixels; false while it is not known.
    bool PictureRect(RECT& rect) const;
    // Null switches the subtitle off.
    void SetSubtitle(const SubtitleStyle* style, int opacity);
    // A null picture with a null placement and opacity 100 switches it off.
    void SetWatermark(const BITMAPINFOHEADER* header, const void* bits, int opacity, const float* placement);

private:
    VideoDecoder* handle_;
    bool owns_;
    int flipFlags_ = 0;
    QZVideoInfo emptyInfo_{};
};

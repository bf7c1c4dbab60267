#include "ClipSources.h"

#include "ClipLookup.h"
#include "QZ_DataProcess.h"
#include "QZ_DecMgr.h"
#include "QZ_Text.h"

#include <array>
#include <memory>
#include <cstring>
#include <utility>

namespace lanereader {

namespace {

int32_t Int32At(const uint8_t* record, size_t offset)
{
    int32_t v;
    std::memcpy(&v, record + offset, 4);
    return v;
}

} // namespace

// ---- pictures -------------------------------------------------------------

VideoClipSource& VideoClipSource::operator=(VideoClipSource&& o) noexcept
{
    if (this != &o) {
        Close();
        std::swap(clip_, o.clip_);
        std::swap(decoder_, o.decoder_);
        std::swap(processor_, o.processor_);
        std::swap(watermark_, o.watermark_);
    }
    return *this;
}

void VideoClipSource::Open(TimelineClip* clip, int width, int height, double frameRate, int mode)
{
    Close();
    clip_ = clip;
    decoder_ = QVDCreate(TCGetFileName(clip), 0, nullptr, nullptr);
    if (!decoder_)
        return;
    decoder_->GetExtra();
    const int resizeStyle = TCGetResizeStyle(clip);
    PCVideoParam param{width, height, mode, resizeStyle};
    processor_ = PCCreate(decoder_, &param, frameRate);
    if (processor_)
        ApplySettings(clip, resizeStyle);
}

void VideoClipSource::ApplySettings(TimelineClip* clip, int resizeStyle)
{
    const RECT* crop = TCGetCropRect(clip);
    if (crop)
        PCSetCropRect(processor_, crop);
    PCSetCropRectEx(processor_, crop, resizeStyle);
    PCSetVideoBrightness(processor_, TCGetBrightness(clip));
    PCSetContrast(processor_, TCGetContrast(clip));
    PCSetVideoSaturation(processor_, TCGetSaturation(clip));
    PCSetVideoDeintelace(processor_, TCGetDeintelace(clip));
    PCSetFlipFlag(processor_, TCGetFlipFlag(clip));
    PCSetExFilterFlag(processor_, TCGetFilterFlag(clip));
    ApplyWatermark(clip);
    ApplySubtitle(clip);
}

void VideoClipSource::ApplyWatermark(TimelineClip* clip)
{
    const void* stored = TCGetWaterMarkData(clip);
    if (!stored)
        return;
    std::array<uint8_t, kWatermarkDataSize> rec;
    std::memcpy(rec.data(), stored, rec.size());
    if (Int32At(rec.data(), 0) == 0) {
        PCSetWatermarkImage(processor_, nullptr, nullptr, nullptr, 0);
        return;
    }
    float placement[4] = {0, 0, 0, 0};
    const int w = TCGetClipVideoWidth(clip), h = TCGetClipVideoHeight(clip);
    if (w != 0 && h != 0) {
        const int32_t x = Int32At(rec.data(), 4), y = Int32At(rec.data(), 8);
        const int32_t ww = Int32At(rec.data(), 12), wh = Int32At(rec.data(), 16);
        if (w > 0) {
            placement[0] = float(x) / float(w);
            placement[2] = placement[0] + float(ww) / float(w);
        }
        if (h > 0) {
            placement[1] = float(y) / float(h);
            placement[3] = placement[1] + float(wh) / float(h);
        }
    }
    const int32_t kind = Int32At(rec.data(), 20);
    if (kind == 0) {
        char16_t path[1024];
        std::memcpy(path, rec.data() + 28, sizeof(path));
        path[1023] = 0;
        watermark_ = DICreate();
        if (!DILoadImage(watermark_, path)) {
            DIDestroy(watermark_);
            watermark_ = nullptr;
        }
    } else if (kind == 1) {
        auto request = std::make_unique<TextRenderRequest>();
        std::memcpy(request.get(), rec.data() + 2076, sizeof(TextRenderRequest));
        request->text[1023] = 0;
        request->faceName[127] = 0;
        watermark_ = GenerateNormalTextEx(request.get(), 0, 0, 0);
    }
    const int opacity = 100 - Int32At(rec.data(), 24);
    PCSetWatermarkImage(processor_, DIGetBitmapInfo(watermark_), DIGetBits(watermark_), placement,
                        opacity);
}

void VideoClipSource::ApplySubtitle(TimelineClip* clip)
{
    const void* stored = TCGetClipSubPicRec(clip);
    if (!stored)
        return;
    std::array<uint8_t, kSubPicRecordSize> rec;
    std::memcpy(rec.data(), stored, rec.size());
    if (Int32At(rec.data(), 0) == 0) {
        PCSetUserSubPicture(processor_, nullptr, 100);
        return;
    }
    // The processor keeps its own copy of the style.
    SubtitleStyle style;
    std::memcpy(&style, rec.data() + 4, sizeof(style));
    style.faceName[127] = 0;
    PCSetUserSubPicture(processor_, &style, 100 - Int32At(rec.data(), 324));
}

void VideoClipSource::Close()
{
    PCDestroy(processor_);
    QVDDestroy(decoder_);
    DIDestroy(watermark_);
    processor_ = nullptr;
    decoder_ = nullptr;
    watermark_ = nullptr;
    clip_ = nullptr;
}

void VideoClipSource::SetDisplayAspect(int x, int y)
{
    if (processor_)
        PCSetDisplayAspect(processor_, x, y);
}

void VideoClipSource::SeekTo(double t)
{
    if (processor_ && clip_)
        processor_->Seek(SourceTime(clip_, t), 1);
}

// ---- sound ----------------------------------------------------------------

AudioClipSource& AudioClipSource::operator=(AudioClipSource&& o) noexcept
{
    if (this != &o) {
        Close();
        std::swap(clip_, o.clip_);
        std::swap(decoder_, o.decoder_);
        std::swap(processor_, o.processor_);
    }
    return *this;
}

void AudioClipSource::Open(TimelineClip* clip, double t, int sampleRate, int channels)
{
    Close();
    clip_ = clip;
    decoder_ = QADCreate(TCGetFileName(clip), 0, nullptr, nullptr);
    if (!decoder_)
        return;
    processor_ = PCAudioCreate(decoder_, sampleRate, channels, 16, 1);
    if (!processor_)
        return;
    PCSetVolum(processor_, TCIsAudioMute(clip) ? 0 : TCGetVolume(clip));
    SeekTo(t);
    decoder_->Reserved7();
}

void AudioClipSource::Close()
{
    PCAudioDestroy(processor_);
    QADDestroy(decoder_);
    processor_ = nullptr;
    decoder_ = nullptr;
    clip_ = nullptr;
}

void AudioClipSource::SeekTo(double t)
{
    if (processor_ && clip_)
        processor_->Seek(SourceTime(clip_, t));
}

} // namespace lanereader

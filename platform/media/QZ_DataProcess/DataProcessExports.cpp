// The QZ_DataProcess exports. Handles are the processors themselves; a
// registry of live processors turns a stray handle into a call that does
// nothing.
#include "AudioProcessor.h"
#include "QZ_DataProcess.h"
#include "VideoProcessor.h"

#include "WinText.h"

#include <mutex>
#include <new>
#include <set>

using dataprocess::AudioProcessor;
using dataprocess::VideoProcessor;

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::set<const void*>& Live()
{
    static std::set<const void*> live;
    return live;
}

VideoProcessor* Video(VideoDecoder* handle)
{
    std::lock_guard<std::mutex> g(Lock());
    return handle && Live().count(handle) ? static_cast<VideoProcessor*>(handle) : nullptr;
}

AudioProcessor* Audio(AudioDecoder* handle)
{
    std::lock_guard<std::mutex> g(Lock());
    return handle && Live().count(handle) ? static_cast<AudioProcessor*>(handle) : nullptr;
}

template <typename T>
T* Register(T* processor)
{
    if (processor) {
        std::lock_guard<std::mutex> g(Lock());
        Live().insert(static_cast<const void*>(processor));
    }
    return processor;
}

// Forgets the handle; true when it was a live processor.
bool Unregister(const void* handle)
{
    std::lock_guard<std::mutex> g(Lock());
    return handle && Live().erase(handle) > 0;
}

} // namespace

QZ_DATAPROCESS_API VideoDecoder* PCCreate(VideoDecoder* source, const PCVideoParam* param,
                                          double frameRate)
{
    if (!source)
        return nullptr;
    PCVideoParam p = param ? *param : PCVideoParam{0, 0, 2, 0};
    auto* processor = new (std::nothrow) VideoProcessor(source, p, frameRate);
    if (processor && processor->GetVideoInfo()->width <= 0) {
        delete processor;
        return nullptr;
    }
    return static_cast<VideoDecoder*>(Register(processor));
}

QZ_DATAPROCESS_API void PCDestroy(VideoDecoder* processor)
{
    if (Unregister(processor))
        delete static_cast<VideoProcessor*>(processor);
}

QZ_DATAPROCESS_API QZVideoInfo* PCGetVideoInfo(VideoDecoder* processor)
{
    VideoProcessor* p = Video(processor);
    return p ? p->GetVideoInfo() : nullptr;
}

QZ_DATAPROCESS_API void PCSetDisplayAspect(VideoDecoder* processor, int x, int y)
{
    if (VideoProcessor* p = Video(processor))
        p->SetDisplayAspect(x, y);
}

QZ_DATAPROCESS_API void PCSetCropRect(VideoDecoder* processor, const RECT* rect)
{
    if (VideoProcessor* p = Video(processor))
        p->SetCrop(rect, -1);
}

QZ_DATAPROCESS_API BOOL PCGetCropRect(VideoDecoder* processor, RECT* rect)
{
    VideoProcessor* p = Video(processor);
    if (!p || !rect)
        return FALSE;
    *rect = p->Crop();
    return TRUE;
}

QZ_DATAPROCESS_API void PCSetCropRectEx(VideoDecoder* processor, const RECT* rect, int zoomMode)
{
    if (VideoProcessor* p = Video(processor))
        p->SetCrop(rect, zoomMode >= 0 && zoomMode <= 5 ? zoomMode : -1);
}

QZ_DATAPROCESS_API void PCSetVideoBrightness(VideoDecoder* processor, int value)
{
    if (VideoProcessor* p = Video(processor))
        p->SetBrightness(value);
}

QZ_DATAPROCESS_API void PCSetContrast(VideoDecoder* processor, int value)
{
    if (VideoProcessor* p = Video(processor))
        p->SetContrast(value);
}

QZ_DATAPROCESS_API void PCSetVideoSaturation(VideoDecoder* processor, int value)
{
    if (VideoProcessor* p = Video(processor))
        p->SetSaturation(value);
}

QZ_DATAPROCESS_API void PCSetVideoDeintelace(VideoDecoder* processor, int mode)
{
    if (VideoProcessor* p = Video(processor))
        p->SetDeinterlace(mode);
}

QZ_DATAPROCESS_API void PCSetExFilterFlag(VideoDecoder* processor, int flags)
{
    if (VideoProcessor* p = Video(processor))
        p->SetEffects(flags);
}

QZ_DATAPROCESS_API void PCSetFlipFlag(VideoDecoder* processor, int flags)
{
    if (VideoProcessor* p = Video(processor))
        p->SetFlip(flags & 3);
}

QZ_DATAPROCESS_API void PCSetWatermarkImage(VideoDecoder* processor, const BITMAPINFOHEADER* header,
                                            const void* bits, const float* placement, int opacity)
{
    if (VideoProcessor* p = Video(processor))
        p->SetWatermark(header, bits, placement, opacity);
}

QZ_DATAPROCESS_API void PCSetUserWatermarkImage(VideoDecoder* processor,
                                                const BITMAPINFOHEADER* header, const void* bits,
                                                int opacity, const float* placement)
{
    if (VideoProcessor* p = Video(processor))
        p->SetWatermark(header, bits, placement, opacity);
}

QZ_DATAPROCESS_API void PCSetUserSubPicture(VideoDecoder* processor, const SubtitleStyle* style,
                                            int opacity)
{
    if (VideoProcessor* p = Video(processor))
        p->SetSubtitle(style, opacity);
}

QZ_DATAPROCESS_API BOOL PCSaveSnapshot(VideoDecoder* processor, const WCHAR* fileName, int, BOOL jpeg)
{
    VideoProcessor* p = Video(processor);
    if (!p || !fileName || !*fileName)
        return FALSE;
    return p->SaveSnapshot(std::u16string(win::View(fileName)), jpeg != 0) ? TRUE : FALSE;
}

QZ_DATAPROCESS_API AudioDecoder* PCAudioCreate(AudioDecoder* source, int sampleRate, int channels,
                                               int, int)
{
    if (!source)
        return nullptr;
    auto* processor = new (std::nothrow) AudioProcessor(source, sampleRate, channels);
    if (processor && (processor->GetAudioInfo()->sample_rate <= 0 ||
                      processor->GetAudioInfo()->channels <= 0)) {
        delete processor;
        return nullptr;
    }
    return static_cast<AudioDecoder*>(Register(processor));
}

QZ_DATAPROCESS_API void PCAudioDestroy(AudioDecoder* processor)
{
    if (Unregister(processor))
        delete static_cast<AudioProcessor*>(processor);
}

QZ_DATAPROCESS_API QZAudioInfo* PCGetAudioInfo(AudioDecoder* processor)
{
    AudioProcessor* p = Audio(processor);
    return p ? p->GetAudioInfo() : nullptr;
}

QZ_DATAPROCESS_API void PCSetVolum(AudioDecoder* processor, int volume)
{
    if (AudioProcessor* p = Audio(processor))
        p->SetVolume(volume);
}

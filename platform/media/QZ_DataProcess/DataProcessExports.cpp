// The QZ_DataProcess exports. Handles are the processors themselves; the
// registries of live video and audio processors turn a stray handle, or one
// of the other kind, into a call that does nothing. No exception leaves them.
#include "QZ_DataProcess.h"

#include "AudioProcessor.h"
#include "ExportGuard.h"
#include "VideoProcessor.h"
#include "WinText.h"

#include <memory>

using dataprocess::AudioProcessor;
using dataprocess::VideoProcessor;

namespace {

// Handles are the processors themselves, seen through their interface.
VideoProcessor* Video(VideoDecoder* handle) { return Live<VideoProcessor>().Find(handle); }

// Null for a handle that is not a live audio processor, so callers test the result before using
// it.
AudioProcessor* Audio(AudioDecoder* handle) { return Live<AudioProcessor>().Find(handle); }

} // namespace

// Builds a processor over source and returns it as the handle, or null when there is no source or
// no picture width. The source stays the caller's: nothing here deletes it, also when creation
// fails.
QZ_DATAPROCESS_API VideoDecoder* PCCreate(VideoDecoder* source, const PCVideoParam* param,
                                          double frameRate)
{
    return ExportGuard<VideoDecoder*>(nullptr, [&]() -> VideoDecoder* {
        if (!source)
            return nullptr;
        PCVideoParam p = param ? *param : PCVideoParam{0, 0, 2, 0};
        // Held by unique_ptr until the width has been checked, so an unusable processor is deleted
        // on the early return and never reaches the registry.
        auto processor = std::make_unique<VideoProcessor>(source, p, frameRate);
        if (processor->GetVideoInfo()->width <= 0)
            return nullptr;
        return static_cast<VideoDecoder*>(Live<VideoProcessor>().Add(processor.release()));
    });
}

QZ_DATAPROCESS_API void PCDestroy(VideoDecoder* processor)
{
    ExportGuard([&] {
        // Remove comes first and decides: the cast and the delete happen just for a handle that
        // was registered as a video processor. A second call with the same handle finds nothing
        // and does nothing.
        if (Live<VideoProcessor>().Remove(processor))
            delete static_cast<VideoProcessor*>(processor);
    });
}

QZ_DATAPROCESS_API QZVideoInfo* PCGetVideoInfo(VideoDecoder* processor)
{
    return ExportGuard<QZVideoInfo*>(nullptr, [&]() -> QZVideoInfo* {
        VideoProcessor* p = Video(processor);
        return p ? p->GetVideoInfo() : nullptr;
    });
}

QZ_DATAPROCESS_API void PCSetDisplayAspect(VideoDecoder* processor, int x, int y)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetDisplayAspect(x, y);
    });
}

QZ_DATAPROCESS_API void PCSetVideoCut(VideoDecoder* processor, double seconds)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetCut(seconds);
    });
}

QZ_DATAPROCESS_API void PCSetCropRect(VideoDecoder* processor, const RECT* rect)
{
    ExportGuard([&] {
        // The -1 stands where PCSetCropRectEx passes a zoom mode, so this is the same call without
        // one.
        if (VideoProcessor* p = Video(processor))
            p->SetCrop(rect, -1);
    });
}

QZ_DATAPROCESS_API BOOL PCGetCropRect(VideoDecoder* processor, RECT* rect)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        VideoProcessor* p = Video(processor);
        // On FALSE the caller's rectangle is left unwritten.
        if (!p || !rect)
            return FALSE;
        *rect = p->Crop();
        return TRUE;
    });
}

QZ_DATAPROCESS_API BOOL PCGetPictureRect(VideoDecoder* processor, RECT* rect)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        VideoProcessor* p = Video(processor);
        // PictureRect receives the caller's rectangle by reference and can itself refuse, so TRUE
        // needs a live handle, a rectangle and its consent.
        return p && rect && p->PictureRect(*rect) ? TRUE : FALSE;
    });
}

QZ_DATAPROCESS_API void PCSetCropRectEx(VideoDecoder* processor, const RECT* rect, int zoomMode)
{
    ExportGuard([&] {
        // Modes 0 to 5 pass through. Others, such as 6 or -3, become -1, which makes the call
        // equal to PCSetCropRect.
        if (VideoProcessor* p = Video(processor))
            p->SetCrop(rect, zoomMode >= 0 && zoomMode <= 5 ? zoomMode : -1);
    });
}

// The value goes on as it comes, without a range check at this level. The same holds for contrast,
// saturation and the deinterlacing mode below.
QZ_DATAPROCESS_API void PCSetVideoBrightness(VideoDecoder* processor, int value)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetBrightness(value);
    });
}

QZ_DATAPROCESS_API void PCSetContrast(VideoDecoder* processor, int value)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetContrast(value);
    });
}

QZ_DATAPROCESS_API void PCSetVideoSaturation(VideoDecoder* processor, int value)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetSaturation(value);
    });
}

QZ_DATAPROCESS_API void PCSetVideoDeintelace(VideoDecoder* processor, int mode)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetDeinterlace(mode);
    });
}

QZ_DATAPROCESS_API void PCSetExFilterFlag(VideoDecoder* processor, int flags)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetEffects(flags);
    });
}

QZ_DATAPROCESS_API void PCSetFlipFlag(VideoDecoder* processor, int flags)
{
    ExportGuard([&] {
        // Just the two lowest bits go on, so 7 arrives as 3 and 4 as 0.
        if (VideoProcessor* p = Video(processor))
            p->SetFlip(flags & 3);
    });
}

QZ_DATAPROCESS_API void PCSetWatermarkImage(VideoDecoder* processor, const BITMAPINFOHEADER* header,
                                            const void* bits, const float* placement, int opacity)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetWatermark(header, bits, placement, opacity);
    });
}

// Ends in the same SetWatermark call as PCSetWatermarkImage, so both set the same thing on the
// processor. The last two parameters come in the opposite order here, opacity before placement, so
// the two exports cannot be swapped without reordering the arguments.
QZ_DATAPROCESS_API void PCSetUserWatermarkImage(VideoDecoder* processor,
                                                const BITMAPINFOHEADER* header, const void* bits,
                                                int opacity, const float* placement)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetWatermark(header, bits, placement, opacity);
    });
}

QZ_DATAPROCESS_API void PCSetUserSubPicture(VideoDecoder* processor, const SubtitleStyle* style,
                                            int opacity)
{
    ExportGuard([&] {
        if (VideoProcessor* p = Video(processor))
            p->SetSubtitle(style, opacity);
    });
}

// The unnamed int is accepted and ignored. A null or empty file name gives FALSE before the
// processor is asked, and any nonzero jpeg value counts as true.
QZ_DATAPROCESS_API BOOL PCSaveSnapshot(VideoDecoder* processor, const WCHAR* fileName, int, BOOL jpeg)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        VideoProcessor* p = Video(processor);
        if (!p || !fileName || !*fileName)
            return FALSE;
        return p->SaveSnapshot(std::u16string(win::View(fileName)), jpeg != 0) ? TRUE : FALSE;
    });
}

// Makes an AudioProcessor that pulls from source, which must outlive it or at least its last use.
// A rate or channel count of zero or less takes the source's value; the last two parameters are
// ignored.
QZ_DATAPROCESS_API AudioDecoder* PCAudioCreate(AudioDecoder* source, int sampleRate, int channels,
                                               int, int)
{
    return ExportGuard<AudioDecoder*>(nullptr, [&]() -> AudioDecoder* {
        // Has to come before the construction, because the constructor asks the source for its
        // information straight away.
        if (!source)
            return nullptr;
        auto processor = std::make_unique<AudioProcessor>(source, sampleRate, channels);
        // These are the values after the source's have been filled in. They are still 0 when the
        // caller gave none and the source has no information, and GetChunk divides by the rate.
        if (processor->GetAudioInfo()->sample_rate <= 0 || processor->GetAudioInfo()->channels <= 0)
            return nullptr;
        return static_cast<AudioDecoder*>(Live<AudioProcessor>().Add(processor.release()));
    });
}

QZ_DATAPROCESS_API void PCAudioDestroy(AudioDecoder* processor)
{
    ExportGuard([&] {
        // Works as PCDestroy does, on the audio registry: a video handle or one already destroyed
        // is not found, and nothing is deleted.
        if (Live<AudioProcessor>().Remove(processor))
            delete static_cast<AudioProcessor*>(processor);
    });
}

// The pointer leads into the processor itself, not to a copy. It shows a failure flag raised
// later, and it dangles once PCAudioDestroy has run.
QZ_DATAPROCESS_API QZAudioInfo* PCGetAudioInfo(AudioDecoder* processor)
{
    return ExportGuard<QZAudioInfo*>(nullptr, [&]() -> QZAudioInfo* {
        AudioProcessor* p = Audio(processor);
        return p ? p->GetAudioInfo() : nullptr;
    });
}

QZ_DATAPROCESS_API void PCSetVolum(AudioDecoder* processor, int volume)
{
    ExportGuard([&] {
        // Stored as given and limited to 0 to 200 when a block is scaled, so 250 plays as 200. The
        // field is atomic, so the volume may be set while another thread pulls blocks; it takes
        // effect with the next block converted.
        if (AudioProcessor* p = Audio(processor))
            p->SetVolume(volume);
    });
}

// The QZ_DecMgr exports, and the registry of live video decoders that the
// subtitle lookup checks handles against.
#include "DecSubtitles.h"
#include "FileAudioDecoder.h"
#include "FileVideoDecoder.h"
#include "QZ_DecMgr.h"

#include "WinText.h"

#include <mutex>
#include <set>

namespace decmgr {
MediaFileInfo* GetFileInfo(const std::string& utf8Path);
void FreeFileInfo(MediaFileInfo* info);

namespace {

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::set<VideoDecoder*>& LiveVideoDecoders()
{
    static std::set<VideoDecoder*> live;
    return live;
}

DecoderParam ParamOrZero(const DecoderParam* param)
{
    return param ? *param : DecoderParam{};
}

} // namespace

void RegisterVideoDecoder(FileVideoDecoder* decoder)
{
    std::lock_guard<std::mutex> g(RegistryLock());
    LiveVideoDecoders().insert(decoder);
}

void UnregisterVideoDecoder(FileVideoDecoder* decoder)
{
    std::lock_guard<std::mutex> g(RegistryLock());
    LiveVideoDecoders().erase(decoder);
}

std::shared_ptr<const SubtitleTrack> SubtitlesOf(VideoDecoder* decoder, int trackId)
{
    std::string path;
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        if (!LiveVideoDecoders().count(decoder))
            return nullptr;
        auto* file = static_cast<FileVideoDecoder*>(decoder);
        path = file->path();
        if (trackId == 0)
            trackId = file->subtitleId();
    }
    if (trackId <= 0)
        return nullptr;
    return CachedSubtitleTrack(path, trackId);
}

} // namespace decmgr

using namespace decmgr;

QZ_DECMGR_API int DecInitialize()
{
    QuietFFmpeg();
    return 1;
}

QZ_DECMGR_API void DecUninitialize()
{
    ClearSubtitleCache();
}

QZ_DECMGR_API MediaFileInfo* DecGetFileInfo(const WCHAR* fileName, int)
{
    if (!fileName)
        return nullptr;
    return GetFileInfo(win::ToUtf8(win::View(fileName)));
}

QZ_DECMGR_API void DecFreeFileInfo(MediaFileInfo* info)
{
    FreeFileInfo(info);
}

QZ_DECMGR_API VideoDecoder* QVDCreate(const WCHAR* fileName, int, int* result,
                                      const DecoderParam* param)
{
    if (!fileName) {
        if (result)
            *result = -1;
        return nullptr;
    }
    return FileVideoDecoder::Create(win::ToUtf8(win::View(fileName)), ParamOrZero(param), result);
}

QZ_DECMGR_API void QVDDestroy(VideoDecoder* decoder)
{
    delete decoder;
}

QZ_DECMGR_API QZVideoInfo* QVDGetVideoInfo(VideoDecoder* decoder)
{
    return decoder ? decoder->GetVideoInfo() : nullptr;
}

QZ_DECMGR_API AudioDecoder* QADCreate(const WCHAR* fileName, int, int* result,
                                      const DecoderParam* param)
{
    if (!fileName) {
        if (result)
            *result = -1;
        return nullptr;
    }
    return FileAudioDecoder::Create(win::ToUtf8(win::View(fileName)), ParamOrZero(param), result);
}

QZ_DECMGR_API void QADDestroy(AudioDecoder* decoder)
{
    delete decoder;
}

QZ_DECMGR_API QZAudioInfo* QADGetAudioInfo(AudioDecoder* decoder)
{
    return decoder ? decoder->GetAudioInfo() : nullptr;
}

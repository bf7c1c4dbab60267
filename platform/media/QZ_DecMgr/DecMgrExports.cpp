// The QZ_DecMgr exports, and the subtitle lookup. File information records
// are checked against the live ones; the decoder calls serve any decoder
// object (the program passes processors too), so they take it on trust. No
// exception leaves the exports.
#include "QZ_DecMgr.h"

#include "DecSubtitles.h"
#include "DecodedPicture.h"
#include "ExportGuard.h"
#include "FileAudioDecoder.h"
#include "FileVideoDecoder.h"
#include "WinText.h"

namespace decmgr {
MediaFileInfo* GetFileInfo(const std::string& utf8Path, bool countPictures);
void FreeFileInfo(MediaFileInfo* info);

namespace {

DecoderParam ParamOrZero(const DecoderParam* param)
{
    return param ? *param : DecoderParam{};
}

} // namespace

std::shared_ptr<const SubtitleTrack> SubtitlesOf(VideoDecoder* decoder, int trackId)
{
    std::string path;
    const bool live = Live<FileVideoDecoder>().Visit(decoder, [&](FileVideoDecoder& file) {
        path = file.path();
        if (trackId == 0)
            trackId = file.subtitleId();
    });
    if (!live || trackId <= 0)
        return nullptr;
    return CachedSubtitleTrack(path, trackId);
}

DecodedPicture DecodedPictureOf(VideoDecoder* decoder)
{
    // The caller owns the relation to its source (a processor lives no
    // longer than the decoder under it): the registry is not held while
    // the decoder decodes, which would hold every other decoder's lookup.
    FileVideoDecoder* file = Live<FileVideoDecoder>().Find(decoder);
    return file ? file->Decoded() : DecodedPicture{};
}

std::optional<double> ShowAt(VideoDecoder* decoder, double seconds, double notBefore)
{
    FileVideoDecoder* file = Live<FileVideoDecoder>().Find(decoder);
    if (!file)
        return std::nullopt;
    return file->ShowAt(seconds, notBefore);
}

} // namespace decmgr

using namespace decmgr;

QZ_DECMGR_API int DecInitialize()
{
    return ExportGuard<int>(0, [&]() -> int {
        QuietFFmpeg();
        return 1;
    });
}

QZ_DECMGR_API void DecUninitialize()
{
    ExportGuard([&] {
        ClearSubtitleCache();
    });
}

QZ_DECMGR_API MediaFileInfo* DecGetFileInfo(const WCHAR* fileName, int openMode)
{
    return ExportGuard<MediaFileInfo*>(nullptr, [&]() -> MediaFileInfo* {
        if (!fileName)
            return nullptr;
        MediaFileInfo* info = GetFileInfo(win::ToUtf8(win::View(fileName)), (openMode & kDecCountPictures) != 0);
        return info ? Live<MediaFileInfo>().Add(info) : nullptr;
    });
}

QZ_DECMGR_API void DecFreeFileInfo(MediaFileInfo* info)
{
    ExportGuard([&] {
        if (Live<MediaFileInfo>().Remove(info))
            FreeFileInfo(info);
    });
}

QZ_DECMGR_API VideoDecoder* QVDCreate(const WCHAR* fileName, int, int* result,
                                      const DecoderParam* param)
{
    return ExportGuard<VideoDecoder*>(nullptr, [&]() -> VideoDecoder* {
        if (!fileName) {
            if (result)
                *result = -1;
            return nullptr;
        }
        return FileVideoDecoder::Create(win::ToUtf8(win::View(fileName)), ParamOrZero(param), result);
    });
}

QZ_DECMGR_API void QVDDestroy(VideoDecoder* decoder)
{
    ExportGuard([&] {
        // Any decoder: the program frees processors through this call too.
        delete decoder;
    });
}

QZ_DECMGR_API int QVDGetLastError(VideoDecoder* decoder, WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(0, [&] {
        std::string error;
        Live<FileVideoDecoder>().Visit(decoder, [&](FileVideoDecoder& file) { error = file.DecodeError(); });
        if (error.empty()) {
            if (buffer && capacity > 0)
                buffer[0] = 0;
            return 0;
        }
        return win::CopyOut(win::ToUtf16(error), buffer, capacity);
    });
}

QZ_DECMGR_API QZVideoInfo* QVDGetVideoInfo(VideoDecoder* decoder)
{
    return ExportGuard<QZVideoInfo*>(nullptr, [&]() -> QZVideoInfo* {
        // Any decoder: the program asks processors through this call too.
        return decoder ? decoder->GetVideoInfo() : nullptr;
    });
}

QZ_DECMGR_API AudioDecoder* QADCreate(const WCHAR* fileName, int, int* result,
                                      const DecoderParam* param)
{
    return ExportGuard<AudioDecoder*>(nullptr, [&]() -> AudioDecoder* {
        if (!fileName) {
            if (result)
                *result = -1;
            return nullptr;
        }
        return FileAudioDecoder::Create(win::ToUtf8(win::View(fileName)), ParamOrZero(param), result);
    });
}

QZ_DECMGR_API void QADDestroy(AudioDecoder* decoder)
{
    ExportGuard([&] {
        delete decoder;
    });
}

QZ_DECMGR_API QZAudioInfo* QADGetAudioInfo(AudioDecoder* decoder)
{
    return ExportGuard<QZAudioInfo*>(nullptr, [&]() -> QZAudioInfo* {
        return decoder ? decoder->GetAudioInfo() : nullptr;
    });
}

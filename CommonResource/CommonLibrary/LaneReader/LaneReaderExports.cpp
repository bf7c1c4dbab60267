// The LaneReader exports. The sources handed out are remembered, so that the
// one destroy routine knows which kind it is given; no exception leaves them.
#include "LaneReader.h"

#include "ExportGuard.h"
#include "MTAudioProcess.h"
#include "MTVideoProcess.h"
#include "WinText.h"

using lanereader::MTAudioProcess;
using lanereader::MTVideoProcess;

namespace {

constexpr int kMaxSide = 8192;

// Deletes a source through its destructor: one of ours by the kind it was
// made as, any other by the kind the caller names (the program also frees
// the file decoders it plays with these routines).
void Destroy(void* source, bool callerSaysVideo)
{
    if (!source)
        return;
    bool video = callerSaysVideo;
    if (Live<VideoDecoder>().Remove(source))
        video = true;
    else if (Live<AudioDecoder>().Remove(source))
        video = false;
    if (video)
        delete static_cast<VideoDecoder*>(source);
    else
        delete static_cast<AudioDecoder*>(source);
}

// The error of one of our sources; empty for any other pointer.
lanereader::ClipError ErrorOf(void* source)
{
    if (VideoDecoder* video = Live<VideoDecoder>().Find(source))
        return static_cast<MTVideoProcess*>(video)->LastError();
    if (AudioDecoder* audio = Live<AudioDecoder>().Find(source))
        return static_cast<MTAudioProcess*>(audio)->LastError();
    return {};
}

int CopyError(const std::u16string& text, WCHAR* buffer, int capacity)
{
    if (text.empty()) {
        if (buffer && capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    return win::CopyOut(text, buffer, capacity);
}

} // namespace

LANEREADER_API VideoDecoder* MTDVideoCreate(TimelineDocument* doc, int width, int height,
                                            double frameRate, int flag)
{
    return ExportGuard<VideoDecoder*>(nullptr, [&]() -> VideoDecoder* {
        if (!doc || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
            !(frameRate > 0 && frameRate <= 1000))
            return nullptr;
        return Live<VideoDecoder>().Add(new MTVideoProcess(doc, width, height, frameRate, flag));
    });
}

LANEREADER_API int MTDVideoSetAspect(VideoDecoder* source, DWORD aspectCode)
{
    return ExportGuard<int>(0, [&]() -> int {
        int x = 0, y = 0;
        switch (aspectCode) {
        case 1: break;  // square pixels
        case 2: x = 4, y = 3; break;
        case 3: x = 16, y = 9; break;
        default: return 0;
        }
        if (!Live<VideoDecoder>().Find(source))
            return 0;
        static_cast<MTVideoProcess*>(source)->SetDisplayAspect(x, y);
        return 1;
    });
}

LANEREADER_API AudioDecoder* MTDAudioCreate(TimelineDocument* doc, int sampleRate, int channels)
{
    return ExportGuard<AudioDecoder*>(nullptr, [&]() -> AudioDecoder* {
        if (!doc || sampleRate <= 0 || sampleRate > 384000 || channels <= 0 || channels > 8)
            return nullptr;
        return Live<AudioDecoder>().Add(new MTAudioProcess(doc, sampleRate, channels));
    });
}

LANEREADER_API void MTDVideoDestroy(void* source)
{
    ExportGuard([&] { Destroy(source, true); });
}

LANEREADER_API void MTDAudioDestroy(void* source)
{
    ExportGuard([&] { Destroy(source, false); });
}

LANEREADER_API int MTDGetLastError(void* source, WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(0, [&] { return CopyError(ErrorOf(source).Text(), buffer, capacity); });
}

LANEREADER_API int MTDGetErrorFile(void* source, WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(0, [&] {
        const lanereader::ClipError error = ErrorOf(source);
        return CopyError(error.Failed() ? error.file : std::u16string(), buffer, capacity);
    });
}

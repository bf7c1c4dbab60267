// The LaneReader exports. The sources handed out are remembered, so that the
// one destroy routine knows which kind it is given.
#include "LaneReader.h"
#include "MTAudioProcess.h"
#include "MTVideoProcess.h"
#include "WinText.h"

#include <mutex>
#include <new>
#include <set>

using lanereader::MTAudioProcess;
using lanereader::MTVideoProcess;

namespace {

constexpr int kMaxSide = 8192;

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::set<const void*>& Videos()
{
    static std::set<const void*> live;
    return live;
}

std::set<const void*>& Audios()
{
    static std::set<const void*> live;
    return live;
}

// Deletes a source through its destructor: one of ours by the kind it was
// made as, any other by the kind the caller names (the program also frees
// the file decoders it plays with these routines).
void Destroy(void* source, bool callerSaysVideo)
{
    if (!source)
        return;
    bool video = callerSaysVideo;
    {
        std::lock_guard<std::mutex> g(Lock());
        if (Videos().erase(source))
            video = true;
        else if (Audios().erase(source))
            video = false;
    }
    if (video)
        delete static_cast<VideoDecoder*>(source);
    else
        delete static_cast<AudioDecoder*>(source);
}

// The error of one of our sources; empty for any other pointer.
lanereader::ClipError ErrorOf(void* source)
{
    std::lock_guard<std::mutex> g(Lock());
    if (Videos().count(source))
        return static_cast<MTVideoProcess*>(static_cast<VideoDecoder*>(source))->LastError();
    if (Audios().count(source))
        return static_cast<MTAudioProcess*>(static_cast<AudioDecoder*>(source))->LastError();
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
    if (!doc || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        !(frameRate > 0 && frameRate <= 1000))
        return nullptr;
    auto* source = new (std::nothrow) MTVideoProcess(doc, width, height, frameRate, flag);
    if (source) {
        std::lock_guard<std::mutex> g(Lock());
        Videos().insert(static_cast<VideoDecoder*>(source));
    }
    return source;
}

LANEREADER_API AudioDecoder* MTDAudioCreate(TimelineDocument* doc, int sampleRate, int channels)
{
    if (!doc || sampleRate <= 0 || sampleRate > 384000 || channels <= 0 || channels > 8)
        return nullptr;
    auto* source = new (std::nothrow) MTAudioProcess(doc, sampleRate, channels);
    if (source) {
        std::lock_guard<std::mutex> g(Lock());
        Audios().insert(static_cast<AudioDecoder*>(source));
    }
    return source;
}

LANEREADER_API void MTDVideoDestroy(void* source)
{
    Destroy(source, true);
}

LANEREADER_API void MTDAudioDestroy(void* source)
{
    Destroy(source, false);
}

LANEREADER_API int MTDGetLastError(void* source, WCHAR* buffer, int capacity)
{
    return CopyError(ErrorOf(source).Text(), buffer, capacity);
}

LANEREADER_API int MTDGetErrorFile(void* source, WCHAR* buffer, int capacity)
{
    const lanereader::ClipError error = ErrorOf(source);
    return CopyError(error.Failed() ? error.file : std::u16string(), buffer, capacity);
}

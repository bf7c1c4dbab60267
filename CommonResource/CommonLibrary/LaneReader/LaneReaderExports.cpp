// The LaneReader exports. The sources handed out are remembered, so that the
// one destroy routine knows which kind it is given and ignores anything else.
#include "LaneReader.h"
#include "MTAudioProcess.h"
#include "MTVideoProcess.h"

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

void Destroy(void* source)
{
    if (!source)
        return;
    bool video = false, audio = false;
    {
        std::lock_guard<std::mutex> g(Lock());
        video = Videos().erase(source) > 0;
        audio = !video && Audios().erase(source) > 0;
    }
    if (video)
        delete static_cast<VideoDecoder*>(static_cast<MTVideoProcess*>(source));
    else if (audio)
        delete static_cast<AudioDecoder*>(static_cast<MTAudioProcess*>(source));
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
        Videos().insert(static_cast<void*>(source));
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
        Audios().insert(static_cast<void*>(source));
    }
    return source;
}

LANEREADER_API void MTDVideoDestroy(void* source)
{
    Destroy(source);
}

LANEREADER_API void MTDAudioDestroy(void* source)
{
    Destroy(source);
}

#include "SourcesCache.h"

#include "ClipShelfWrapper.h"
#include "SourceFiles.h"
#include "SourcesList.h"

void TSourcesCacheDeleter::operator()(TFileSourcesList* list) const
{
    delete list;
}

TSourcesCachePtr MakeSourcesCache()
{
    return TSourcesCachePtr(new TFileSourcesList());
}

int EnterProbedSource(TClipShelf& shelf, const std::u16string& path, const std::u16string& thumbnail,
                      const QZVideoInfo& video, const QZAudioInfo& audio)
{
    TSourceData source;
    source.FileName = path;
    source.ThumbnailName = thumbnail;
    source.VideoInfo = video;
    source.AudioInfo = audio;
    source.LastWriteTime = GetFileWriteTime(path);
    return shelf.AddSource(source);
}

// The main window's hold on the process's source cache object. Its header
// brings the system file definitions, which clash with the window layer's
// (SW_* show codes), so the window's units see only this.
#pragma once
#include "MediaTypes.h"

#include <memory>
#include <string>

class TFileSourcesList;
class TClipShelf;

struct TSourcesCacheDeleter {
    void operator()(TFileSourcesList* list) const;
};
using TSourcesCachePtr = std::unique_ptr<TFileSourcesList, TSourcesCacheDeleter>;

// The cache file under the documents folder and [System] name.
TSourcesCachePtr MakeSourcesCache();

// Enters a probed source into the clip library (path, new item, current,
// thumbnail, video and audio information, the file's change time); the new
// index, -1 when the file is gone.
int EnterProbedSource(TClipShelf& shelf, const std::u16string& path, const std::u16string& thumbnail,
                      const QZVideoInfo& video, const QZAudioInfo& audio);

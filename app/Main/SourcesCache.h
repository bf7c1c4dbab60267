// The main window's hold on the process's source cache object. Its header
// brings the system file definitions, which clash with the window layer's
// (SW_* show codes), so the window's units see only this.
#pragma once
#include <memory>

class TFileSourcesList;

struct TSourcesCacheDeleter {
    void operator()(TFileSourcesList* list) const;
};
using TSourcesCachePtr = std::unique_ptr<TFileSourcesList, TSourcesCacheDeleter>;

// The cache file under the documents folder and [System] name.
TSourcesCachePtr MakeSourcesCache();

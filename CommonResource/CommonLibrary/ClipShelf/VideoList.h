// The object behind a clip library handle: the ordered list of source videos.
#pragma once
#include "ClipShelf.h"

#include <string>
#include <vector>

struct VideoItem {
    std::u16string path;
    std::u16string thumbnail;
    DWORD changeTimeLow = 0;
    DWORD changeTimeHigh = 0;
    QZAudioInfo audio{};
    QZVideoInfo video{};
};

class ClipShelf {
public:
    std::vector<VideoItem> items;

    bool Has(int index) const { return index >= 0 && index < int(items.size()); }
    // index -1 appends; an existing index inserts before it; else -1.
    int Insert(const std::u16string& path, int index);
    bool Move(int destination, int first, int count);
    bool Sort(int key, bool ascending);
};

// The clip library file.
bool SaveClipLibrary(const ClipShelf& shelf, const std::u16string& path);
// Replaces the list by the file's items; false when some item was incomplete
// or held a number no source can have (a frame rate above 1000, a picture side
// above 16384, a length of more than ten days, ...): such an item is left out,
// every other item is still read. A file that does not load or is of another
// kind or version is refused: false, and the list stays as it was.
bool LoadClipLibrary(ClipShelf& shelf, const std::u16string& path);

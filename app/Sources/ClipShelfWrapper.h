// TClipShelf: the program's side of the clip library (ClipShelf), the list of
// loaded source videos behind the source list. Item i of the library is item
// i of the source list, in load order. Indexes count from 0.
#pragma once
#include "ClipShelf.h"
#include "RKSysUtils.h"

#include <filesystem>
#include <string>
#include <vector>

// The source cache (SourcesList.h) and its entries, and the file time
// (WinFile.h), declared only: this header goes into units with the window
// headers, whose show-window constants clash with WinFile.h's.
struct TSourceData;
class TFileSourcesList;
struct FILETIME;

class TClipShelf : public TObject {
public:
    // A library read from the file when a path is given; without one nothing
    // is ever loaded or saved.
    explicit TClipShelf(const std::u16string& libraryFile = {});
    // Saves (with a path), then frees the library.
    ~TClipShelf() override;
    TClipShelf(const TClipShelf&) = delete;
    TClipShelf& operator=(const TClipShelf&) = delete;

    bool Load();
    bool Save();

    // The item the setters below work on; a negative index is ignored.
    void SetCurrent(int index);
    int Current() const { return current_; }
    // Remembers the path for AddItem only when the file exists.
    bool SetFilePath(const std::u16string& path);
    // Appends an item for the remembered path; its index, -1 when none was added.
    int AddItem();
    // Sets the current item's thumbnail when the file exists.
    bool SetThumbnailName(const std::u16string& path);
    bool SetVideoInfo(const QZVideoInfo& info);
    bool SetAudioInfo(const QZAudioInfo& info);
    bool SetChangeTime(const FILETIME& time);

    // Enters a probed source as the loading does: path, new item, current,
    // thumbnail, video and audio information, change time. The new index,
    // -1 when the source file does not exist.
    int AddSource(const TSourceData& source);

    bool RemoveItem(int index);
    // Removes the item and deletes its thumbnail file, but only a file inside
    // the thumbnail folder; false when there is no such item.
    bool RemoveSource(int index, const std::filesystem::path& thumbnailFolder);

    int GetCount() const;
    // The first item with exactly this path, -1 when none.
    int FindByPath(const std::u16string& path) const;
    bool IsLoaded(const std::u16string& path) const { return FindByPath(path) >= 0; }

    // Copies of an item's fields; empty or zero for an index without an item.
    std::u16string GetFilePath(int index) const;
    std::u16string GetThumbnailName(int index) const;
    QZVideoInfo GetVideoInfo(int index) const;
    QZAudioInfo GetAudioInfo(int index) const;
    FILETIME GetChangeTime(int index) const;
    // The item as a source cache entry.
    TSourceData GetSource(int index) const;

    // The copies kept by the last setters.
    const std::u16string& PendingFilePath() const { return pendingPath_; }
    const std::u16string& ThumbnailPath() const { return thumbnailPath_; }
    const QZVideoInfo& LastVideoInfo() const { return videoInfo_; }
    const QZAudioInfo& LastAudioInfo() const { return audioInfo_; }
    FILETIME LastChangeTime() const;

    // Writes every item to the source cache; false when it could not be written.
    bool SaveToCache(TFileSourcesList& cache) const;
    // Enters the cache's entries whose source and thumbnail files exist and
    // that are not loaded yet; answers the indexes of the new items.
    std::vector<int> RestoreFromCache(const TFileSourcesList& cache);

private:
    std::u16string libraryFile_;
    ClipShelf* handle_;
    int current_ = 0;
    std::u16string pendingPath_;
    std::u16string thumbnailPath_;
    QZVideoInfo videoInfo_{};
    QZAudioInfo audioInfo_{};
    DWORD changeTimeLow_ = 0;
    DWORD changeTimeHigh_ = 0;
};

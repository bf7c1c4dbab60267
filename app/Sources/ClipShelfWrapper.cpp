/*
 * Keeps the list of loaded source videos in a clip library handle and moves entries between it,
 * its XML file and the source cache. Adding a source goes in a fixed order: the path is checked
 * and remembered, an item is made from it, that item becomes current, and the setters then fill
 * the current item. Reading goes the other way, by index, and builds a whole cache entry out of
 * the single getters. The handle lives as long as the object, which loads the library when made
 * and saves it when destroyed.
 */
#include "ClipShelfWrapper.h"

#include "SourceFiles.h"
#include "SourcesList.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool FileExists(const std::u16string& path)
{
    // With an error code a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

// A text getter of the library asked for the text's length first, so that
// the text is read whole, whatever its length.
template <typename Getter>
std::u16string ReadText(ClipShelf* shelf, int index, Getter getter)
{
    WCHAR probe[1] = {0};
    // The length includes the terminator: a path of 5 characters answers 6. An answer of 1 is an
    // empty text and anything lower no text, and both become an empty string.
    const int needed = getter(shelf, index, probe, 1);
    if (needed <= 1)
        return {};
    std::u16string text(size_t(needed), u'\0');
    // A second answer that differs from the first means the text was not read as measured, so it
    // is dropped whole.
    if (getter(shelf, index, text.data(), needed) != needed)
        return {};
    // Cuts off the terminator the library wrote, which would otherwise count as a character and
    // make comparisons in FindByPath fail.
    text.resize(size_t(needed - 1));
    return text;
}

} // namespace

TClipShelf::TClipShelf(const std::u16string& libraryFile)
    : libraryFile_(libraryFile), handle_(VLCreateClipShelf())
{
    Load();
}

// Saving needs the handle, so it comes before the destroy call. A failed save is not reported
// here; a caller who needs the result calls Save first.
TClipShelf::~TClipShelf()
{
    Save();
    VLDestroyClipShelf(handle_);
}

bool TClipShelf::Load()
{
    return !libraryFile_.empty() && VLLoadXml(handle_, libraryFile_.c_str());
}

bool TClipShelf::Save()
{
    return !libraryFile_.empty() && VLSaveXml(handle_, libraryFile_.c_str());
}

void TClipShelf::SetCurrent(int index)
{
    if (index >= 0)
        current_ = index;
}

bool TClipShelf::SetFilePath(const std::u16string& path)
{
    if (!FileExists(path))
        return false;
    pendingPath_ = path;
    return true;
}

int TClipShelf::AddItem()
{
    if (pendingPath_.empty())
        return -1;
    return VLInsertVideoItem(handle_, pendingPath_.c_str(), -1);
}

bool TClipShelf::SetThumbnailName(const std::u16string& path)
{
    if (!FileExists(path) || !VLSetThumbnailName(handle_, current_, path.c_str()))
        return false;
    // Remembered only once the library took the name, unlike the video, audio and time setters
    // below, which keep their copy whatever the library answers.
    thumbnailPath_ = path;
    return true;
}

bool TClipShelf::SetVideoInfo(const QZVideoInfo& info)
{
    videoInfo_ = info;
    return VLSetVideoInfo(handle_, current_, &info);
}

bool TClipShelf::SetAudioInfo(const QZAudioInfo& info)
{
    audioInfo_ = info;
    return VLSetAudioInfo(handle_, current_, &info);
}

bool TClipShelf::SetChangeTime(const FILETIME& time)
{
    changeTimeLow_ = time.dwLowDateTime;
    changeTimeHigh_ = time.dwHighDateTime;
    return VLSetVideoChangeTime(handle_, current_, time.dwLowDateTime, time.dwHighDateTime);
}

int TClipShelf::AddSource(const TSourceData& source)
{
    // Forgets the path of an earlier source, so that after a missing file a later AddItem finds
    // nothing to add.
    pendingPath_.clear();
    if (!SetFilePath(source.FileName))
        return -1;
    const int index = AddItem();
    if (index < 0)
        return -1;
    // The setters below write to the current item, so the new index has to be made current first.
    // Their results are ignored: a source without a thumbnail file is still added.
    SetCurrent(index);
    SetThumbnailName(source.ThumbnailName);
    SetVideoInfo(source.VideoInfo);
    SetAudioInfo(source.AudioInfo);
    SetChangeTime(source.LastWriteTime);
    return index;
}

bool TClipShelf::RemoveItem(int index)
{
    return index >= 0 && VLRemoveVideoItem(handle_, index) != 0;
}

bool TClipShelf::RemoveSource(int index, const fs::path& thumbnailFolder)
{
    if (index < 0 || index >= GetCount())
        return false;
    // The name is read before the item goes, because afterwards the index no longer leads to it.
    const std::u16string thumbnail = GetThumbnailName(index);
    if (FileExists(thumbnail) && IsInsideFolder(fs::path(thumbnail), thumbnailFolder)) {
        std::error_code ec;
        fs::remove(fs::path(thumbnail), ec);
    }
    // A thumbnail that could not be deleted does not stop the removal. The current index is not
    // adjusted, so call SetCurrent before using the setters again.
    return RemoveItem(index);
}

int TClipShelf::GetCount() const
{
    return VLGetVideoCount(handle_);
}

int TClipShelf::FindByPath(const std::u16string& path) const
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (GetFilePath(i) == path)
            return i;
    return -1;
}

std::u16string TClipShelf::GetFilePath(int index) const
{
    return ReadText(handle_, index, VLGetFilePath);
}

std::u16string TClipShelf::GetThumbnailName(int index) const
{
    return ReadText(handle_, index, VLGetThumbnailName);
}

QZVideoInfo TClipShelf::GetVideoInfo(int index) const
{
    QZVideoInfo info{};
    // A failed call may have written part of the record, so it is zeroed again.
    if (!VLGetVideoInfo(handle_, index, &info))
        info = {};
    return info;
}

QZAudioInfo TClipShelf::GetAudioInfo(int index) const
{
    QZAudioInfo info{};
    if (!VLGetAudioInfo(handle_, index, &info))
        info = {};
    return info;
}

FILETIME TClipShelf::GetChangeTime(int index) const
{
    FILETIME time{};
    if (!VLGetVideoChangeTime(handle_, index, &time.dwLowDateTime, &time.dwHighDateTime))
        time = {};
    return time;
}

FILETIME TClipShelf::LastChangeTime() const
{
    return FILETIME{changeTimeLow_, changeTimeHigh_};
}

TSourceData TClipShelf::GetSource(int index) const
{
    TSourceData source;
    source.FileName = GetFilePath(index);
    source.ThumbnailName = GetThumbnailName(index);
    source.VideoInfo = GetVideoInfo(index);
    source.AudioInfo = GetAudioInfo(index);
    source.LastWriteTime = GetChangeTime(index);
    return source;
}

bool TClipShelf::SaveToCache(TFileSourcesList& cache) const
{
    std::vector<TSourceData> entries;
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        entries.push_back(GetSource(i));
    return cache.SaveAll(entries);
}

std::vector<int> TClipShelf::RestoreFromCache(const TFileSourcesList& cache)
{
    std::vector<int> added;
    const int count = cache.GetCount();
    for (int i = 0; i < count; ++i) {
        TSourceData entry;
        // ReadItem comes first because the other checks use the entry it fills. IsLoaded also sees
        // items added earlier in this loop, so a path that is twice in the cache enters once. A
        // missing thumbnail rules an entry out here, though AddSource alone would accept it.
        if (!cache.ReadItem(i, entry) || IsLoaded(entry.FileName) || !FileExists(entry.FileName) ||
            !FileExists(entry.ThumbnailName) || PictureTooLarge(entry.VideoInfo))
            continue;
        const int index = AddSource(entry);
        if (index >= 0)
            added.push_back(index);
    }
    return added;
}

// The VL exports of the clip library. Each refuses a clip library handle
// that is not live; no exception leaves them.
#include "ClipShelf.h"

#include "ExportGuard.h"
#include "VideoList.h"

#include "WinText.h"

#include <algorithm>

namespace {

// Callers look the handle up among the live ones first, so a refused handle arrives here as null
// and ends like a missing index: null. The pointer points into the items vector, so an insert,
// removal, move, sort or load can make it stale; use it at once and do not keep it.
VideoItem* Item(ClipShelf* shelf, int index)
{
    return shelf && shelf->Has(index) ? &shelf->items[index] : nullptr;
}

} // namespace

extern "C" {

ClipShelf* VLCreateClipShelf()
{
    return ExportGuard<ClipShelf*>(nullptr, [&]() -> ClipShelf* {
        // The new shelf must be registered here, because the other exports look a handle up among
        // the live ones before using it.
        return Live<ClipShelf>().Add(new ClipShelf());
    });
}

void VLDestroyClipShelf(ClipShelf* shelf)
{
    ExportGuard([&] {
        // The delete depends on the removal having succeeded, so destroying a handle that is no
        // longer live deletes nothing.
        if (Live<ClipShelf>().Remove(shelf))
            delete shelf;
    });
}

BOOL VLLoadXml(ClipShelf* shelf, const WCHAR* path)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        if (!shelf || !path)
            return FALSE;
        // The new items are put in place only after the file's root was accepted. FALSE can
        // therefore mean an untouched list (file refused) or a replaced list that lacks the
        // incomplete items.
        return LoadClipLibrary(*shelf, std::u16string(win::View(path)));
    });
}

BOOL VLSaveXml(ClipShelf* shelf, const WCHAR* path)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        if (!shelf || !path)
            return FALSE;
        return SaveClipLibrary(*shelf, std::u16string(win::View(path)));
    });
}

int VLGetVideoCount(ClipShelf* shelf)
{
    return ExportGuard<int>(-1, [&]() -> int {
        shelf = Live<ClipShelf>().Find(shelf);
        // An empty list gives 0, so -1 always means that there was no count to give.
        return shelf ? int(shelf->items.size()) : -1;
    });
}

int VLInsertVideoItem(ClipShelf* shelf, const WCHAR* path, int index)
{
    return ExportGuard<int>(-1, [&]() -> int {
        shelf = Live<ClipShelf>().Find(shelf);
        if (!shelf || !path)
            return -1;
        // Only the path is filled in. Thumbnail, change time and stream information stay empty or
        // zero until the VLSet calls supply them.
        return shelf->Insert(std::u16string(win::View(path)), index);
    });
}

BOOL VLRemoveVideoItem(ClipShelf* shelf, int index)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        if (!shelf)
            return FALSE;
        // Tested before Has, which refuses negative indexes. Clearing a list that is already empty
        // also returns TRUE.
        if (index == -1) {
            shelf->items.clear();
            return TRUE;
        }
        if (!shelf->Has(index))
            return FALSE;
        shelf->items.erase(shelf->items.begin() + index);
        return TRUE;
    });
}

BOOL VLMoveVideoItem(ClipShelf* shelf, int destination, int first, int count)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        return shelf && shelf->Move(destination, first, count);
    });
}

BOOL VLSort(ClipShelf* shelf, int key, BOOL ascending)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        return shelf && shelf->Sort(key, ascending != 0);
    });
}

int VLGetFilePath(ClipShelf* shelf, int index, WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(-1, [&]() -> int {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item || !buffer)
            return -1;
        // Counted in UTF-16 units with the closing zero: "a.mpg" needs 6. With capacity 5 the
        // buffer gets an empty text and the call returns 6, so a caller can enlarge the buffer and
        // ask again.
        int needed = int(item->path.size()) + 1;
        if (capacity > 0)
            buffer[0] = 0;  // never past a buffer that holds nothing
        if (capacity >= needed)
            std::copy(item->path.c_str(), item->path.c_str() + needed, buffer);
        return needed;
    });
}

int VLGetThumbnailName(ClipShelf* shelf, int index, WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(-1, [&]() -> int {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item || !buffer)
            return -1;
        int needed = int(item->thumbnail.size()) + 1;
        if (capacity > 0)
            buffer[0] = 0;  // never past a buffer that holds nothing
        if (capacity < needed)
            return needed;
        // Unlike VLGetFilePath, this writes the buffer up to its full capacity. A name of 5 units
        // with capacity 8 puts text in 0 to 4 and zeros in 5 to 7, so capacity must not exceed the
        // real buffer size.
        buffer[capacity - 1] = 0;
        size_t copied = std::min(item->thumbnail.size(), size_t(capacity - 1));
        std::copy_n(item->thumbnail.begin(), copied, buffer);
        std::fill(buffer + copied, buffer + capacity - 1, u'\0');
        return needed;
    });
}

BOOL VLSetThumbnailName(ClipShelf* shelf, int index, const WCHAR* name)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item || !name)
            return FALSE;
        item->thumbnail = name;
        return TRUE;
    });
}

BOOL VLGetVideoInfo(ClipShelf* shelf, int index, QZVideoInfo* info)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item || !info)
            return FALSE;
        *info = item->video;
        return TRUE;
    });
}

BOOL VLSetVideoInfo(ClipShelf* shelf, int index, const QZVideoInfo* info)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item || !info)
            return FALSE;
        // The library file carries width, height, frame rate and total frames of this structure;
        // the other fields are zero after a load.
        item->video = *info;
        return TRUE;
    });
}

BOOL VLGetAudioInfo(ClipShelf* shelf, int index, QZAudioInfo* info)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item || !info)
            return FALSE;
        *info = item->audio;
        return TRUE;
    });
}

BOOL VLSetAudioInfo(ClipShelf* shelf, int index, const QZAudioInfo* info)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item || !info)
            return FALSE;
        // The length is in seconds and is what VLSort compares for key 1. Saving rounds it to
        // milliseconds, so 12.3456 comes back as 12.346.
        item->audio = *info;
        return TRUE;
    });
}

BOOL VLGetVideoChangeTime(ClipShelf* shelf, int index, DWORD* lowWord, DWORD* highWord)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item || !lowWord || !highWord)
            return FALSE;
        *lowWord = item->changeTimeLow;
        *highWord = item->changeTimeHigh;
        return TRUE;
    });
}

BOOL VLSetVideoChangeTime(ClipShelf* shelf, int index, DWORD lowWord, DWORD highWord)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        shelf = Live<ClipShelf>().Find(shelf);
        VideoItem* item = Item(shelf, index);
        if (!item)
            return FALSE;
        // Low word first here, while the library file's ChangeTime text has the high word first.
        item->changeTimeLow = lowWord;
        item->changeTimeHigh = highWord;
        return TRUE;
    });
}

} // extern "C"

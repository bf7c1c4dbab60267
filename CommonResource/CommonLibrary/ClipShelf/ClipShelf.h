// ClipShelf: the program's list of source videos (the clip library). For each
// file it keeps the path, the thumbnail name, the file's change time when it
// was examined and the stream information the decoders reported, and stores
// the list in the clip library file (UTF-16 XML, root "TVideoFileMgr").
// Indexes count from 0.
#pragma once
#include "MediaTypes.h"
#include "WinTypes.h"

#define CLIPSHELF_API __attribute__((visibility("default")))

class ClipShelf;

extern "C" {

CLIPSHELF_API ClipShelf* VLCreateClipShelf();
CLIPSHELF_API void VLDestroyClipShelf(ClipShelf* shelf);

// Replaces the list by the file's items. 1 when the whole file was read; 0
// when it could not be read (the list is then empty) or when some items were
// incomplete (those are left out, every complete item is kept).
CLIPSHELF_API BOOL VLLoadXml(ClipShelf* shelf, const WCHAR* path);
// Writes the file; the file that was there is replaced only once the new one
// is written whole.
CLIPSHELF_API BOOL VLSaveXml(ClipShelf* shelf, const WCHAR* path);

CLIPSHELF_API int VLGetVideoCount(ClipShelf* shelf);
// index -1 appends; an existing index inserts before that item. The new
// item's index, -1 when nothing was added.
CLIPSHELF_API int VLInsertVideoItem(ClipShelf* shelf, const WCHAR* path, int index);
// index -1 removes every item.
CLIPSHELF_API BOOL VLRemoveVideoItem(ClipShelf* shelf, int index);
// Moves count items starting at first so that they stand before the item that
// had the index destination (after it when moving down); a negative
// destination moves them to the end.
CLIPSHELF_API BOOL VLMoveVideoItem(ClipShelf* shelf, int destination, int first, int count);
// key 0: file path, key 1: audio length; stable.
CLIPSHELF_API BOOL VLSort(ClipShelf* shelf, int key, BOOL ascending);

// The text's length plus 1 (-1 for a null buffer or a missing item); the
// buffer's first character is set to 0 first and the text copied only when
// the capacity holds it.
CLIPSHELF_API int VLGetFilePath(ClipShelf* shelf, int index, WCHAR* buffer, int capacity);
CLIPSHELF_API int VLGetThumbnailName(ClipShelf* shelf, int index, WCHAR* buffer, int capacity);
CLIPSHELF_API BOOL VLSetThumbnailName(ClipShelf* shelf, int index, const WCHAR* name);

CLIPSHELF_API BOOL VLGetVideoInfo(ClipShelf* shelf, int index, QZVideoInfo* info);
CLIPSHELF_API BOOL VLSetVideoInfo(ClipShelf* shelf, int index, const QZVideoInfo* info);
CLIPSHELF_API BOOL VLGetAudioInfo(ClipShelf* shelf, int index, QZAudioInfo* info);
CLIPSHELF_API BOOL VLSetAudioInfo(ClipShelf* shelf, int index, const QZAudioInfo* info);
// The file's change time as the low and the high 32 bits of a file time.
CLIPSHELF_API BOOL VLGetVideoChangeTime(ClipShelf* shelf, int index, DWORD* lowWord, DWORD* highWord);
CLIPSHELF_API BOOL VLSetVideoChangeTime(ClipShelf* shelf, int index, DWORD lowWord, DWORD highWord);

} // extern "C"

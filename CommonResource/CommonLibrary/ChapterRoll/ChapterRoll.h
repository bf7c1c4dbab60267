// ChapterRoll: the shared title list of the disc. One list, in disc order,
// each title with a name and a thumbnail, plus 20 slots for the paths of the
// thumbnails the menu pages show. Holders share it by reference
// (TLGetSafeHandle / TLRlease) and are told of every change of titles through
// their registered callbacks.
#pragma once
#include "WinTypes.h"

#define TL_EXPORT extern "C" __attribute__((visibility("default")))

using TLHANDLE = HANDLE;

// Called on the changing thread, after the change: (userData, WM_CHAPTERROLL_CHANGED,
// kind, 0); kind 0 title inserted or removed, 1 thumbnail set, 2 name set.
using TLCallBack = LRESULT (*)(LPARAM userData, UINT code, WPARAM kind, LPARAM reserved);

constexpr UINT WM_CHAPTERROLL_CHANGED = 2527;
constexpr int TL_THUMBNAIL_SLOTS = 20;

enum TLChangeKind : WPARAM { TLTitlesChanged = 0, TLThumbnailChanged = 1, TLNameChanged = 2 };

TL_EXPORT TLHANDLE TLCreate();
TL_EXPORT TLHANDLE TLGetSafeHandle(TLHANDLE list);
TL_EXPORT int TLRlease(TLHANDLE list);
TL_EXPORT int TLSetCallBack(TLHANDLE list, LPARAM userData, TLCallBack callback);
TL_EXPORT int TLGetTitleCount(TLHANDLE list);
TL_EXPORT int TLInsertTitle(TLHANDLE list, int index);
TL_EXPORT int TLRemoveTitle(TLHANDLE list, int index);
TL_EXPORT int TLSetTitleName(TLHANDLE list, int index, const WCHAR* name);
TL_EXPORT int TLGetTitleName(TLHANDLE list, int index, WCHAR* buffer, int capacity);
TL_EXPORT int TLSetTitleThumbnail(TLHANDLE list, int index, const BITMAPINFOHEADER* header, const void* bits);
// The title's packed picture: a BITMAPINFOHEADER of biSize bytes directly
// followed by biSizeImage bytes of pixel rows. Owned by the list: valid until
// that title's thumbnail changes or the title goes.
TL_EXPORT const BITMAPINFOHEADER* TLGetTitleThumbnail(TLHANDLE list, int index);
TL_EXPORT int TLSetTitleThumbnailPath(TLHANDLE list, int slot, const WCHAR* path);
// Copies the slot's path, terminated, into a buffer of at least MAX_PATH characters.
TL_EXPORT int TLGetTitleThumbnailPath(TLHANDLE list, int slot, WCHAR* buffer);
TL_EXPORT int TLSetMenuXml(TLHANDLE list, const WCHAR* menuXml);

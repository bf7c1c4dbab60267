// The DVD structure reader plug-in, over libdvdread: titles, chapters, audio
// and subtitle tracks of a DVD folder, a disc image or a device. Titles,
// chapters and tracks count from 0. Texts are UTF-16, owned by the opened
// DVD and valid until it is closed.
#pragma once
#include "QZ_DecMgr.h"
#include "WinTypes.h"

#define IFOPROBE_API extern "C" __attribute__((visibility("default")))

using IFOHANDLE = void*;

// Null when the path holds no readable DVD.
IFOPROBE_API IFOHANDLE IFOOpen(const WCHAR* path);
IFOPROBE_API void IFOClose(IFOHANDLE dvd);
IFOPROBE_API int IFOGetTitleCount(IFOHANDLE dvd);
IFOPROBE_API int IFOTitleAvailable(IFOHANDLE dvd, int title);
IFOPROBE_API int IFOGetChapterCount(IFOHANDLE dvd, int title);
IFOPROBE_API double IFOGetTitleBeginTime(IFOHANDLE dvd, int title);
IFOPROBE_API double IFOGetTitleLength(IFOHANDLE dvd, int title);
IFOPROBE_API double IFOGetChapterBeginTime(IFOHANDLE dvd, int title, int chapter);
IFOPROBE_API double IFOGetChapterLength(IFOHANDLE dvd, int title, int chapter);
IFOPROBE_API int IFOGetTitleAudioTrackCount(IFOHANDLE dvd, int title);
IFOPROBE_API const WCHAR* IFOGetAudioTrackDesc(IFOHANDLE dvd, int title, int track);
IFOPROBE_API const WCHAR* IFOGetAudioTrackLang(IFOHANDLE dvd, int title, int track);
IFOPROBE_API const WCHAR* IFOGetAudioFormatDesc(IFOHANDLE dvd, int title, int track);
IFOPROBE_API int IFOGetAudioTrackID(IFOHANDLE dvd, int title, int track);
IFOPROBE_API int IFOGetAudioChannel(IFOHANDLE dvd, int title, int track);
IFOPROBE_API int IFOGetTitleSubTitleCount(IFOHANDLE dvd, int title);
IFOPROBE_API const WCHAR* IFOGetSubTitleDesc(IFOHANDLE dvd, int title, int track);
IFOPROBE_API const WCHAR* IFOGetSubLangCode(IFOHANDLE dvd, int title, int track);
IFOPROBE_API int IFOGetSubTitleTrackID(IFOHANDLE dvd, int title, int track);
// The whole DVD as the decoders describe a file: one title entry per title,
// identifier = title number (from 1). Owned by the opened DVD.
IFOPROBE_API MediaFileInfo* IFOGetFileInfo(IFOHANDLE dvd);

// The conversion engine's binding: an encoder over a video source and an
// audio source writing one MPEG file, reporting through a callback.
#pragma once
#include "LibraryBinding.h"
#include "QZ_Converter.h"

#include <cstdint>
#include <string>

class TConverterLib : public TLibraryBinding {
public:
    TConverterLib() : TLibraryBinding("libQZ_Converter.so") {}
    decltype(&::QECreate) QECreate = nullptr;
    decltype(&::QEDestroy) QEDestroy = nullptr;
    decltype(&::QESetOutputFile) QESetOutputFile = nullptr;
    decltype(&::QESetEncodeParam) QESetEncodeParam = nullptr;
    decltype(&::QEGetEncodeParam) QEGetEncodeParam = nullptr;
    decltype(&::QEStart) QEStart = nullptr;
    decltype(&::QEPause) QEPause = nullptr;
    decltype(&::QEResume) QEResume = nullptr;
    decltype(&::QEStop) QEStop = nullptr;
    decltype(&::QEAbort) QEAbort = nullptr;
    decltype(&::QEEnablePreview) QEEnablePreview = nullptr;
    decltype(&::QEGetDiskFreeSpace) QEGetDiskFreeSpace = nullptr;
    decltype(&::QEGetLastError) QEGetLastError = nullptr;
    decltype(&::QESetThreadCount) QESetThreadCount = nullptr;

protected:
    void BindEntries() override;
    void ClearEntries() override;
};

TConverterLib& ConverterLib();

// Loads the library once (a load failure raises the library-load error).
bool LoadConverterLibrary(TConverterLib& lib = ConverterLib(), const std::string& fileName = {});

// Wrappers; each answers its fallback value when the entry is not bound.
void* QECreate(TConverterLib& lib, VideoDecoder* video, AudioDecoder* audio); // null
void QEDestroy(TConverterLib& lib, void* encoder);
bool QESetOutputFile(TConverterLib& lib, void* encoder, const std::u16string& fileName); // false
bool QESetEncodeParam(TConverterLib& lib, void* encoder, const EncodeParam& param); // false
// The threads of the encode's video encoder (0: its share of the cores).
bool QESetThreadCount(TConverterLib& lib, void* encoder, int threads); // false
// Starts encoding the whole sources: 0 when started, -1 when not bound.
int QEStart(TConverterLib& lib, void* encoder, ConvertCallback callback, void* user);
int QEPause(TConverterLib& lib, void* encoder);  // 0
int QEResume(TConverterLib& lib, void* encoder); // 0
// The encoder then reports its end with the stopped status; answers 0.
int QEAbort(TConverterLib& lib, void* encoder);
bool QEEnablePreview(TConverterLib& lib, void* encoder, bool enable); // false
// Free bytes on the file system of a path; 0 when not known.
int64_t QEGetDiskFreeSpace(TConverterLib& lib, const std::u16string& path);
// The system's refusal behind a failed encode (ERROR_DISK_FULL ...); 0 none.
DWORD QEGetLastError(TConverterLib& lib, void* encoder);

/*
 * Connects the program to the conversion engine through function pointers that are filled by name
 * and may be null. BindEntries and ClearEntries set and reset those pointers on one shared binding
 * object. The free functions below test the pointer they need before calling it, so a call without
 * the entry gives a fixed answer instead of a crash.
 */
#include "ConverterLib.h"

#include "BoundCall.h"

void TConverterLib::BindEntries()
{
    Bind(QECreate, "QECreate");
    Bind(QEDestroy, "QEDestroy");
    Bind(QESetOutputFile, "QESetOutputFile");
    Bind(QESetEncodeParam, "QESetEncodeParam");
    Bind(QEGetEncodeParam, "QEGetEncodeParam");
    Bind(QEStart, "QEStart");
    Bind(QEPause, "QEPause");
    Bind(QEResume, "QEResume");
    Bind(QEStop, "QEStop");
    Bind(QEAbort, "QEAbort");
    Bind(QEEnablePreview, "QEEnablePreview");
    Bind(QEGetDiskFreeSpace, "QEGetDiskFreeSpace");
    Bind(QEGetLastError, "QEGetLastError");
    Bind(QESetThreadCount, "QESetThreadCount");
}

// Null is what the wrappers take as not bound, so an entry added to BindEntries needs its reset
// here too.
void TConverterLib::ClearEntries()
{
    QECreate = nullptr;
    QEDestroy = nullptr;
    QESetOutputFile = nullptr;
    QESetEncodeParam = nullptr;
    QEGetEncodeParam = nullptr;
    QEStart = nullptr;
    QEPause = nullptr;
    QEResume = nullptr;
    QEStop = nullptr;
    QEAbort = nullptr;
    QEEnablePreview = nullptr;
    QEGetDiskFreeSpace = nullptr;
    QEGetLastError = nullptr;
    QESetThreadCount = nullptr;
}

TConverterLib& ConverterLib()
{
    static TConverterLib lib;
    return lib;
}

bool LoadConverterLibrary(TConverterLib& lib, const std::string& fileName)
{
    return lib.Load(fileName);
}

// The cast gives BoundCall a void* result type; a bare nullptr would make its result
// std::nullptr_t, which cannot hold the encoder.
void* QECreate(TConverterLib& lib, VideoDecoder* video, AudioDecoder* audio)
{
    return BoundCall(lib.QECreate, static_cast<void*>(nullptr), video, audio);
}

void QEDestroy(TConverterLib& lib, void* encoder)
{
    if (auto f = lib.QEDestroy)
        f(encoder);
}

bool QESetOutputFile(TConverterLib& lib, void* encoder, const std::u16string& fileName)
{
    return BoundCall(lib.QESetOutputFile, 0, encoder, fileName.c_str()) != 0;
}

bool QESetEncodeParam(TConverterLib& lib, void* encoder, const EncodeParam& param)
{
    return BoundCall(lib.QESetEncodeParam, 0, encoder, &param) != 0;
}

// The fallback is -1 because 0 already means started.
int QEStart(TConverterLib& lib, void* encoder, ConvertCallback callback, void* user)
{
    return BoundCall(lib.QEStart, -1, encoder, 0.0, 0.0, HWND(nullptr), callback, user);
}

int QEPause(TConverterLib& lib, void* encoder)
{
    return BoundCall(lib.QEPause, 0, encoder);
}

int QEResume(TConverterLib& lib, void* encoder)
{
    return BoundCall(lib.QEResume, 0, encoder);
}

// Answers 0 whether or not the entry was there, so the result does not tell if an abort was asked
// for.
int QEAbort(TConverterLib& lib, void* encoder)
{
    if (auto f = lib.QEAbort)
        f(encoder, 0, 0);
    return 0;
}

bool QEEnablePreview(TConverterLib& lib, void* encoder, bool enable)
{
    return BoundCall(lib.QEEnablePreview, 0, encoder, enable ? 1 : 0) != 0;
}

// BoundCall takes its result type from the fallback. A plain 0 would make that int, and a count
// above 2,147,483,647 bytes would not fit.
int64_t QEGetDiskFreeSpace(TConverterLib& lib, const std::u16string& path)
{
    return BoundCall(lib.QEGetDiskFreeSpace, int64_t(0), path.c_str());
}

DWORD QEGetLastError(TConverterLib& lib, void* encoder)
{
    return BoundCall(lib.QEGetLastError, DWORD(0), encoder);
}

bool QESetThreadCount(TConverterLib& lib, void* encoder, int threads)
{
    return BoundCall(lib.QESetThreadCount, 0, encoder, threads) != 0;
}

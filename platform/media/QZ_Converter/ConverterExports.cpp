// The engine's exported calls over Encoder objects. Handles are checked
// against the encoders made here; no exception leaves them.
#include "QZ_Converter.h"

#include "Encoder.h"
#include "ExportGuard.h"
#include "WinFile.h"
#include "WinText.h"

#include <filesystem>
#include <sys/statvfs.h>

using qzconv::Encoder;

namespace {
// Looks the handle up among the live encoders; the calls below take a null result as an unknown
// handle and return their failure value.
Encoder* AsEncoder(void* handle) { return Live<Encoder>().Find(handle); }
} // namespace

// One source may be null, for sound or pictures alone, but not both. The encode reads them on its
// own thread, so they must stay alive until it is over.
QZCONV_API void* QECreate(VideoDecoder* video, AudioDecoder* audio)
{
    return ExportGuard<void*>(nullptr, [&]() -> void* {
        if (!video && !audio)
            return nullptr;
        return Live<Encoder>().Add(new Encoder(video, audio));
    });
}

QZCONV_API void QEDestroy(void* encoder)
{
    ExportGuard([&] {
        // Taking the handle off the list first means a second destroy, or another call with the
        // same handle, no longer finds it.
        if (!Live<Encoder>().Remove(encoder))
            return;
        Encoder* e = static_cast<Encoder*>(encoder);
        // The destructor joins the worker, and a thread cannot join itself, so a destroy from
        // within the callback has to be put off.
        if (e->OnWorkerThread()) {
            e->DeleteWhenEnded();  // called from the callback: the worker frees it on its way out
            return;
        }
        // On other threads this blocks: the destructor asks for an abort and waits for the worker,
        // including its last callback.
        delete e;
    });
}

QZCONV_API int QESetOutputFile(void* encoder, const WCHAR* fileName)
{
    return ExportGuard<int>(0, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        if (!e || !fileName || !*fileName)
            return 0;
        return e->SetOutputFile(win::ToUtf8(win::View(fileName))) ? 1 : 0;
    });
}

QZCONV_API int QESetEncodeParam(void* encoder, const EncodeParam* param)
{
    return ExportGuard<int>(0, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        return e && param && e->SetParam(*param) ? 1 : 0;
    });
}

// Zero is accepted and leaves the number to the encoder, which then takes a share of the cores;
// negative numbers are refused.
QZCONV_API int QESetThreadCount(void* encoder, int threads)
{
    return ExportGuard<int>(0, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        return e && e->SetThreads(threads) ? 1 : 0;
    });
}

QZCONV_API int QEGetEncodeParam(void* encoder, EncodeParam* param)
{
    return ExportGuard<int>(0, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        if (!e || !param)
            return 0;
        *param = e->Param();
        return 1;
    });
}

QZCONV_API int QEStart(void* encoder, double start, double end, HWND window,
                       ConvertCallback callback, void* user)
{
    // The guard's fallback is the same code as for an unknown handle, so the two cannot be told
    // apart by the result.
    return ExportGuard<int>(kStartBadHandle, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        return e ? e->Start(start, end, window, callback, user) : kStartBadHandle;
    });
}

QZCONV_API int QEPause(void* encoder)
{
    return ExportGuard<int>(0, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        return e && e->Pause() ? 1 : 0;
    });
}

QZCONV_API int QEResume(void* encoder)
{
    return ExportGuard<int>(0, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        return e && e->Resume() ? 1 : 0;
    });
}

QZCONV_API int QEStop(void* encoder)
{
    return ExportGuard<int>(0, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        return e && e->Stop() ? 1 : 0;
    });
}

// The two numbers are ignored, and the result is 0 whether or not an encode was running.
QZCONV_API int QEAbort(void* encoder, int, int)
{
    return ExportGuard<int>(0, [&]() -> int {
        if (Encoder* e = AsEncoder(encoder))
            e->Abort();
        return 0;
    });
}

QZCONV_API int QEEnablePreview(void* encoder, int enable)
{
    return ExportGuard<int>(0, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        if (!e)
            return 0;
        e->EnablePreview(enable != 0);
        return 1;
    });
}

QZCONV_API int QEWaitForEnd(void* encoder, int timeoutMs)
{
    // The result -1 stands for an unknown handle as well as for an encoder that was never started.
    return ExportGuard<int>(-1, [&]() -> int {
        Encoder* e = AsEncoder(encoder);
        return e ? e->WaitForEnd(timeoutMs) : -1;
    });
}

QZCONV_API DWORD QEGetLastError(void* encoder)
{
    return ExportGuard<DWORD>(0, [&]() -> DWORD {
        Encoder* e = AsEncoder(encoder);
        const int error = e ? e->LastSystemError() : 0;
        // Turns the stored errno value into a Windows error code; 0 means no error or an unknown
        // handle.
        return error ? win::ErrorFromErrno(error) : 0;
    });
}

QZCONV_API int64_t QEGetDiskFreeSpace(const WCHAR* path)
{
    return ExportGuard<int64_t>(0, [&]() -> int64_t {
        if (!path || !*path)
            return 0;
        std::filesystem::path p(win::ToUtf8(win::View(path)));
        std::error_code ec;
        // A folder still to be made: ask about the nearest one that exists.
        while (!p.empty() && !std::filesystem::exists(p, ec)) {
            // The root is its own parent, so without this check the loop could run forever. With
            // just /media present, /media/new/disc ends at /media; a relative path with no
            // existing part ends empty and gives 0.
            if (p == p.parent_path())
                break;
            p = p.parent_path();
        }
        struct statvfs fs {};
        if (p.empty() || statvfs(p.c_str(), &fs) != 0)
            return 0;
        // Counts the blocks open to ordinary users, not those reserved for root. Both factors are
        // widened first so the product is formed in 64 bits.
        return int64_t(fs.f_bavail) * int64_t(fs.f_frsize);
    });
}

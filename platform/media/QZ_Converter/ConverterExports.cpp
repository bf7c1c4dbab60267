// The engine's exported calls over Encoder objects.
#include "Encoder.h"
#include "QZ_Converter.h"
#include "WinText.h"

#include <filesystem>
#include <new>
#include <sys/statvfs.h>

using qzconv::Encoder;

namespace {
Encoder* AsEncoder(void* handle) { return static_cast<Encoder*>(handle); }
} // namespace

QZCONV_API void* QECreate(VideoDecoder* video, AudioDecoder* audio)
{
    if (!video && !audio)
        return nullptr;
    return new (std::nothrow) Encoder(video, audio);
}

QZCONV_API void QEDestroy(void* encoder)
{
    Encoder* e = AsEncoder(encoder);
    if (!e)
        return;
    if (e->OnWorkerThread()) {
        e->DeleteWhenEnded();  // called from the callback: the worker frees it on its way out
        return;
    }
    delete e;
}

QZCONV_API int QESetOutputFile(void* encoder, const WCHAR* fileName)
{
    Encoder* e = AsEncoder(encoder);
    if (!e || !fileName || !*fileName)
        return 0;
    return e->SetOutputFile(win::ToUtf8(win::View(fileName))) ? 1 : 0;
}

QZCONV_API int QESetEncodeParam(void* encoder, const EncodeParam* param)
{
    Encoder* e = AsEncoder(encoder);
    return e && param && e->SetParam(*param) ? 1 : 0;
}

QZCONV_API int QEGetEncodeParam(void* encoder, EncodeParam* param)
{
    Encoder* e = AsEncoder(encoder);
    if (!e || !param)
        return 0;
    *param = e->Param();
    return 1;
}

QZCONV_API int QEStart(void* encoder, double start, double end, HWND window,
                       ConvertCallback callback, void* user)
{
    Encoder* e = AsEncoder(encoder);
    return e ? e->Start(start, end, window, callback, user) : kStartBadHandle;
}

QZCONV_API int QEPause(void* encoder)
{
    Encoder* e = AsEncoder(encoder);
    return e && e->Pause() ? 1 : 0;
}

QZCONV_API int QEResume(void* encoder)
{
    Encoder* e = AsEncoder(encoder);
    return e && e->Resume() ? 1 : 0;
}

QZCONV_API int QEStop(void* encoder)
{
    Encoder* e = AsEncoder(encoder);
    return e && e->Stop() ? 1 : 0;
}

QZCONV_API int QEAbort(void* encoder, int, int)
{
    if (Encoder* e = AsEncoder(encoder))
        e->Abort();
    return 0;
}

QZCONV_API int QEEnablePreview(void* encoder, int enable)
{
    Encoder* e = AsEncoder(encoder);
    if (!e)
        return 0;
    e->EnablePreview(enable != 0);
    return 1;
}

QZCONV_API int QEWaitForEnd(void* encoder, int timeoutMs)
{
    Encoder* e = AsEncoder(encoder);
    return e ? e->WaitForEnd(timeoutMs) : -1;
}

QZCONV_API int64_t QEGetDiskFreeSpace(const WCHAR* path)
{
    if (!path || !*path)
        return 0;
    std::filesystem::path p(win::ToUtf8(win::View(path)));
    std::error_code ec;
    // A folder still to be made: ask about the nearest one that exists.
    while (!p.empty() && !std::filesystem::exists(p, ec)) {
        if (p == p.parent_path())
            break;
        p = p.parent_path();
    }
    struct statvfs fs {};
    if (p.empty() || statvfs(p.c_str(), &fs) != 0)
        return 0;
    return int64_t(fs.f_bavail) * int64_t(fs.f_frsize);
}

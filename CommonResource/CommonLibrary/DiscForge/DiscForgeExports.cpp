// The flat exports over the DiscForge object. Handles are checked against the
// objects this library made, so a stale or foreign handle is ignored; no
// exception leaves them.
#include "DiscForge.h"

#include "DiscForgeObject.h"
#include "ExportGuard.h"
#include "WinText.h"

using forge::DiscForge;

namespace {

// Runs a setter on a live forge: 1, or 0 for a refused handle.
template <class Body>
int Set(MKHANDLE handle, Body body, const char* where = __builtin_FUNCTION())
{
    // The 1 says that the handle was live, not that the value was taken: MKSetTempPath with a null
    // path also answers 1 while the earlier path stays in force.
    return WithLive<DiscForge>(handle, 0, [&](DiscForge& forge) {
        body(forge);
        return 1;
    }, where);
}

} // namespace

MKHANDLE MKCreateDiscForge()
{
    // The new object is registered at once, because the other exports reach only handles found in
    // that registry; an exception on the way answers null.
    return ExportGuard<MKHANDLE>(nullptr, [] { return Live<DiscForge>().Add(new DiscForge); });
}

int MKDestroyDiscForge(MKHANDLE handle)
{
    return ExportGuard(0, [&] {
        // The handle leaves the registry before the delete, so a second destroy of the same handle
        // ends here with 0.
        if (!Live<DiscForge>().Remove(handle))
            return 0;
        // The destructor waits without a time limit for a running build and does not abort it;
        // calling MKAbort first shortens the wait.
        delete static_cast<DiscForge*>(handle);
        return 1;
    });
}

int MKRegisterMsgHwnd(MKHANDLE handle, HWND window) { return Set(handle, [&](DiscForge& f) { f.SetWindow(window); }); }
int MKSetMenuData(MKHANDLE handle, HMENUDATA store) { return Set(handle, [&](DiscForge& f) { f.SetMenuData(store); }); }
int MKSetTitleList(MKHANDLE handle, TLHANDLE list) { return Set(handle, [&](DiscForge& f) { f.SetTitleList(list); }); }
int MKSetTempPath(MKHANDLE handle, const WCHAR* path) { return Set(handle, [&](DiscForge& f) { f.SetTempPath(path); }); }
int MKSetDVDFolder(MKHANDLE handle, const WCHAR* path) { return Set(handle, [&](DiscForge& f) { f.SetDvdFolder(path); }); }
int MKSetTVNorm(MKHANDLE handle, DWORD norm) { return Set(handle, [&](DiscForge& f) { f.SetTvNorm(norm); }); }
int MKSetAspect(MKHANDLE handle, DWORD aspect) { return Set(handle, [&](DiscForge& f) { f.SetAspect(aspect); }); }
int MKSetResolution(MKHANDLE handle, int width, int height)
{
    return Set(handle, [&](DiscForge& f) { f.SetResolution(width, height); });
}
int MKSetDVDType(MKHANDLE handle, DWORD kind) { return Set(handle, [&](DiscForge& f) { f.SetDvdType(kind); }); }

int MKMakeDVDStart(MKHANDLE handle)
{
    return WithLive<DiscForge>(handle, 0, [&](DiscForge& f) { return f.MakeDvdStart(); });
}

int MKWait(MKHANDLE handle, DWORD timeoutMs)
{
    // -1 marks a refused handle, apart from the 0 and 258 of a real wait.
    return WithLive<DiscForge>(handle, -1, [&](DiscForge& f) { return int(f.Wait(timeoutMs)); });
}

int MKGetResult(MKHANDLE handle)
{
    // A refused handle and a build that has not ended both answer -1, the value of MK_NOT_DONE.
    return WithLive<DiscForge>(handle, -1, [&](DiscForge& f) { return f.Result(); });
}

int MKGetErrorText(MKHANDLE handle, WCHAR* buffer, int capacity)
{
    // ErrorText returns a copy made under the lock, so the build thread may change the text while
    // this one is copied out.
    return WithLive<DiscForge>(handle, 0, [&](DiscForge& f) { return win::CopyOut(f.ErrorText(), buffer, capacity); });
}

int MKGetOutputFolder(MKHANDLE handle, WCHAR* buffer, int capacity)
{
    return WithLive<DiscForge>(handle, 0, [&](DiscForge& f) { return win::CopyOut(f.OutputFolder(), buffer, capacity); });
}

int MKGetStep(MKHANDLE handle)
{
    // 0 equals MK_STEP_NONE, so a refused handle reads like a forge that has not built yet.
    return WithLive<DiscForge>(handle, 0, [&](DiscForge& f) { return f.Step(); });
}

int MKAbort(MKHANDLE handle)
{
    return WithLive<DiscForge>(handle, 0, [&](DiscForge& f) { return f.Abort(); });
}

int MKPause(MKHANDLE handle)
{
    return WithLive<DiscForge>(handle, -1, [&](DiscForge& f) { return f.Pause(); });
}

int MKResume(MKHANDLE handle)
{
    return WithLive<DiscForge>(handle, -1, [&](DiscForge& f) { return f.Resume(); });
}

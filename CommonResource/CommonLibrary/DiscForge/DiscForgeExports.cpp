// The flat exports over the DiscForge object. Handles are checked against the
// objects this library made, so a stale or foreign handle is ignored.
#include "DiscForge.h"

#include "DiscForgeObject.h"
#include "WinText.h"

#include <mutex>
#include <new>
#include <unordered_set>

namespace {

std::mutex g_lock;
std::unordered_set<forge::DiscForge*> g_live;

forge::DiscForge* Find(MKHANDLE handle)
{
    std::lock_guard lock(g_lock);
    auto* forge = static_cast<forge::DiscForge*>(handle);
    return g_live.count(forge) ? forge : nullptr;
}

} // namespace

MKHANDLE MKCreateDiscForge()
{
    auto* forge = new (std::nothrow) forge::DiscForge;
    if (forge) {
        std::lock_guard lock(g_lock);
        g_live.insert(forge);
    }
    return forge;
}

int MKDestroyDiscForge(MKHANDLE handle)
{
    forge::DiscForge* forge = Find(handle);
    if (!forge)
        return 0;
    {
        std::lock_guard lock(g_lock);
        g_live.erase(forge);
    }
    delete forge;
    return 1;
}

#define WITH_FORGE(call)                      \
    forge::DiscForge* forge = Find(handle);   \
    if (!forge)                               \
        return 0;                             \
    forge->call;                              \
    return 1

int MKRegisterMsgHwnd(MKHANDLE handle, HWND window) { WITH_FORGE(SetWindow(window)); }
int MKSetMenuData(MKHANDLE handle, HMENUDATA store) { WITH_FORGE(SetMenuData(store)); }
int MKSetTitleList(MKHANDLE handle, TLHANDLE list) { WITH_FORGE(SetTitleList(list)); }
int MKSetTempPath(MKHANDLE handle, const WCHAR* path) { WITH_FORGE(SetTempPath(path)); }
int MKSetDVDFolder(MKHANDLE handle, const WCHAR* path) { WITH_FORGE(SetDvdFolder(path)); }
int MKSetTVNorm(MKHANDLE handle, DWORD norm) { WITH_FORGE(SetTvNorm(norm)); }
int MKSetAspect(MKHANDLE handle, DWORD aspect) { WITH_FORGE(SetAspect(aspect)); }
int MKSetResolution(MKHANDLE handle, int width, int height) { WITH_FORGE(SetResolution(width, height)); }
int MKSetDVDType(MKHANDLE handle, DWORD kind) { WITH_FORGE(SetDvdType(kind)); }

int MKMakeDVDStart(MKHANDLE handle)
{
    forge::DiscForge* forge = Find(handle);
    return forge ? forge->MakeDvdStart() : 0;
}

int MKWait(MKHANDLE handle, DWORD timeoutMs)
{
    forge::DiscForge* forge = Find(handle);
    return forge ? int(forge->Wait(timeoutMs)) : -1;
}

int MKGetResult(MKHANDLE handle)
{
    forge::DiscForge* forge = Find(handle);
    return forge ? forge->Result() : -1;
}

int MKGetOutputFolder(MKHANDLE handle, WCHAR* buffer, int capacity)
{
    forge::DiscForge* forge = Find(handle);
    return forge ? win::CopyOut(forge->OutputFolder(), buffer, capacity) : 0;
}

int MKAbort(MKHANDLE handle)
{
    forge::DiscForge* forge = Find(handle);
    return forge ? forge->Abort() : 0;
}

int MKPause(MKHANDLE handle)
{
    forge::DiscForge* forge = Find(handle);
    return forge ? forge->Pause() : -1;
}

int MKResume(MKHANDLE handle)
{
    forge::DiscForge* forge = Find(handle);
    return forge ? forge->Resume() : -1;
}

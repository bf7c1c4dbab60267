// JobPilot's exports over JobController objects. Handles are checked against
// the controllers this library made, so a stale or foreign one is ignored.
#include "JobController.h"
#include "JobPilot.h"
#include "WinText.h"

#include <mutex>
#include <new>
#include <unordered_set>

namespace {

std::mutex g_mutex;
std::unordered_set<JobController*> g_live;

JobController* Ctrl(OCHANDLE handle)
{
    std::lock_guard lock(g_mutex);
    auto* c = static_cast<JobController*>(handle);
    return g_live.count(c) ? c : nullptr;
}

// A copy of the path without one trailing "/" (absent for null); the
// length before that.
int CopyPath(const WCHAR* path, std::optional<std::u16string>& out)
{
    if (!path) {
        out.reset();
        return 0;
    }
    std::u16string copy(win::View(path));
    const int length = int(copy.size());
    if (!copy.empty() && copy.back() == u'/')
        copy.pop_back();
    out = std::move(copy);
    return length;
}

} // namespace

OC_EXPORT OCHANDLE OCCreateCtrl()
{
    auto* c = new (std::nothrow) JobController;
    if (!c)
        return nullptr;
    if (!c->MakeWindow()) {
        delete c;
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    g_live.insert(c);
    return c;
}

OC_EXPORT int OCDestroyCtrl(OCHANDLE ctrl)
{
    JobController* c = Ctrl(ctrl);
    if (!c)
        return 0;
    {
        std::lock_guard lock(g_mutex);
        g_live.erase(c);
    }
    delete c;
    return 1;
}

OC_EXPORT int OCAbort(OCHANDLE ctrl, int, int)
{
    JobController* c = Ctrl(ctrl);
    return c ? c->Abort() : -1;
}

OC_EXPORT int OCPause(OCHANDLE ctrl)
{
    JobController* c = Ctrl(ctrl);
    return c ? c->Pause() : -1;
}

OC_EXPORT int OCResume(OCHANDLE ctrl)
{
    JobController* c = Ctrl(ctrl);
    return c ? c->Resume() : -1;
}

OC_EXPORT int OCRegisterMsgHwnd(OCHANDLE ctrl, HWND window)
{
    JobController* c = Ctrl(ctrl);
    if (!c)
        return 0;
    c->RegisterWindow(window);
    return 1;
}

OC_EXPORT int OCSetMenuData(OCHANDLE ctrl, HMENUDATA store)
{
    JobController* c = Ctrl(ctrl);
    if (!c)
        return 0;
    c->SetMenuData(store);
    return 1;
}

OC_EXPORT int OCSetTitleList(OCHANDLE ctrl, TLHANDLE list)
{
    JobController* c = Ctrl(ctrl);
    if (!c)
        return 0;
    c->SetTitleList(list);
    return 1;
}

OC_EXPORT int OCSetTempPath(OCHANDLE ctrl, const WCHAR* path)
{
    JobController* c = Ctrl(ctrl);
    if (!c || !path)
        return 0;
    std::optional<std::u16string> copy;
    const int length = CopyPath(path, copy);
    c->SetTempPath(std::move(copy));
    return length;
}

OC_EXPORT int OCSetDvdFolder(OCHANDLE ctrl, const WCHAR* path)
{
    JobController* c = Ctrl(ctrl);
    if (!c || !path)
        return 0;
    std::optional<std::u16string> copy;
    const int length = CopyPath(path, copy);
    c->SetDvdFolder(std::move(copy));
    return length;
}

OC_EXPORT int OCSetEncParam(OCHANDLE ctrl, const EncodeParam* param)
{
    JobController* c = Ctrl(ctrl);
    if (!c || !param)
        return 0;
    c->SetEncodeParam(*param);
    return 1;
}

OC_EXPORT int OCSetDVDType(OCHANDLE ctrl, DWORD kind)
{
    JobController* c = Ctrl(ctrl);
    if (!c)
        return 0;
    c->SetDvdType(kind);
    return 1;
}

OC_EXPORT int OCStartProcess(OCHANDLE ctrl)
{
    JobController* c = Ctrl(ctrl);
    return c ? c->Start() : 0;
}

OC_EXPORT int OCWait(OCHANDLE ctrl, DWORD timeoutMs)
{
    JobController* c = Ctrl(ctrl);
    return c ? int(c->Wait(timeoutMs)) : -1;
}

// JobPilot's exports over JobController objects. Handles are checked against
// the controllers this library made, so a stale or foreign one is ignored; no
// exception leaves them.
#include "ExportGuard.h"
#include "JobController.h"
#include "JobPilot.h"
#include "WinText.h"

#include <memory>

namespace {

// A copy of the path without one trailing "/" (absent for null); the
// length before that.
int CopyPath(const WCHAR* path, std::optional<std::u16string>& out)
{
    if (!path) {
        out.reset();
        return 0;
    }
    std::u16string copy(win::View(path));
    // The length is taken before the trim, so a caller gets the size of what it passed:
    // "/tmp/work/" gives 10 while the copy holds the nine characters "/tmp/work".
    const int length = int(copy.size());
    // An empty string has no last character, so that is tested first. At most one slash goes:
    // "/tmp/dvd//" keeps "/tmp/dvd/", and "/" becomes an empty path with length 1.
    if (!copy.empty() && copy.back() == u'/')
        copy.pop_back();
    out = std::move(copy);
    return length;
}

} // namespace

OC_EXPORT OCHANDLE OCCreateCtrl()
{
    return ExportGuard<OCHANDLE>(nullptr, []() -> OCHANDLE {
        // The unique_ptr owns the controller until its window exists, so a failed MakeWindow
        // destroys it and the caller gets null. After release() the handle stands for it, and
        // OCDestroyCtrl is what deletes it.
        auto c = std::make_unique<JobController>();
        if (!c->MakeWindow())
            return nullptr;
        return Live<JobController>().Add(c.release());
    });
}

OC_EXPORT int OCDestroyCtrl(OCHANDLE ctrl)
{
    return ExportGuard(0, [&] {
        // The handle leaves the live table before the delete: from then on the other exports
        // reject it, and a second destroy finds nothing and returns 0 instead of deleting twice.
        if (!Live<JobController>().Remove(ctrl))
            return 0;
        delete static_cast<JobController*>(ctrl);
        return 1;
    });
}

OC_EXPORT int OCAbort(OCHANDLE ctrl, int, int)
{
    // The two trailing ints are ignored. A handle that is not live gives -1, which stays apart
    // from the 0 of a controller that has nothing to abort.
    return WithLive<JobController>(ctrl, -1, [&](JobController& c) { return c.Abort(); });
}

OC_EXPORT int OCPause(OCHANDLE ctrl)
{
    return WithLive<JobController>(ctrl, -1, [&](JobController& c) { return c.Pause(); });
}

OC_EXPORT int OCResume(OCHANDLE ctrl)
{
    return WithLive<JobController>(ctrl, -1, [&](JobController& c) { return c.Resume(); });
}

OC_EXPORT int OCRegisterMsgHwnd(OCHANDLE ctrl, HWND window)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) {
        c.RegisterWindow(window);
        return 1;
    });
}

OC_EXPORT int OCSetMenuData(OCHANDLE ctrl, HMENUDATA store)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) {
        c.SetMenuData(store);
        return 1;
    });
}

OC_EXPORT int OCSetTitleList(OCHANDLE ctrl, TLHANDLE list)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) {
        c.SetTitleList(list);
        return 1;
    });
}

OC_EXPORT int OCSetTempPath(OCHANDLE ctrl, const WCHAR* path)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) {
        // Null returns 0 and leaves the stored path as it was. An empty string returns 0 as well,
        // but it does reach SetTempPath, as an empty path.
        if (!path)
            return 0;
        std::optional<std::u16string> copy;
        const int length = CopyPath(path, copy);
        c.SetTempPath(std::move(copy));
        return length;
    });
}

OC_EXPORT int OCSetDvdFolder(OCHANDLE ctrl, const WCHAR* path)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) {
        if (!path)
            return 0;
        std::optional<std::u16string> copy;
        const int length = CopyPath(path, copy);
        c.SetDvdFolder(std::move(copy));
        return length;
    });
}

OC_EXPORT int OCSetEncParam(OCHANDLE ctrl, const EncodeParam* param)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) {
        // Null returns 0 before the dereference and leaves the controller's settings untouched.
        if (!param)
            return 0;
        c.SetEncodeParam(*param);
        return 1;
    });
}

OC_EXPORT int OCSetDVDType(OCHANDLE ctrl, DWORD kind)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) {
        c.SetDvdType(kind);
        return 1;
    });
}

OC_EXPORT int OCHoldBuild(OCHANDLE ctrl, int hold)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) {
        // A nonzero value holds the build and 0 releases it, also while the job is already
        // running.
        c.HoldBuild(hold != 0);
        return 1;
    });
}

OC_EXPORT int OCStartProcess(OCHANDLE ctrl)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) { return c.Start(); });
}

OC_EXPORT int OCGetOutputFolder(OCHANDLE ctrl, WCHAR* buffer, int capacity)
{
    return WithLive<JobController>(ctrl, 0,
                                   [&](JobController& c) { return win::CopyOut(c.OutputFolder(), buffer, capacity); });
}

OC_EXPORT int OCGetFailedStep(OCHANDLE ctrl)
{
    return WithLive<JobController>(ctrl, 0, [&](JobController& c) { return c.FailedStep(); });
}

OC_EXPORT int OCGetErrorText(OCHANDLE ctrl, WCHAR* buffer, int capacity)
{
    return WithLive<JobController>(ctrl, 0,
                                   [&](JobController& c) { return win::CopyOut(c.ErrorText(), buffer, capacity); });
}

OC_EXPORT int OCWait(OCHANDLE ctrl, DWORD timeoutMs)
{
    // A dead handle gives -1, so it cannot be taken for the 0 of a controller with no job running.
    return WithLive<JobController>(ctrl, -1, [&](JobController& c) { return int(c.Wait(timeoutMs)); });
}

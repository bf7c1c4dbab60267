// The exports of PageGlass; each does nothing for a null handle, and no
// exception leaves them.
#include "ExportGuard.h"
#include "PageGlass.h"

#include "QZPageGlassWnd.h"

namespace {

QZPageGlassWnd* Preview(MPHandle handle) { return static_cast<QZPageGlassWnd*>(handle); }

} // namespace

MP_API MPHandle MPCreate(HWND parent, int left, int top, int right, int bottom)
{
    return ExportGuard<MPHandle>(nullptr, [&] {
        auto* preview = new QZPageGlassWnd();
        preview->Create(parent, left, top, right, bottom);
        return static_cast<MPHandle>(preview);
    });
}

MP_API int MPDestroy(MPHandle handle)
{
    return ExportGuard(0, [&] {
        delete Preview(handle);
        return 0;
    });
}

MP_API HWND MPGetPreviwerHwnd(MPHandle handle)
{
    return handle ? Preview(handle)->Hwnd() : nullptr;
}

MP_API int MPRegisterMsgHwnd(MPHandle handle, HWND window)
{
    if (handle)
        Preview(handle)->SetWindow(window);
    return 0;
}

MP_API int MPSetCurrentPage(MPHandle handle, int page)
{
    return ExportGuard(0, [&] { return handle ? Preview(handle)->ShowPage(page) : 0; });
}

MP_API int MPSetMenuData(MPHandle handle, void* menuData)
{
    return ExportGuard(0, [&] {
        if (handle)
            Preview(handle)->SetMenuData(static_cast<HMENUDATA>(menuData));
        return 0;
    });
}

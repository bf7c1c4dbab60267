// The exports of PageGlass. Each checks its handle against the live previews
// first; no exception leaves them.
#include "PageGlass.h"

#include "ExportGuard.h"
#include "QZPageGlassWnd.h"

#include <memory>

MP_API MPHandle MPCreate(HWND parent, int left, int top, int right, int bottom)
{
    return ExportGuard<MPHandle>(nullptr, [&] {
        auto preview = std::make_unique<QZPageGlassWnd>();
        preview->Create(parent, left, top, right, bottom);
        return static_cast<MPHandle>(Live<QZPageGlassWnd>().Add(preview.release()));
    });
}

MP_API int MPDestroy(MPHandle handle)
{
    return ExportGuard(0, [&] {
        if (Live<QZPageGlassWnd>().Remove(handle))
            delete static_cast<QZPageGlassWnd*>(handle);
        return 0;
    });
}

MP_API HWND MPGetPreviwerHwnd(MPHandle handle)
{
    return WithLive<QZPageGlassWnd>(handle, HWND(nullptr), [&](QZPageGlassWnd& preview) { return preview.Hwnd(); });
}

MP_API int MPRegisterMsgHwnd(MPHandle handle, HWND window)
{
    return WithLive<QZPageGlassWnd>(handle, 0, [&](QZPageGlassWnd& preview) {
        preview.SetWindow(window);
        return 0;
    });
}

MP_API int MPSetCurrentPage(MPHandle handle, int page)
{
    return WithLive<QZPageGlassWnd>(handle, 0, [&](QZPageGlassWnd& preview) { return preview.ShowPage(page); });
}

MP_API int MPSetMenuData(MPHandle handle, void* menuData)
{
    return WithLive<QZPageGlassWnd>(handle, 0, [&](QZPageGlassWnd& preview) {
        preview.SetMenuData(static_cast<HMENUDATA>(menuData));
        return 0;
    });
}

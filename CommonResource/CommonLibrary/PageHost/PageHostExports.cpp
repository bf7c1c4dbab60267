// The exports of PageHost; no exception leaves them.
#include "ExportGuard.h"
#include "PageHost.h"

#include "GuiWindows.h"
#include "PageHostObject.h"

namespace {

PageHost* Host(MGHandle handle)
{
    return static_cast<PageHost*>(handle);
}

} // namespace

MG_API MGHandle MGCreatePageHost()
{
    return ExportGuard<MGHandle>(nullptr, [] { return static_cast<MGHandle>(new PageHost()); });
}

MG_API void MGDestroyPageHost(MGHandle handle)
{
    ExportGuard(0, [&] {
        delete Host(handle);
        return 0;
    });
}

MG_API int MGRegisterMsgHwnd(MGHandle handle, HWND window)
{
    if (handle)
        Host(handle)->window = window;
    return 0;
}

MG_API int MGCreateMDWindow(MGHandle handle, HWND parent, int left, int top, int right, int bottom)
{
    return ExportGuard(0, [&] { return handle ? Host(handle)->CreateWindow(parent, left, top, right, bottom) : 0; });
}

MG_API int MGUpdateMDWindow(MGHandle handle)
{
    return ExportGuard(0, [&] { return handle ? MDUpdateWindow(Host(handle)->designer) : 0; });
}

MG_API int MGShowMDWindow(MGHandle handle, int show)
{
    return ExportGuard(0, [&] {
        if (handle)
            ShowWindow(MDGetHwnd(Host(handle)->designer), show ? SW_SHOW : SW_HIDE);
        return 0;
    });
}

MG_API int MGSetMDFocus(MGHandle handle, int kind, int index)
{
    return ExportGuard(0, [&] {
        if (handle && Host(handle)->designer && Host(handle)->current >= 0)
            return MDSetFocus(Host(handle)->designer, kind, index);
        return 0;
    });
}

MG_API int MGGetCurFrameTotalIndex(MGHandle handle)
{
    return ExportGuard(-1, [&] { return handle ? Host(handle)->FocusedTitle() : -1; });
}

MG_API HWND MGGetMDHwnd(MGHandle handle)
{
    return ExportGuard<HWND>(nullptr, [&] { return handle ? MDGetHwnd(Host(handle)->designer) : nullptr; });
}

MG_API int MGSetTitleList(MGHandle handle, void* titleList)
{
    return ExportGuard(0, [&] {
        if (handle)
            Host(handle)->SetTitleList(titleList);
        return 0;
    });
}

MG_API int MGSetMenuData(MGHandle handle, void* menuData)
{
    return ExportGuard(0, [&] {
        if (handle)
            Host(handle)->SetMenuData(menuData);
        return 0;
    });
}

MG_API int MGGetButtonState(MGHandle handle, int state[3])
{
    return ExportGuard(-1, [&] {
        if (!handle || !state)
            return -1;
        state[0] = state[1] = state[2] = 0;
        if (MDPageHandle page = Host(handle)->CurrentPage())
            MDGetButtonState(page, state);
        return 0;
    });
}

MG_API void* MGGetCurrentPage(MGHandle handle)
{
    return ExportGuard<void*>(nullptr, [&]() -> void* { return handle ? Host(handle)->CurrentPage() : nullptr; });
}

MG_API int MGNextMenuPage(MGHandle handle)
{
    return ExportGuard(0, [&] { return handle ? Host(handle)->Turn(1) : 0; });
}

MG_API int MGPrevMenuPage(MGHandle handle)
{
    return ExportGuard(0, [&] { return handle ? Host(handle)->Turn(-1) : 0; });
}

MG_API int MGSetXmlText(MGHandle handle, const WCHAR* xml)
{
    return ExportGuard(0, [&] { return handle ? Host(handle)->SetXml(xml) : 0; });
}

MG_API int MGGetXmlText(MGHandle handle, WCHAR* buffer, int capacity)
{
    return ExportGuard(-1, [&] { return handle ? Host(handle)->GetXml(buffer, capacity) : -1; });
}

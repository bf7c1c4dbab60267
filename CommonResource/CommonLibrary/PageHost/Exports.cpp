// The exports of PageHost; no exception leaves them.
#include "PageHost.h"

#include "GuiWindows.h"
#include "PageHostObject.h"

namespace {

template <class Result, class Body>
Result Guard(Result fallback, Body body)
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

PageHost* Host(MGHandle handle)
{
    return static_cast<PageHost*>(handle);
}

} // namespace

MG_API MGHandle MGCreatePageHost()
{
    return Guard<MGHandle>(nullptr, [] { return static_cast<MGHandle>(new PageHost()); });
}

MG_API void MGDestroyPageHost(MGHandle handle)
{
    Guard(0, [&] {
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
    return Guard(0, [&] { return handle ? Host(handle)->CreateWindow(parent, left, top, right, bottom) : 0; });
}

MG_API int MGUpdateMDWindow(MGHandle handle)
{
    return Guard(0, [&] { return handle ? MDUpdateWindow(Host(handle)->designer) : 0; });
}

MG_API int MGShowMDWindow(MGHandle handle, int show)
{
    return Guard(0, [&] {
        if (handle)
            ShowWindow(MDGetHwnd(Host(handle)->designer), show ? SW_SHOW : SW_HIDE);
        return 0;
    });
}

MG_API int MGSetMDFocus(MGHandle handle, int kind, int index)
{
    return Guard(0, [&] {
        if (handle && Host(handle)->designer && Host(handle)->current >= 0)
            return MDSetFocus(Host(handle)->designer, kind, index);
        return 0;
    });
}

MG_API int MGGetCurFrameTotalIndex(MGHandle handle)
{
    return Guard(-1, [&] { return handle ? Host(handle)->FocusedTitle() : -1; });
}

MG_API HWND MGGetMDHwnd(MGHandle handle)
{
    return Guard<HWND>(nullptr, [&] { return handle ? MDGetHwnd(Host(handle)->designer) : nullptr; });
}

MG_API int MGSetTitleList(MGHandle handle, void* titleList)
{
    return Guard(0, [&] {
        if (handle)
            Host(handle)->SetTitleList(titleList);
        return 0;
    });
}

MG_API int MGSetMenuData(MGHandle handle, void* menuData)
{
    return Guard(0, [&] {
        if (handle)
            Host(handle)->SetMenuData(menuData);
        return 0;
    });
}

MG_API int MGGetButtonState(MGHandle handle, int state[3])
{
    return Guard(-1, [&] {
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
    return Guard<void*>(nullptr, [&]() -> void* { return handle ? Host(handle)->CurrentPage() : nullptr; });
}

MG_API int MGNextMenuPage(MGHandle handle)
{
    return Guard(0, [&] { return handle ? Host(handle)->Turn(1) : 0; });
}

MG_API int MGPrevMenuPage(MGHandle handle)
{
    return Guard(0, [&] { return handle ? Host(handle)->Turn(-1) : 0; });
}

MG_API int MGSetXmlText(MGHandle handle, const WCHAR* xml)
{
    return Guard(0, [&] { return handle ? Host(handle)->SetXml(xml) : 0; });
}

MG_API int MGGetXmlText(MGHandle handle, WCHAR* buffer, int capacity)
{
    return Guard(-1, [&] { return handle ? Host(handle)->GetXml(buffer, capacity) : -1; });
}

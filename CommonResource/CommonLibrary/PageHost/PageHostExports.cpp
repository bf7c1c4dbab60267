// The exports of PageHost. Each checks its handle against the live hosts
// first; no exception leaves them.
#include "PageHost.h"

#include "ExportGuard.h"
#include "GuiWindows.h"
#include "PageHostObject.h"

MG_API MGHandle MGCreatePageHost()
{
    // The host registers itself as live.
    return ExportGuard<MGHandle>(nullptr, [] { return static_cast<MGHandle>(new PageHost()); });
}

// The destructor takes the host out of the live set that Find reads, so repeating the call with
// the same handle finds no host and deletes nothing.
MG_API void MGDestroyPageHost(MGHandle handle)
{
    ExportGuard([&] {
        if (PageHost* host = Live<PageHost>().Find(handle))
            delete host;
    });
}

MG_API int MGRegisterMsgHwnd(MGHandle handle, HWND window)
{
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) {
        // The window is stored unchecked; HandleMessage tests it with IsWindow before each post,
        // so registering null simply stops the forwarding.
        host.window = window;
        return 0;
    });
}

MG_API int MGCreateMDWindow(MGHandle handle, HWND parent, int left, int top, int right, int bottom)
{
    return WithLive<PageHost>(handle, 0,
                              [&](PageHost& host) { return host.CreateWindow(parent, left, top, right, bottom); });
}

MG_API int MGUpdateMDWindow(MGHandle handle)
{
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) { return MDUpdateWindow(host.designer); });
}

MG_API int MGShowMDWindow(MGHandle handle, int show)
{
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) {
        ShowWindow(MDGetHwnd(host.designer), show ? SW_SHOW : SW_HIDE);
        return 0;
    });
}

MG_API int MGSetMDFocus(MGHandle handle, int kind, int index)
{
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) {
        // Focus is passed on only while a page number is set; current is -1 once the titles
        // changed and no page was left. The index counts within the shown page, not over all
        // titles.
        if (host.designer && host.current >= 0)
            return MDSetFocus(host.designer, kind, index);
        return 0;
    });
}

MG_API int MGGetCurFrameTotalIndex(MGHandle handle)
{
    // The fallback is -1 because 0 is a real title number.
    return WithLive<PageHost>(handle, -1, [&](PageHost& host) { return host.FocusedTitle(); });
}

MG_API HWND MGGetMDHwnd(MGHandle handle)
{
    return WithLive<PageHost>(handle, HWND(nullptr), [&](PageHost& host) { return MDGetHwnd(host.designer); });
}

MG_API int MGSetTitleList(MGHandle handle, void* titleList)
{
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) {
        host.SetTitleList(titleList);
        return 0;
    });
}

MG_API int MGSetMenuData(MGHandle handle, void* menuData)
{
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) {
        host.SetMenuData(menuData);
        return 0;
    });
}

MG_API int MGGetButtonState(MGHandle handle, int state[3])
{
    return WithLive<PageHost>(handle, -1, [&](PageHost& host) {
        if (!state)
            return -1;
        // Cleared before the page is asked, so a host with no current page answers 0 with three
        // zeros, while a null state or an unknown handle answers -1. The slots stand for previous,
        // play and next.
        state[0] = state[1] = state[2] = 0;
        if (MDPageHandle page = host.CurrentPage())
            MDGetButtonState(page, state);
        return 0;
    });
}

MG_API void* MGGetCurrentPage(MGHandle handle)
{
    // The page stays the host's own; the caller gets a borrowed handle and must not destroy it.
    return WithLive<PageHost>(handle, static_cast<void*>(nullptr),
                              [&](PageHost& host) -> void* { return host.CurrentPage(); });
}

MG_API int MGNextMenuPage(MGHandle handle)
{
    // Answers 1 when the page turned; 0 means there was no further page or the handle is unknown.
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) { return host.Turn(1); });
}

MG_API int MGPrevMenuPage(MGHandle handle)
{
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) { return host.Turn(-1); });
}

MG_API int MGSetXmlText(MGHandle handle, const WCHAR* xml)
{
    return WithLive<PageHost>(handle, 0, [&](PageHost& host) { return host.SetXml(xml); });
}

MG_API int MGGetXmlText(MGHandle handle, WCHAR* buffer, int capacity)
{
    // An unknown handle gives -1, which cannot be mistaken for a length.
    return WithLive<PageHost>(handle, -1, [&](PageHost& host) { return host.GetXml(buffer, capacity); });
}

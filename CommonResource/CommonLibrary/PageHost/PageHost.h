// PageHost: the disc menu as a list of PageComposer pages over the shared
// title list. One frame per title; a page is added with previous, play and
// next buttons when the last one is full and dropped when it empties. The
// pages are written into the menu data store as they change, and saved and
// loaded together as the menu XML of all pages.
#pragma once
#include "WinTypes.h"

#define MG_API extern "C" __attribute__((visibility("default")))

// Callback codes the host handles (the first two also as window messages).
constexpr UINT WM_PAGEHOST_RESERVED = 2526;

using MGHandle = void*;

MG_API MGHandle MGCreatePageHost();
MG_API void MGDestroyPageHost(MGHandle host);
// The window that receives the designer's notifications (WM_PAGECOMPOSER_NOTIFY).
MG_API int MGRegisterMsgHwnd(MGHandle host, HWND window);

MG_API int MGCreateMDWindow(MGHandle host, HWND parent, int left, int top, int right, int bottom);
MG_API int MGUpdateMDWindow(MGHandle host);
MG_API int MGShowMDWindow(MGHandle host, int show);
MG_API int MGSetMDFocus(MGHandle host, int kind, int index);
// The title number of the focused frame; -1 when no frame is focused.
MG_API int MGGetCurFrameTotalIndex(MGHandle host);
MG_API HWND MGGetMDHwnd(MGHandle host);

MG_API int MGSetTitleList(MGHandle host, void* titleList);
MG_API int MGSetMenuData(MGHandle host, void* menuData);
MG_API int MGGetButtonState(MGHandle host, int state[3]);

MG_API void* MGGetCurrentPage(MGHandle host);
MG_API int MGNextMenuPage(MGHandle host);
MG_API int MGPrevMenuPage(MGHandle host);

// 1 when the menu XML was read, 0 on failure.
MG_API int MGSetXmlText(MGHandle host, const WCHAR* xml);
// A null buffer or one below the bound asks for the bound (four times the
// pages' XML lengths together); otherwise the text's length + 1.
MG_API int MGGetXmlText(MGHandle host, WCHAR* buffer, int capacity);

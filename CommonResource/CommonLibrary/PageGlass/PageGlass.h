// PageGlass: the disc menu previewed as a player shows it. A child window
// draws the current page of the menu data store scaled to the window, lays a
// translucent yellow highlight over the button under the pointer, and on a
// click pages through the menu or names a title to play.
#pragma once
#include "WinTypes.h"

#define MP_API extern "C" __attribute__((visibility("default")))

// Posted to the registered window: wParam 1 the page changed (lParam the
// page index), wParam 0 play a title (lParam the title number from 0).
constexpr UINT WM_PAGEGLASS_NOTIFY = 2528;

using MPHandle = void*;

// The preview object with its window (the object also when the window could not be made).
MP_API MPHandle MPCreate(HWND parent, int left, int top, int right, int bottom);
MP_API int MPDestroy(MPHandle preview);
MP_API HWND MPGetPreviwerHwnd(MPHandle preview);
MP_API int MPRegisterMsgHwnd(MPHandle preview, HWND window);
// 1 when the store has that page, else 0.
MP_API int MPSetCurrentPage(MPHandle preview, int page);
MP_API int MPSetMenuData(MPHandle preview, void* menuData);

#include "GuiTestSupport.h"

namespace guitest {

HWND MakeShownParent(const WCHAR* className, int width, int height)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = className;
    RegisterClassW(&wc); // a second registration of the name fails harmlessly
    HWND parent = CreateWindowExW(0, className, u"Parent", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    if (parent)
        ShowWindow(parent, SW_SHOW);
    return parent;
}

} // namespace guitest

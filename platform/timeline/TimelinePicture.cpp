#include "TimelinePicture.h"

#include "GuiDraw.h"

namespace timeline {

QImage ImageOfBitmap(HANDLE bitmap)
{
    if (!bitmap)
        return {};
    // A bitmap's pixels are reached through a memory context it is selected
    // into; an unknown handle is refused by the selection.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(bitmap));
    QImage copy;
    if (old) {
        if (const QImage* image = gui::DcImage(dc))
            copy = image->copy();
        SelectObject(dc, old);
    }
    DeleteDC(dc);
    return copy;
}

} // namespace timeline

// Pictures handed to the timeline as bitmaps of platform/gui.
#pragma once
#include "WinTypes.h"

#include <QImage>

namespace timeline {

// A copy of the bitmap's pixels (with its device pixel ratio); a null image
// for a null or unknown handle.
QImage ImageOfBitmap(HANDLE bitmap);

} // namespace timeline

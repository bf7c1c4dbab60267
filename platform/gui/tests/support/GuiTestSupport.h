// Helpers for tests of windows built on the GUI layer.
#pragma once
#include "GuiWindows.h"

namespace guitest {

// A shown top-level window of a plain class of the given name (registered on
// first use), to parent the windows under test; null when it cannot be made.
HWND MakeShownParent(const WCHAR* className, int width, int height);

} // namespace guitest

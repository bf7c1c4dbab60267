// What a window tells the window system about itself beyond Qt's own
// hints, where the window system has such hints: on X11 the desktop's
// window-manager hints (a task-bar entry or none) and the screen's content.
// Elsewhere (Wayland, offscreen) the calls answer false and change nothing.
#pragma once
#include <QRect>

class QImage;
class QWidget;

namespace vcl {

// Whether the window system takes the hints below (X11).
bool HasWindowManagerHints();
// Whether the task bar lists the window: on, the window asks for an entry
// of its own; off, it asks to be skipped (_NET_WM_STATE_SKIP_TASKBAR).
// Works on a shown window (the window manager is asked) as on a hidden one
// (the hint is there when it is shown). False where the hint does not exist.
bool SetTaskbarEntry(QWidget* window, bool on);
// Whether the window system lets the program read the screen.
bool CanReadScreen();
// The screen's content of a rectangle in screen coordinates (logical
// pixels); a null picture where the screen cannot be read.
QImage ReadScreen(const QRect& rect);

} // namespace vcl

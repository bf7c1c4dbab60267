// Tests of what only a real window system does: stacking, the window a
// window is transient for, task-bar hints, reading the screen. The test
// runs again as a process of its own on a fresh virtual X display (Xvfb)
// with a window manager (openbox):
//   if (!testsupport::onRealDisplay()) return testsupport::runOnRealDisplay();
// There the helpers below read what the X server holds and click as a user.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace testsupport {

// True in the run that runOnRealDisplay started (the xcb platform is up).
bool onRealDisplay();
// Runs the current test again on a fresh display with a window manager and
// checks that it passed there. Skips the test, saying why, where no X
// server or window manager can be started.
void runOnRealDisplay();

namespace x11 {

// The X window of a top-level widget (0 before it has one).
uint32_t windowOf(QWidget* window);
// The 32-bit values of a property of a window (0: the root window); empty
// when it has none.
std::vector<uint32_t> property(uint32_t window, const char* name);
uint32_t atom(const char* name);
// Whether _NET_WM_STATE of the window holds the state named.
bool hasState(uint32_t window, const char* state);
// Asks the window manager to maximise the window both ways, as a pager or
// its own window menu does (a _NET_WM_STATE request).
bool askMaximise(uint32_t window);
// The window's size as the X server holds it (empty when there is none).
QSize size(uint32_t window);
// Where the window stands on the screen with the window manager's frame
// around it, as the X server holds it now (empty when there is none).
QRect frame(uint32_t window);
// The managed windows, bottom to top, as the window manager stacks them.
std::vector<uint32_t> stacking();
// Whether the window manager stacks above over below.
bool stackedAbove(uint32_t above, uint32_t below);
// A press and release of the left button at a screen point, through the X
// server as a user's click (the window manager sees it first).
bool click(QPoint screen);
// A left click as click() makes it, returning once the application has taken
// the button's release (false when the click could not be made or its
// release never came).
bool clickTaken(QPoint screen);
// A click of the right button (the window's context menu request follows).
bool rightClick(QPoint screen);
// The left button pressed at from, the mouse moved to to, and let go there.
bool drag(QPoint from, QPoint to);
// The pointer moved to a screen point through the X server.
bool move(QPoint screen);
// Keys pressed through the X server as a user types them, in xdotool's
// names ("ctrl+Tab", "space", "Escape"), to the window that has the focus.
bool key(const QString& keys);
// One key with its modifiers typed so, returning once the application has
// taken its release (false when the key has no name here or never came).
bool press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);

} // namespace x11
} // namespace testsupport

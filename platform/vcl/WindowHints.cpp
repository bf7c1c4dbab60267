/*
 * Connects Qt widgets to two X11 services: asking for a window to be left out of the task bar, and
 * reading pixels off the screen. The public functions depend on an X11 connection and answer false
 * or a null image when Qt runs on another platform. The task-bar path looks up two atoms by name,
 * then edits the state property of a hidden window directly or sends the window manager a message
 * about a visible one. Nothing is cached between calls.
 */
#include "WindowHints.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vcl {

namespace {

xcb_connection_t* X11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE means that the
    // request itself failed.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// A withdrawn window carries its state as a property the window manager
// reads when it is mapped (Qt adds its own states to what is there).
void SetStateProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netState, xcb_atom_t state, bool on)
{
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, netState, XCB_ATOM_ATOM, 0, 1024), nullptr);
    // An absent property comes back with another type and format, which leaves the list empty. The
    // value length is in bytes: 8 bytes make two atoms.
    if (r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        states.assign(data, data + xcb_get_property_value_length(r) / sizeof(xcb_atom_t));
    }
    std::free(r);
    // Removing first serves both cases: off is then done, and on cannot list the atom twice.
    states.erase(std::remove(states.begin(), states.end(), state), states.end());
    if (on)
        states.push_back(state);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netState, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
}

// A mapped window asks the window manager, which keeps the property.
void RequestState(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netState, xcb_atom_t state, bool on)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = netState;
    event.data.data32[0] = on ? 1 : 0;  // add or remove
    event.data.data32[1] = state;
    event.data.data32[3] = 1;  // asked by an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

bool HasWindowManagerHints()
{
    return X11Connection() != nullptr;
}

bool SetTaskbarEntry(QWidget* window, bool on)
{
    xcb_connection_t* c = X11Connection();
    if (!c || !window || !window->isWindow())
        return false;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t netState = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (netState == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return false;
    // The atom says "skip", so the flag is inverted: an entry wanted means the state removed.
    if (window->isVisible())
        RequestState(c, id, netState, skip, !on);
    else
        SetStateProperty(c, id, netState, skip, !on);
    // xcb buffers requests; without the flush this one could wait until something else is sent.
    xcb_flush(c);
    return true;
}

bool CanReadScreen()
{
    return X11Connection() != nullptr;
}

QImage ReadScreen(const QRect& rect)
{
    if (!CanReadScreen() || rect.isEmpty())
        return QImage();
    // A rectangle across two screens is read from the one that holds its centre.
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    // The whole screen's window, in the screen's own coordinates.
    const QPoint at = rect.topLeft() - screen->geometry().topLeft();
    return screen->grabWindow(0, at.x(), at.y(), rect.width(), rect.height()).toImage();
}

} // namespace vcl

/*
 * Runs the current test again in a child process on a virtual X display, and lets that child read
 * what the X server holds and send it input. The parent starts Xvfb, then openbox on its display,
 * then this same program with a variable set that tells the child where it is, and stops both once
 * the child has ended. In the child, queries go over Qt's own X connection, each request waiting
 * for its reply, while input goes through xdotool processes. Where a caller needs the application
 * to have handled the input, an event filter counts releases while events are processed.
 */
#include "RealDisplay.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace testsupport {

namespace {

constexpr const char* kRealDisplay = "REEL_REAL_DISPLAY";

// Null without an application or on a platform other than X11. The connection belongs to Qt, so
// callers must not close it.
xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

uint32_t Root()
{
    xcb_connection_t* c = Connection();
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : 0;
}

// Waits for a process to end, then for good.
void Stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    // Asks first, so that the process can clean up after itself, and kills it if it is still there
    // after 5 s.
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

bool onRealDisplay()
{
    // A program run on a real X desktop lacks the variable and so gets false: its tests move to a
    // fresh display instead of clicking about on the user's own.
    return std::getenv(kRealDisplay) && QGuiApplication::platformName() == "xcb" && Connection();
}

void runOnRealDisplay()
{
    // GTEST_SKIP and ASSERT return from this function alone, so a caller has to return straight
    // after it.
    for (const char* tool : {"Xvfb", "openbox"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << "no " << tool << " here: the test needs a virtual X display with a window manager "
                         << "(scripts/install-deps.sh installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The server tells its display number on its standard output.
    QProcess server;
    // With -displayfd the server picks a free display number itself, so test programs running side
    // by side do not collide.
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(10000))
        GTEST_SKIP() << "Xvfb could not be started";
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number can arrive in pieces, so it counts as whole once its line end is there: "1" might
    // be the start of "12\n". A server that exits ends the wait early.
    while (!number.contains('\n') && server.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        Stop(server);
        GTEST_SKIP() << "Xvfb started but gave no display: " << server.readAllStandardError().toStdString();
    }
    const QString display = ":" + QString::fromLatin1(number.trimmed());
    // The window manager says it is up by running its start command.
    const QString up = dir.filePath("wm-up");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    // An empty home keeps the user's own settings there from changing how the window manager
    // behaves.
    env.insert("HOME", dir.path());
    env.remove("WAYLAND_DISPLAY");
    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.start("openbox", {"--sm-disable", "--startup", "touch " + up});
    bool wmUp = false;
    // The limit builds on the server's deadline: 30 s in all, counted from when the wait for the
    // display number began.
    while (!wmUp && wm.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(10)) {
        wmUp = QFile::exists(up);
        if (!wmUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!wmUp) {
        Stop(wm);
        Stop(server);
        GTEST_SKIP() << "the window manager did not start on " << display.toStdString();
    }
    // Without this variable the child would take itself for the first run and start yet another
    // display, and so on.
    env.insert(kRealDisplay, "1");
    // The test program's main sets the offscreen platform without overwriting, so this value holds
    // in the child.
    env.insert("QT_QPA_PLATFORM", "xcb");
    // A failed check in there returns from that function alone, so both processes are still
    // stopped below.
    expectRunPasses(QCoreApplication::applicationFilePath(), {QString::fromStdString(currentTestFilter())}, env);
    Stop(wm);
    Stop(server);
}

namespace x11 {

uint32_t windowOf(QWidget* window)
{
    return window && window->windowHandle() ? uint32_t(window->windowHandle()->winId()) : 0;
}

uint32_t atom(const char* name)
{
    xcb_connection_t* c = Connection();
    if (!c)
        return 0;
    // The 0 has the server create an atom it does not know yet, so a misspelt name gives a valid
    // atom that matches nothing. The reply is the caller's to free.
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const uint32_t a = r ? r->atom : 0;
    free(r);
    return a;
}

std::vector<uint32_t> property(uint32_t window, const char* name)
{
    xcb_connection_t* c = Connection();
    std::vector<uint32_t> values;
    if (!c)
        return values;
    const uint32_t target = window ? window : Root();
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, target, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    // A property that is not there comes back with format 0, and one of 8 or 16 bits is left out
    // too. The length is in bytes: 12 bytes give 3 values.
    if (r && r->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r));
        values.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return values;
}

bool hasState(uint32_t window, const char* state)
{
    const std::vector<uint32_t> states = property(window, "_NET_WM_STATE");
    return std::find(states.begin(), states.end(), atom(state)) != states.end();
}

bool askMaximise(uint32_t window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return false;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = atom("_NET_WM_STATE");
    e.data.data32[0] = 1;  // add
    e.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    e.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    e.data.data32[3] = 2;  // asked by a pager or the user
    // The request goes to the root window with these masks because the window manager listens
    // there. The true below says it was sent, not that the window is maximised yet: the caller has
    // to wait for that.
    xcb_send_event(c, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    // xcb buffers requests, and no reply is awaited here that would send them out.
    xcb_flush(c);
    return true;
}

QSize size(uint32_t window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return {};
    xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const QSize s = r ? QSize(r->width, r->height) : QSize();
    free(r);
    return s;
}

QRect frame(uint32_t window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return {};
    // The frame is the window's ancestor that is a child of the root.
    for (;;) {
        // Climbs one parent at a time: from a client inside a frame it goes to the frame, whose
        // parent is the root, and stops there. A window without a frame is its own result.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const uint32_t parent = tree ? tree->parent : 0;
        const bool top = !tree || parent == tree->root || parent == XCB_WINDOW_NONE;
        free(tree);
        if (top)
            break;
        window = parent;
    }
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, Root(), 0, 0), nullptr);
    const int border = g ? g->border_width : 0;
    // The translated point lies inside the border while the frame includes it: at x 100 with a
    // border of 1 and a width of 200 the result starts at 99 and is 202 wide.
    const QRect r = g && at ? QRect(at->dst_x - border, at->dst_y - border, g->width + 2 * border, g->height + 2 * border)
                            : QRect();
    free(g);
    free(at);
    return r;
}

std::vector<uint32_t> stacking()
{
    return property(0, "_NET_CLIENT_LIST_STACKING");
}

bool stackedAbove(uint32_t above, uint32_t below)
{
    const std::vector<uint32_t> order = stacking();
    const auto a = std::find(order.begin(), order.end(), above);
    const auto b = std::find(order.begin(), order.end(), below);
    // The list runs from bottom to top, so the later position is the higher window. A window
    // missing from the list gives false either way round.
    return a != order.end() && b != order.end() && a > b;
}

namespace {

bool Xdotool(const QStringList& args)
{
    QProcess xdotool;
    xdotool.start("xdotool", args);
    // Blocks without handling Qt events, so the application sees the input when its events are
    // next processed.
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// A move of the pointer from where it is to a screen point, waiting until the
// server has it there (a move to where it is already does not wait: no motion
// would ever come).
QStringList MoveTo(QPoint screen, QPoint from)
{
    QStringList move{"mousemove"};
    if (screen != from)
        move << "--sync";
    return move << QString::number(screen.x()) << QString::number(screen.y());
}

} // namespace

bool click(QPoint screen)
{
    return Xdotool(MoveTo(screen, QCursor::pos()) << "click" << "1");
}

bool rightClick(QPoint screen)
{
    return Xdotool(MoveTo(screen, QCursor::pos()) << "click" << "3");
}

bool drag(QPoint from, QPoint to)
{
    const QPoint middle = (from + to) / 2;
    // One xdotool run does the whole chain. The pointer has not moved yet when the arguments are
    // built, so each move is given the point before it as its start. The stop halfway gives the
    // application a motion with the button down before the end point.
    return Xdotool(MoveTo(from, QCursor::pos()) << "mousedown" << "1" << MoveTo(middle, from) << MoveTo(to, middle)
                                                << "mouseup" << "1");
}

bool move(QPoint screen)
{
    return Xdotool(MoveTo(screen, QCursor::pos()));
}

bool key(const QString& keys)
{
    return Xdotool({"key", "--delay", "30", keys});
}

namespace {

// The X name of a key as xdotool takes it, empty for a key not covered. Backtab is Tab here
// because press() adds the shift; Key_C gives 'a' + 2 = "c", Key_F5 gives "F5".
QString KeyName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("Tab");
    case Qt::Key_Space: return QStringLiteral("space");
    case Qt::Key_Return: return QStringLiteral("Return");
    case Qt::Key_Enter: return QStringLiteral("KP_Enter");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Home: return QStringLiteral("Home");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Down: return QStringLiteral("Down");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_Insert: return QStringLiteral("Insert");
    case Qt::Key_Menu: return QStringLiteral("Menu");
    default:
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(u'a' + (key - Qt::Key_A)));
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
            return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
        return {};
    }
}

// Counts the releases of one kind (keys or mouse buttons) the application
// takes.
class ReleaseCounter : public QObject {
public:
    // Installed on the application, the filter sees events before their receivers do; being its
    // child, it goes with the application.
    explicit ReleaseCounter(QEvent::Type type) : QObject(qApp), type_(type) { qApp->installEventFilter(this); }
    int count = 0;

    // Runs the input and waits, up to 10 s, for a release of its kind.
    bool Taken(const std::function<bool()>& input)
    {
        // The counter lives on between calls, so a change is looked for, not a certain number.
        const int before = count;
        if (!input())
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count == before && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more round, so that what handling the release has posted is dealt with before the
        // caller looks.
        QCoreApplication::processEvents();
        return count != before;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Qt delivers a release to the QWindow first and then to widgets; counting at the window
        // keeps one release from counting several times.
        if (e->type() == type_ && watched->isWindowType())
            ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

} // namespace

bool clickTaken(QPoint screen)
{
    static ReleaseCounter* counter = new ReleaseCounter(QEvent::MouseButtonRelease);
    return counter->Taken([screen] { return click(screen); });
}

bool press(Qt::Key key, Qt::KeyboardModifiers mods)
{
    const QString name = KeyName(key);
    if (name.isEmpty())
        return false;
    QString keys;
    if (mods & Qt::ControlModifier)
        keys += QStringLiteral("ctrl+");
    if (mods & Qt::AltModifier)
        keys += QStringLiteral("alt+");
    if ((mods & Qt::ShiftModifier) || key == Qt::Key_Backtab)
        keys += QStringLiteral("shift+");
    static ReleaseCounter* counter = new ReleaseCounter(QEvent::KeyRelease);
    // The parameter key hides the function of that name, hence the x11:: before it. Ctrl with
    // Backtab sends "ctrl+shift+Tab".
    return counter->Taken([&] { return x11::key(keys + name); });
}

} // namespace x11
} // namespace testsupport

#include "RealDisplay.h"

#include <QCoreApplication>
#include <QCursor>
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
#include <thread>

namespace testsupport {

namespace {

constexpr const char* kRealDisplay = "REEL_REAL_DISPLAY";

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
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

bool onRealDisplay()
{
    return std::getenv(kRealDisplay) && QGuiApplication::platformName() == "xcb" && Connection();
}

void runOnRealDisplay()
{
    for (const char* tool : {"Xvfb", "openbox"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << "no " << tool << " here: the test needs a virtual X display with a window manager "
                         << "(scripts/install-deps.sh installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The server tells its display number on its standard output.
    QProcess server;
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(10000))
        GTEST_SKIP() << "Xvfb could not be started";
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
    env.insert("HOME", dir.path());
    env.remove("WAYLAND_DISPLAY");
    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.start("openbox", {"--sm-disable", "--startup", "touch " + up});
    bool wmUp = false;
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
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess run;
    env.insert(kRealDisplay, "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    const bool finished = run.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    Stop(run);
    Stop(wm);
    Stop(server);
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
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

std::vector<uint32_t> stacking()
{
    return property(0, "_NET_CLIENT_LIST_STACKING");
}

bool stackedAbove(uint32_t above, uint32_t below)
{
    const std::vector<uint32_t> order = stacking();
    const auto a = std::find(order.begin(), order.end(), above);
    const auto b = std::find(order.begin(), order.end(), below);
    return a != order.end() && b != order.end() && a > b;
}

namespace {

bool Xdotool(const QStringList& args)
{
    QProcess xdotool;
    xdotool.start("xdotool", args);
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

bool drag(QPoint from, QPoint to)
{
    const QPoint middle = (from + to) / 2;
    return Xdotool(MoveTo(from, QCursor::pos()) << "mousedown" << "1" << MoveTo(middle, from) << MoveTo(to, middle)
                                                << "mouseup" << "1");
}

} // namespace x11
} // namespace testsupport

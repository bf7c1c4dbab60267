/*
 * Runs a cancellable countdown and then asks a power-off service to switch the computer off.
 * PowerOffAfterCountdown polls a TPowerOffCountdown from a timer while its box is up, and only the
 * state Due leads on to ShutdownWindows. That sends the request through PowerOffService, which is
 * the login manager over D-Bus unless a ScopedPowerOffService has put another in the shared
 * pointer. A refusal travels back as text, to the log and to the caller.
 */
#include "PowerOff.h"

#include "DiscBurnSequence.h"
#include "MessageIcons.h"
#include "Phrasery.h"
#include "QZLogFile.h"
#include "WideFileUtils.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

TLoginManagerPowerOff::TLoginManagerPowerOff(QDBusConnection bus, std::chrono::milliseconds answerTimeout)
    : bus_(std::move(bus)), answerTimeout_(answerTimeout)
{
}

bool TLoginManagerPowerOff::RequestPowerOff(std::string& error)
{
    if (!bus_.isConnected()) {
        error = "no connection to the bus";
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PowerOff");
    call << true;  // interactive: the login manager may ask for consent
    call.setInteractiveAuthorizationAllowed(true);
    // The bus ends the call at the timeout; our own deadline a little later
    // bounds the wait even where it does not. The event loop keeps the
    // windows painted meanwhile.
    const int timeoutMs = int(answerTimeout_.count());
    const QDBusPendingCall pending = bus_.asyncCall(call, timeoutMs);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop wait;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    // A call that has already ended skips the loop. Otherwise the first of the two signals ends
    // it: by default the call times out at 120000 ms and the deadline fires at 121000.
    if (!watcher.isFinished()) {
        deadline.start(timeoutMs + 1000);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The deadline passing and the bus's own timeout end in the same message.
    if (!watcher.isFinished() || watcher.reply().errorName() == "org.freedesktop.DBus.Error.NoReply") {
        error = "the login manager gave no answer within " + std::to_string(timeoutMs / 1000) + " seconds";
        return false;
    }
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    error = (reply.errorName() + ": " + reply.errorMessage()).toStdString();
    return false;
}

namespace {

IPowerOffService*& CurrentService()
{
    static IPowerOffService* current = nullptr;
    return current;
}

} // namespace

IPowerOffService& PowerOffService()
{
    // The login manager is built on the first call that finds no service set, so under a guard the
    // system bus is not even asked for.
    if (!CurrentService()) {
        static TLoginManagerPowerOff loginManager;
        return loginManager;
    }
    return *CurrentService();
}

// The service is not owned and must outlive the guard. Nested guards have to end in reverse order,
// since each puts back the pointer it found.
ScopedPowerOffService::ScopedPowerOffService(IPowerOffService& service) : previous_(CurrentService())
{
    CurrentService() = &service;
}

ScopedPowerOffService::~ScopedPowerOffService()
{
    CurrentService() = previous_;
}

bool ShutdownWindows(std::string* refusal)
{
    std::string error;
    if (PowerOffService().RequestPowerOff(error))
        return true;
    if (error.empty())
        error = "the system gave no reason";
    WriteLog("Power-off refused: " + error);
    if (refusal)
        *refusal = error;
    return false;
}

TPowerOffCountdown::TPowerOffCountdown(int seconds, Clock clock) : seconds_(seconds), clock_(std::move(clock)) {}

void TPowerOffCountdown::Start()
{
    // A second Start neither restarts the clock nor revives a cancelled countdown.
    if (state_ != State::Idle)
        return;
    start_ = clock_();
    state_ = State::Running;
}

void TPowerOffCountdown::Cancel()
{
    // Due stays Due, while a countdown cancelled before its start can no longer be started.
    if (state_ == State::Running || state_ == State::Idle)
        state_ = State::Cancelled;
}

int TPowerOffCountdown::Poll()
{
    if (state_ != State::Running)
        return state_ == State::Idle ? seconds_ : 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - start_).count();
    // Rounds up: of 60 seconds, 59001 ms elapsed give 1998 / 1000 = 1, and 60000 ms give 999 /
    // 1000 = 0, which is Due. The 64-bit product keeps a large number of seconds from overflowing.
    const long long left = (int64_t(seconds_) * 1000 - elapsed + 999) / 1000;
    if (left <= 0) {
        state_ = State::Due;
        return 0;
    }
    return int(left);
}

namespace {

// The language's text, or the built-in one when the language has none.
std::string CountdownText(int seconds)
{
    const WCHAR* text = MLGetText(u"INF_PowerOffCountdown");
    std::string pattern = text && *text ? widefmt::ToUtf8(text) : std::string();
    if (pattern.find("%d") == std::string::npos)
        pattern = "The computer will be switched off in %d seconds.";
    // A text from a file: its placeholder is filled in, never formatted.
    return FillPlaceholder(pattern, "%d", std::to_string(seconds));
}

} // namespace

bool PowerOffAfterCountdown(QWidget* owner, int seconds, TPowerOffCountdown::Clock clock, std::string* refusal)
{
    TPowerOffCountdown countdown(seconds, std::move(clock));
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, owner);
    vcl::SetMessageBoxIcon(box, QMessageBox::Information);
    box.setObjectName("PowerOffCountdown");
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle("Information");
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    // Enter, Escape and closing the box all count as Cancel.
    box.setEscapeButton(cancel);
    box.setText(QString::fromStdString(CountdownText(seconds)));

    QTimer ticker;
    ticker.setInterval(200);
    QObject::connect(&ticker, &QTimer::timeout, &box, [&] {
        const int left = countdown.Poll();
        if (countdown.GetState() == TPowerOffCountdown::State::Due)
            box.done(QDialog::Accepted);
        else
            box.setText(QString::fromStdString(CountdownText(left)));
    });
    // Started before the first tick, as an idle countdown would show its full length and never
    // become Due.
    countdown.Start();
    ticker.start();
    box.exec();
    ticker.stop();
    // The state decides, not the result of exec: Cancel leaves the countdown Running, and refusal
    // stays untouched.
    if (countdown.GetState() != TPowerOffCountdown::State::Due) {
        countdown.Cancel();
        return false;
    }
    return ShutdownWindows(refusal);
}

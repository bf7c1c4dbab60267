// Powering the computer off after a job, when the user chose it: a
// countdown the user can cancel, then a polite request to the session's
// login manager, which may still ask the user or refuse. Nothing is ever
// forced.
#pragma once
#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <string>

class QWidget;

// Where the power-off request goes.
class IPowerOffService {
public:
    virtual ~IPowerOffService() = default;
    // True when the request was accepted; else error says why.
    virtual bool RequestPowerOff(std::string& error) = 0;
};

// org.freedesktop.login1 on a bus (the system bus in the program):
// Manager.PowerOff with interactive true, so that the login manager asks
// for authorisation or the user's consent where its policy wants it.
class TLoginManagerPowerOff : public IPowerOffService {
public:
    // The answer is waited for at most answerTimeout; the GUI goes on
    // meanwhile (asking the user for a password may take a while).
    explicit TLoginManagerPowerOff(QDBusConnection bus = QDBusConnection::systemBus(),
                                   std::chrono::milliseconds answerTimeout = std::chrono::minutes(2));
    bool RequestPowerOff(std::string& error) override;

private:
    QDBusConnection bus_;
    std::chrono::milliseconds answerTimeout_;
};

// The service in use (the login manager on the system bus unless set);
// tests point it elsewhere for the lifetime of the guard.
IPowerOffService& PowerOffService();
class ScopedPowerOffService {
public:
    explicit ScopedPowerOffService(IPowerOffService& service);
    ~ScopedPowerOffService();
    ScopedPowerOffService(const ScopedPowerOffService&) = delete;
    ScopedPowerOffService& operator=(const ScopedPowerOffService&) = delete;

private:
    IPowerOffService* previous_;
};

// Asks the service to power the computer off; true when it accepted. The
// reason of a refusal goes to the log and, when asked for, to refusal (never
// empty then).
bool ShutdownWindows(std::string* refusal = nullptr);

// The countdown before the power-off, on an injectable clock.
class TPowerOffCountdown {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    enum class State { Idle, Running, Cancelled, Due };

    explicit TPowerOffCountdown(int seconds, Clock clock = &std::chrono::steady_clock::now);

    void Start();
    // Stops a running countdown for good.
    void Cancel();
    // The whole seconds left, counted up; moves to Due once none are left.
    int Poll();
    State GetState() const { return state_; }

private:
    int seconds_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_{};
    State state_ = State::Idle;
};

// Default length of the countdown.
constexpr int kPowerOffCountdownSeconds = 60;

// Shows the countdown in a modal box whose Cancel button stops it; when it
// runs out the power-off is asked for (ShutdownWindows). True when it was
// asked for and accepted; false when cancelled, or refused (refusal, when
// given, then says why; it stays empty after a cancel).
bool PowerOffAfterCountdown(QWidget* owner, int seconds = kPowerOffCountdownSeconds,
                            TPowerOffCountdown::Clock clock = &std::chrono::steady_clock::now,
                            std::string* refusal = nullptr);

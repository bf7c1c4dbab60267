#include "PowerOff.h"

#include "WhenShown.h"
#include "TestSupport.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    TPowerOffCountdown::Clock Get()
    {
        return [this] { return now; };
    }
};

TEST(PowerOffCountdownTest, CountsWholeSecondsDownToDue)
{
    ManualClock clock;
    TPowerOffCountdown countdown(10, clock.Get());
    EXPECT_EQ(countdown.GetState(), TPowerOffCountdown::State::Idle);
    EXPECT_EQ(countdown.Poll(), 10);
    countdown.Start();
    EXPECT_EQ(countdown.Poll(), 10);
    clock.now += 1ms;
    EXPECT_EQ(countdown.Poll(), 10);  // counted up: 9.999 s show as 10
    clock.now += 999ms;
    EXPECT_EQ(countdown.Poll(), 9);
    clock.now += 8500ms;
    EXPECT_EQ(countdown.Poll(), 1);
    EXPECT_EQ(countdown.GetState(), TPowerOffCountdown::State::Running);
    clock.now += 500ms;
    EXPECT_EQ(countdown.Poll(), 0);
    EXPECT_EQ(countdown.GetState(), TPowerOffCountdown::State::Due);
    clock.now += 1h;
    EXPECT_EQ(countdown.Poll(), 0);
}

TEST(PowerOffCountdownTest, CancelStopsItForGood)
{
    ManualClock clock;
    TPowerOffCountdown countdown(5, clock.Get());
    countdown.Start();
    clock.now += 2s;
    countdown.Cancel();
    EXPECT_EQ(countdown.GetState(), TPowerOffCountdown::State::Cancelled);
    clock.now += 1h;
    EXPECT_EQ(countdown.Poll(), 0);
    EXPECT_EQ(countdown.GetState(), TPowerOffCountdown::State::Cancelled);
    countdown.Start();  // a cancelled countdown does not start again
    EXPECT_EQ(countdown.GetState(), TPowerOffCountdown::State::Cancelled);
}

// Records the requests instead of powering anything off.
struct RecordingService : IPowerOffService {
    int requests = 0;
    bool RequestPowerOff(std::string&) override
    {
        ++requests;
        return true;
    }
};

TEST(PowerOffAfterCountdownTest, CancelInTheBoxAsksForNothing)
{
    RecordingService service;
    ScopedPowerOffService use(service);
    QString shown;
    testsupport::whenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(PowerOffAfterCountdown(nullptr, 30));
    EXPECT_EQ(service.requests, 0);
    EXPECT_EQ(shown, "The computer will be switched off in 30 seconds.");
}

TEST(PowerOffAfterCountdownTest, EscapeCancelsToo)
{
    RecordingService service;
    ScopedPowerOffService use(service);
    testsupport::whenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_FALSE(PowerOffAfterCountdown(nullptr, 30));
    EXPECT_EQ(service.requests, 0);
}

TEST(PowerOffAfterCountdownTest, RunningOutAsksOnce)
{
    RecordingService service;
    ScopedPowerOffService use(service);
    ManualClock clock;
    QStringList texts;
    // Let the box show its count, then move the clock past its end.
    testsupport::whenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        clock.now += 1500ms;
        // The box reads the clock on its own tick: wait for it, however busy the machine.
        testsupport::pumpUntil([box] { return box->text().contains("2 seconds"); }, 10000ms);
        texts << box->text();
        clock.now += 2s;
    });
    EXPECT_TRUE(PowerOffAfterCountdown(nullptr, 3, clock.Get()));
    EXPECT_EQ(service.requests, 1);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.front(), "The computer will be switched off in 2 seconds.");
}

// A private message bus of its own, started for the test.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            return;
        // A bus of our own rules: no service is ever started on demand, so
        // an unowned name is unknown at once, whatever the machine installs.
        // Its socket lies in a folder of its own, which goes with the bus: the
        // daemon is killed at the end and would leave a socket behind.
        if (!folder_.isValid() || !config_.open())
            return;
        const QString config = "<busconfig>\n"
                               "  <type>session</type>\n"
                               "  <listen>unix:dir=" + folder_.path().toHtmlEscaped() + "</listen>\n"
                               "  <auth>EXTERNAL</auth>\n"
                               "  <policy context=\"default\">\n"
                               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                               "    <allow eavesdrop=\"true\"/>\n"
                               "    <allow own=\"*\"/>\n"
                               "  </policy>\n"
                               "</busconfig>\n";
        config_.write(config.toUtf8());
        config_.flush();
        process_.start(daemon, {"--config-file=" + config_.fileName(), "--nofork", "--print-address=1"});
        if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool Running() const { return !address_.isEmpty(); }
    QDBusConnection Connect(const QString& name)
    {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir folder_;
    QTemporaryFile config_;
    QProcess process_;
    QString address_;
    QStringList names_;
};

// The login manager's interface as far as the power-off goes.
class LoginManager : public QObject {
    Q_OBJECT
public:
    QList<bool> calls;
};

class LoginManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit LoginManagerAdaptor(LoginManager* manager) : QDBusAbstractAdaptor(manager), manager_(manager) {}

public slots:
    void PowerOff(bool interactive) { manager_->calls << interactive; }

private:
    LoginManager* manager_;
};

// A login manager that takes the call and never answers it.
class SilentLoginManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    int calls = 0;

public slots:
    Q_SCRIPTABLE void PowerOff(bool)
    {
        ++calls;
        setDelayedReply(true);
    }
};

// However the bus behaves, a test waits no longer than this for an answer.
constexpr auto kTestAnswerTimeout = 20s;

// A private bus for each test; a login manager on it when the test serves one.
class LoginManagerPowerOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.Running())
            GTEST_SKIP() << "dbus-daemon is not installed";
    }
    // Registers the manager as the login manager, on a connection of its own.
    bool Serve(QObject& manager, QDBusConnection::RegisterOptions options = QDBusConnection::ExportAdaptors)
    {
        QDBusConnection serviceSide = bus.Connect("login-manager");
        return serviceSide.registerObject("/org/freedesktop/login1", &manager, options) &&
               serviceSide.registerService("org.freedesktop.login1");
    }
    PrivateBus bus;
};

TEST_F(LoginManagerPowerOffTest, AsksThePowerOffInteractivelyOverTheBus)
{
    LoginManager manager;
    new LoginManagerAdaptor(&manager);
    ASSERT_TRUE(Serve(manager));

    TLoginManagerPowerOff powerOff(bus.Connect("program"), kTestAnswerTimeout);
    std::string error;
    EXPECT_TRUE(powerOff.RequestPowerOff(error)) << error;
    ASSERT_EQ(manager.calls.size(), 1);
    EXPECT_TRUE(manager.calls.front());  // interactive: never forced

    ScopedPowerOffService use(powerOff);
    EXPECT_TRUE(ShutdownWindows());
    EXPECT_EQ(manager.calls.size(), 2);
}

TEST_F(LoginManagerPowerOffTest, NoLoginManagerIsAFailureWithItsReason)
{
    TLoginManagerPowerOff powerOff(bus.Connect("lonely"), kTestAnswerTimeout);
    std::string error;
    EXPECT_FALSE(powerOff.RequestPowerOff(error));
    EXPECT_NE(error.find("org.freedesktop.DBus.Error.ServiceUnknown"), std::string::npos) << error;
    ScopedPowerOffService use(powerOff);
    EXPECT_FALSE(ShutdownWindows());
}

TEST_F(LoginManagerPowerOffTest, ALoginManagerThatNeverAnswersIsAFailureAtTheDeadline)
{
    SilentLoginManager manager;
    ASSERT_TRUE(Serve(manager, QDBusConnection::ExportScriptableSlots));

    TLoginManagerPowerOff powerOff(bus.Connect("waiting"), 2s);
    std::string error;
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(powerOff.RequestPowerOff(error));
    EXPECT_EQ(manager.calls, 1);
    EXPECT_GE(waited.elapsed(), 1900);
    EXPECT_LT(waited.elapsed(), 15000);
    EXPECT_EQ(error, "the login manager gave no answer within 2 seconds");
}

} // namespace

#include "PowerOffTest.moc"

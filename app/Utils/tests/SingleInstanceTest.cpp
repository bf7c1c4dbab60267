#include "SingleInstance.h"

#include "TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test has a runtime folder of its own, for this process and the
// second copy it starts.
struct SingleInstanceTest : ::testing::Test {
    testsupport::TempDir runtime;
    std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::u16string product = u"Reelpress Studio";

    void SetUp() override
    {
        chmod(runtime.path().c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (saved.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }

    // Starts the second copy and waits for its first word.
    QString StartHolder(QProcess& holder, const std::u16string& name, QStringList options = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        holder.setProcessEnvironment(env);
        holder.start(INSTANCE_HOLDER_PATH, options << QString::fromStdU16String(name));
        if (!holder.waitForStarted(5000) || !holder.waitForReadyRead(10000))
            return {};
        return QString::fromUtf8(holder.readLine()).trimmed();
    }

    // Starts a later copy that only asks the running one to come forward.
    void StartAsker(QProcess& asker)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        asker.setProcessEnvironment(env);
        asker.start(INSTANCE_HOLDER_PATH, {"--restore", QString::fromStdU16String(product)});
    }
};

TEST_F(SingleInstanceTest, SecondCopyFindsTheFirstAndBringsItToTheFront)
{
    QProcess first;
    ASSERT_EQ(StartHolder(first, product), "held");

    TSingleInstance second(product);
    EXPECT_FALSE(second.Acquire());
    // Held by another copy: no refusal, and the holder is known.
    EXPECT_EQ(second.Refusal(), "");
    EXPECT_EQ(second.HolderId(), int(first.processId()));
    // A copy that answers for the program keeps its lock.
    EXPECT_FALSE(AcquireWhenFree(second, 200));
    EXPECT_TRUE(RestoreRunningInstance(product));
    ASSERT_TRUE(first.waitForReadyRead(5000));
    EXPECT_EQ(QString::fromUtf8(first.readLine()).trimmed(), "restored");
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 0);

    // The first copy has gone: the lock is free again.
    EXPECT_TRUE(second.Acquire());
}

TEST_F(SingleInstanceTest, ACopyWithoutAWindowLeftIsNotAdoptedButWaitedFor)
{
    QProcess first;
    ASSERT_EQ(StartHolder(first, product, {"--ending"}), "held");

    TSingleInstance second(product);
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(RestoreRunningInstance(product));
    ASSERT_TRUE(first.waitForReadyRead(5000));
    EXPECT_EQ(QString::fromUtf8(first.readLine()).trimmed(), "ending");
    // The later start takes the lock once the ending copy has gone.
    EXPECT_TRUE(AcquireWhenFree(second, 10000));
    EXPECT_TRUE(first.waitForFinished(5000));
}

TEST_F(SingleInstanceTest, OtherProductsAndOtherUsersFoldersDoNotCount)
{
    QProcess first;
    ASSERT_EQ(StartHolder(first, u"Another Product"), "held");
    TSingleInstance mine(product);
    EXPECT_TRUE(mine.Acquire());
    EXPECT_FALSE(RestoreRunningInstance(product + u" (other)", 500));
    EXPECT_TRUE(QFileInfo(TSingleInstance::LockPath(product)).absolutePath().startsWith(
        QString::fromStdString(runtime.path().string())));
    first.kill();
    first.waitForFinished(5000);
}

TEST_F(SingleInstanceTest, LockOfACopyThatDiedIsTakenOver)
{
    QProcess first;
    ASSERT_EQ(StartHolder(first, product), "held");
    first.kill();  // no chance to clean up
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_TRUE(QFileInfo::exists(TSingleInstance::LockPath(product)));

    TSingleInstance next(product);
    EXPECT_TRUE(next.Acquire());
    // And it answers on the socket the dead copy left behind.
    QProcess third;
    EXPECT_EQ(StartHolder(third, product), "busy");
    int restored = 0;
    next.OnRestoreRequest = [&] {
        ++restored;
        return true;
    };
    QProcess asker;
    EXPECT_TRUE(third.waitForFinished(5000));
    StartAsker(asker);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return asker.state() == QProcess::NotRunning; }));
    EXPECT_EQ(QString::fromUtf8(asker.readAll()).trimmed(), "answered");
    EXPECT_EQ(restored, 1);
}

// A lock file nobody holds is free whatever it holds: left empty by a copy
// killed as it made it, cut short, naming a process that is gone or one
// that runs but holds nothing, or not a lock file's text at all.
TEST_F(SingleInstanceTest, ALockFileNobodyHoldsIsTakenWhateverItHolds)
{
    const std::string contents[] = {"", "12", std::to_string(getppid()) + "\n", "99999999\nreelpress\nhost\n",
                                    std::string("\0\0\0", 3), "not a lock"};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        testsupport::writeFile(TSingleInstance::LockPath(product).toStdString(), content);
        TSingleInstance instance(product);
        EXPECT_TRUE(instance.Acquire());
        EXPECT_EQ(instance.Refusal(), "");
        EXPECT_EQ(instance.HolderId(), int(getpid()));
    }
}

// A lock file the folder will not give (a folder or a link in its place):
// refused, with the file and the system's words, never taken for a copy
// that runs.
TEST_F(SingleInstanceTest, ALockFileThatCannotBeMadeIsARefusalWithItsCause)
{
    const std::filesystem::path lock = TSingleInstance::LockPath(product).toStdString();
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* cause;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(lock); }, "Is a directory"},
        {"a link", [&] { std::filesystem::create_symlink(runtime / "elsewhere", lock); },
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(lock);
        c.make();
        TSingleInstance instance(product);
        EXPECT_FALSE(instance.Acquire());
        EXPECT_EQ(instance.Refusal(), lock.string() + ": " + c.cause);
        EXPECT_FALSE(std::filesystem::exists(runtime / "elsewhere"));
    }
}

// Without a runtime folder of the user's alone (none set, as under su or
// cron; one others may enter; another user's), the lock lies in a folder of
// the user's own in their cache folder, never in one all users share; where
// that folder is not the user's alone either, the start is refused, naming
// its owner and mode.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderOfTheUsersAloneTheLockLiesInTheirCacheFolder)
{
    testsupport::TempDir cache;
    const std::string savedCache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    const std::filesystem::path instance = cache / "Reelpress" / "instance";
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::function<void()> make;
        bool refused;
    } cases[] = {
        {"none set", [] { unsetenv("XDG_RUNTIME_DIR"); }, false},
        {"one others may enter", [&] { chmod(runtime.path().c_str(), 0755); }, false},
        {"another user's", [&] { chown(runtime.path().c_str(), 65534, 65534); }, false},
        {"another user's, and so is the folder in the cache",
         [&] {
             unsetenv("XDG_RUNTIME_DIR");
             std::filesystem::create_directories(instance);
             chmod(instance.c_str(), 0700);
             chown(instance.c_str(), 65534, 65534);
         },
         true},
    };
    for (const Case& c : cases) {
        if (!root && std::string(c.what).find("another") != std::string::npos)
            continue; // only root can make folders of another user here
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(cache / "Reelpress");
        chmod(runtime.path().c_str(), 0700);
        chown(runtime.path().c_str(), ::geteuid(), ::getegid());
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        c.make();
        TSingleInstance instanceLock(product);
        if (c.refused) {
            EXPECT_FALSE(instanceLock.Acquire());
            EXPECT_NE(instanceLock.Refusal().find(instance.string()), std::string::npos) << instanceLock.Refusal();
            EXPECT_NE(instanceLock.Refusal().find("(65534) with mode 0700"), std::string::npos)
                << instanceLock.Refusal();
            EXPECT_FALSE(RestoreRunningInstance(product, 500));
            continue;
        }
        EXPECT_TRUE(instanceLock.Acquire()) << instanceLock.Refusal();
        EXPECT_EQ(QFileInfo(TSingleInstance::LockPath(product)).absolutePath().toStdString(), instance.string());
        struct stat st {};
        ASSERT_EQ(::stat(instance.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    chown(runtime.path().c_str(), ::geteuid(), ::getegid());
    if (savedCache.empty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
}

TEST_F(SingleInstanceTest, RestoreBringsBackTheMainWindow)
{
    QWidget window;
    window.setWindowTitle("Reelpress Studio - holiday.rpj");
    window.show();
    window.showMinimized();
    EXPECT_TRUE(RestoreWindowByClass("QWidget", "Reelpress Studio - holiday.rpj"));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(RestoreWindowByClass("QWidget", "Reelpress Studio"));
    EXPECT_FALSE(RestoreWindowByClass("QDialog", "Reelpress Studio - holiday.rpj"));
}

} // namespace

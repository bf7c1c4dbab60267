/*
 * Gives tests temporary folders, caught Qt messages, event pumping and picture comparison, and
 * runs a test again under special conditions. For such a run the program is started anew with a
 * filter naming the current test, wrapped in unshare where it needs another user, disk or pid
 * namespace, and expectRunPasses turns the child's outcome into this test's. Holder instead forks
 * a run that stays alive until killed: it passes a task in the environment, and holdAndTell
 * answers through a file that Told waits for. These reruns need a test to be running, since the
 * filter is made from it.
 */
#include "TestSupport.h"
#include "PictureMatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "reeltest-XXXXXX").string();
    // mkdtemp writes the name it chose over the X characters, so it needs the string's own buffer;
    // the folder exists from here on.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {
// Qt takes a plain function as handler, which cannot carry an object, so the messages are kept
// here. That allows one QtMessages at a time: a second would clear the first one's messages and
// replace the handler to be restored.
std::vector<std::string> caughtMessages;
QtMessageHandler handlerBeforeCapture = nullptr;
} // namespace

QtMessages::QtMessages()
{
    caughtMessages.clear();
    handlerBeforeCapture = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        caughtMessages.push_back(m.toStdString());
    });
}

QtMessages::~QtMessages()
{
    qInstallMessageHandler(handlerBeforeCapture);
}

std::string QtMessages::text() const
{
    std::string all;
    for (const std::string& m : caughtMessages)
        all += m + "\n";
    return all;
}

std::vector<std::string> QtMessages::containing(const std::string& words) const
{
    std::vector<std::string> found;
    for (const std::string& m : caughtMessages)
        if (m.find(words) != std::string::npos)
            found.push_back(m);
    return found;
}

bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // handling an event, even with a timeout of 0. The time is looked at between rounds, so a slow
    // handler can overrun it.
    while (!pred()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // With no events waiting, processEvents returns at once; the pause keeps the loop from
        // using a whole processor.
        QThread::msleep(1);
    }
    return true;
}

// A file that is missing or cannot be opened reads as empty, which processEnded and StandInTool
// build on.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> isoRootNames(const std::filesystem::path& image)
{
    constexpr size_t kSector = 2048;
    const std::string bytes = readFile(image);
    // Reads a little-endian number, 0 past the end of the image: the bytes 01 02 00 00 give 513.
    // Each byte goes through uint8_t first, since a signed char of 0x80 or more would spread its
    // sign over the upper bits.
    auto u32 = [&](size_t at) {
        return at + 4 <= bytes.size() ? uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                                            uint32_t(uint8_t(bytes[at + 2])) << 16 |
                                            uint32_t(uint8_t(bytes[at + 3])) << 24
                                      : 0u;
    };
    // The primary volume descriptor (sector 16) holds the root's record at 156.
    const size_t pvd = 16 * kSector;
    if (bytes.size() < pvd + kSector || bytes.compare(pvd + 1, 5, "CD001") != 0)
        return {};
    // In a directory record the extent's sector stands at 2 and its length in bytes at 10, each
    // with its little-endian half first. Sector 20 begins at byte 40960.
    const size_t begin = size_t(u32(pvd + 156 + 2)) * kSector;
    const size_t end = std::min(bytes.size(), begin + u32(pvd + 156 + 10));
    std::vector<std::string> names;
    for (size_t at = begin; at < end;) {
        const size_t length = uint8_t(bytes[at]);
        if (length == 0) {  // records never cross a sector: on to the next
            // From 41000, in sector 20, this goes to 21 * 2048 = 43008.
            at = (at / kSector + 1) * kSector;
            continue;
        }
        const size_t nameLength = uint8_t(bytes[at + 32]);
        std::string name = bytes.substr(at + 33, nameLength);
        // The names of one byte 0 and 1 are the folder itself and its parent. The version is cut
        // off: "README.TXT;1" gives "README.TXT", and a name without ';' stays whole.
        if (name != std::string(1, '\0') && name != std::string(1, '\1'))
            names.push_back(name.substr(0, name.find(';')));
        at += length;
    }
    return names;
}

// GCC defines a macro for it and Clang answers __has_feature. That test is nested because a
// preprocessor without __has_feature could not parse it in the same condition.
bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Runs body on a thread of its own, whose stack size can be chosen, and returns when it is done.
// An exception must not leave body: on that thread nothing catches it, and the program would end.
void runOnSmallStack(const std::function<void()>& body, size_t stackBytes)
{
    // Instrumented frames carry red zones: the same code needs a few times the stack.
    if (underAddressSanitizer())
        stackBytes *= 4;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The system refuses a size below its minimum for a thread.
    if (pthread_attr_setstacksize(&attributes, stackBytes) != 0)
        throw std::runtime_error("stack size refused");
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    pthread_t thread;
    // Passing the caller's object by address works because the join below outlasts the thread.
    int error = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("thread not started");
    pthread_join(thread, nullptr);
}

std::string nestedElements(const std::string& name, int depth)
{
    std::string text;
    // The exact length: "a" at depth 2 gives <a><a>x</a></a>, 2 * (2 + 5) + 1 = 15 characters.
    text.reserve(size_t(depth) * (name.size() * 2 + 5) + 1);
    for (int i = 0; i < depth; ++i)
        text += "<" + name + ">";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</" + name + ">";
    return text;
}

std::filesystem::path programDir()
{
#ifdef REEL_PROGRAM_DIR
    return REEL_PROGRAM_DIR;
#else
    const char* dir = std::getenv("REEL_PROGRAM_DIR");
    return dir ? dir : "";
#endif
}

bool processEnded(int pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may hold spaces or a ')' itself, so the last one
    // is sought: in "42 (a) b) Z 1" the state is the Z two characters after it. A zombie counts as
    // ended although its parent has not collected it.
    const size_t close = stat.rfind(')');
    return stat.empty() || close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

} // namespace testsupport

namespace testsupport {

::testing::AssertionResult matchesReferencePicture(const QImage& image, const QString& path,
                                                   const char* writeVariable)
{
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    // With the variable set, even to nothing, the picture becomes the new reference and nothing is
    // compared.
    if (qEnvironmentVariableIsSet(writeVariable)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        actual.save(path);
        return ::testing::AssertionSuccess() << "written";
    }
    const QImage expected = QImage(path);
    if (expected.isNull())
        return ::testing::AssertionFailure() << "no reference picture " << path.toStdString();
    return picturesMatch(actual, expected, QFileInfo(path).completeBaseName());
}

::testing::AssertionResult picturesMatch(const QImage& image, const QImage& reference, const QString& name)
{
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    const QImage expected = reference.convertToFormat(QImage::Format_ARGB32);
    // The sizes have to agree before the loop, which reads both pictures at the same coordinates.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << name.toStdString() << ": size " << actual.width() << "x"
                                             << actual.height() << ", reference " << expected.width() << "x"
                                             << expected.height();
    int64_t off = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(e)) > 8 || std::abs(qGreen(a) - qGreen(e)) > 8 ||
                std::abs(qBlue(a) - qBlue(e)) > 8 || std::abs(qAlpha(a) - qAlpha(e)) > 8)
                ++off;
        }
    // 0.5 % is one in 200, reckoned in whole numbers: of 100 x 100 pixels 50 may differ (10000 is
    // not more than 10000), while 51 fail.
    if (off * 200 > int64_t(actual.width()) * actual.height()) {
        actual.save(name + "-actual.png");
        return ::testing::AssertionFailure() << name.toStdString() << ": " << off << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport

namespace testsupport {

std::filesystem::path smallDisk()
{
    const char* folder = std::getenv("REEL_SMALL_DISK");
    return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

bool normalUser()
{
    return ::geteuid() != 0;
}

std::string currentTestFilter()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Needs a running test, as there is no test info outside one.
    return std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
}

void expectRunPasses(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess run;
    run.setProcessEnvironment(env);
    // One channel keeps the child's errors among its test output, which is shown whole when a
    // check fails.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, arguments);
    const bool finished = run.waitForFinished(240000);
    if (!finished) {
        run.kill();
        run.waitForFinished(5000);
    }
    const std::string output = QString::fromLocal8Bit(run.readAll()).toStdString();
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(run.exitCode(), 0) << output;
    // The exit code is not enough: a run whose test was skipped, or whose filter matched nothing,
    // also ends with 0.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

void runAsNormalUser()
{
    const std::vector<std::string> command =
        asNormalUser({QCoreApplication::applicationFilePath().toStdString(), currentTestFilter()});
    if (command.empty())
        GTEST_SKIP() << "no user without privileges can be taken here";
    QStringList arguments;
    for (size_t i = 1; i < command.size(); ++i)
        arguments << QString::fromStdString(command[i]);
    expectRunPasses(QString::fromStdString(command[0]), arguments);
}

StandInTool::StandInTool(const std::string& name, const std::string& then) : name_(name)
{
    const std::filesystem::path script = dir_ / name;
    // The script goes to its own folder first, so its files land there wherever the caller started
    // it. The id is written under another name and then moved, so "started" is complete as soon as
    // it exists.
    writeFile(script, "#!/bin/sh\n"
                      "cd \"$(dirname \"$0\")\"\n"
                      "echo $$ > started.tmp && mv started.tmp started\n" +
                          then);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    // Placed first in PATH, the script is found before an installed tool of the same name by
    // whatever is started from now on.
    setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), 1);
}

StandInTool::~StandInTool()
{
    setenv("PATH", oldPath_.c_str(), 1);
    for (const char* file : {"started", "child"}) {
        const int pid = std::atoi(readFile(dir_ / file).c_str());
        // A missing file reads as 0, and kill with 0 would hit this test program's own process
        // group.
        if (pid > 0)
            kill(pid, SIGKILL); // a test that failed leaves nothing running
    }
}

bool StandInTool::Started() const
{
    return std::filesystem::exists(dir_ / "started");
}

bool StandInTool::Ended() const
{
    for (const char* file : {"started", "child"}) {
        const int pid = std::atoi(readFile(dir_ / file).c_str());
        if (pid > 0 && !processEnded(pid))
            return false;
    }
    // With neither file there the loop finds nothing running, but a tool that has not started has
    // not ended either.
    return Started();
}

std::vector<std::string> asNormalUser(const std::vector<std::string>& command)
{
    // Without root's id the command already runs as wanted and is handed back as it is. An empty
    // result means that no such user can be had, and the caller has to check for it.
    if (geteuid() != 0)
        return command;
    const std::vector<std::string> prefix = {"unshare", "--user", "--map-user=1000", "--map-group=1000"};
    // Tried once per test program by running "true" in such a namespace; later calls use the same
    // answer.
    static const bool available = [&] {
        QProcess probe;
        QStringList arguments;
        for (size_t i = 1; i < prefix.size(); ++i)
            arguments << QString::fromStdString(prefix[i]);
        probe.start(QString::fromStdString(prefix[0]), arguments << "true");
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }();
    if (!available)
        return {};
    std::vector<std::string> wrapped = prefix;
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

namespace {

// The current test again on a file system of its own mounted with options.
void RunOnOwnDisk(const std::filesystem::path& dir, const QString& options)
{
    QProcess probe;
    // Mounting needs root's rights, which a user namespace gives to the mapped root; so
    // normalUser() is false in the run on the small disk.
    probe.start("unshare", {"--user", "--map-root-user", "--mount", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no user and mount namespaces here for a small disk";
    const std::filesystem::path folder = dir / "small";
    std::filesystem::create_directories(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REEL_SMALL_DISK", QString::fromStdString(folder.string()));
    // Folder, program and filter reach the shell as $0, $1 and $2 and are not pasted into its
    // script, so spaces in them do no harm. The exec makes the test's exit code the run's own. The
    // mount lives in the namespace and goes with it, so nothing is unmounted here.
    expectRunPasses("unshare",
                    {"--user", "--map-root-user", "--mount", "sh", "-c",
                     "mount -t tmpfs -o " + options + " tmpfs \"$0\" && exec \"$1\" \"$2\"",
                     QString::fromStdString(folder.string()), QCoreApplication::applicationFilePath(),
                     QString::fromStdString(currentTestFilter())},
                    env);
}

} // namespace

void runOnSmallDisk(const std::filesystem::path& dir, const std::string& size)
{
    RunOnOwnDisk(dir, "size=" + QString::fromStdString(size));
}

void runOnReadOnlyDisk(const std::filesystem::path& dir)
{
    RunOnOwnDisk(dir, "size=64k,ro");
}

} // namespace testsupport

namespace testsupport {

namespace {

std::vector<std::string> PidSpacePrefix()
{
    // The new pid namespace holds for children of unshare, not for itself, hence --fork. With
    // --kill-child, killing unshare, as Holder does, takes the command along.
    std::vector<std::string> prefix = {"unshare", "--pid", "--fork", "--kill-child"};
    // A pid namespace needs privileges a normal user has in a user namespace.
    if (::geteuid() != 0)
        prefix.insert(prefix.begin() + 1, {"--user", "--map-root-user"});
    return prefix;
}

} // namespace

std::vector<std::string> inOwnPidSpace(const std::vector<std::string>& command, bool highPid)
{
    std::vector<std::string> wrapped = PidSpacePrefix();
    // Sets the last id given out to 100 below the limit: with 32768 that is 32668, so the command,
    // started as a new process by the &, gets an id just above it. If the write is refused, the
    // command still runs, with ordinary ids. The last "sh" becomes $0 and the command $@.
    if (highPid)
        wrapped.insert(wrapped.end(), {"sh", "-c",
                                       "echo $(( $(cat /proc/sys/kernel/pid_max) - 100 )) > /proc/sys/kernel/ns_last_pid "
                                       "2>/dev/null; \"$@\" & wait",
                                       "sh"});
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

std::string Holder::WhyNoPidSpace()
{
    // Empty when a pid namespace can be had, else the reason in words. Found out once per test
    // program.
    static const std::string why = [] {
        std::vector<std::string> probe = PidSpacePrefix();
        QStringList arguments;
        for (size_t i = 1; i < probe.size(); ++i)
            arguments << QString::fromStdString(probe[i]);
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QString::fromStdString(probe[0]), arguments << "true");
        if (!run.waitForFinished(10000))
            return std::string("unshare did not start or end");
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            return "this machine gives no pid namespace (unshare --pid --fork: " +
                   QString::fromLocal8Bit(run.readAll()).trimmed().toStdString() + ")";
        return std::string();
    }();
    return why;
}

Holder::Holder(const std::string& task, PidSpace space)
{
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string filter = currentTestFilter();
    const std::vector<std::string> command =
        space == PidSpace::Shared ? std::vector<std::string>{self, filter}
                                  : inOwnPidSpace({self, filter}, space == PidSpace::OwnWithHighPid);
    const std::string taskVariable = "REEL_HOLD=" + task;
    const std::string replyVariable = "REEL_HOLD_REPLY=" + (dir_ / "told").string();
    // The holder is killed, so its own run leaves its temporary files (the
    // fixture's folders) where this holder removes them.
    const std::string tempVariable = "TMPDIR=" + dir_.path().string();
    // Arguments and environment are laid out before the fork, since the child of a program with
    // several threads should do little but exec. The pointers lead into the strings above, which
    // must stay unchanged until then.
    std::vector<char*> argv, env;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // Put before the inherited variables, so that a search from the front finds these first, even
    // where TMPDIR was already set.
    env.push_back(const_cast<char*>(taskVariable.c_str()));
    env.push_back(const_cast<char*>(replyVariable.c_str()));
    env.push_back(const_cast<char*>(tempVariable.c_str()));
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(nullptr);
    const std::string output = (dir_ / "output").string();
    pid_ = ::fork();
    // In the child. Should the exec fail, _exit leaves at once, without running this copy's exit
    // handlers or going on with the test.
    if (pid_ == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execvpe(argv[0], argv.data(), env.data());
        ::_exit(127);
    }
}

Holder::~Holder()
{
    Kill();
}

std::string Holder::Told()
{
    const std::filesystem::path told = dir_ / "told";
    // The second condition spares the full wait when the holder dies before it answers; what it
    // printed is then shown below.
    if (!pumpUntil([&] { return std::filesystem::exists(told) || processEnded(pid_); }, std::chrono::seconds(30)))
        return {};
    // Its id as seen from here (it may be another in its own namespace),
    // then what it told.
    std::string text = readFile(told);
    const size_t line = text.find('\n');
    if (line == std::string::npos) {
        std::cerr << "The holder told nothing; it wrote:\n" << readFile(dir_ / "output");
        return {};
    }
    // From "4711\nready\n" the id 4711 is kept for Kill() and "ready" is returned.
    holderPid_ = std::atoi(text.c_str());
    text.erase(0, line + 1);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void Holder::Kill()
{
    // Lets the destructor follow an earlier Kill(), and covers a failed fork: kill with -1 would
    // signal every process this user may signal.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // In a namespace of its own the holder goes a moment after the process
    // started here: held until then.
    if (holderPid_ > 0)
        pumpUntil([&] { return processEnded(holderPid_); }, std::chrono::seconds(10));
}

std::string holdTask()
{
    // Set by Holder for the run it starts; empty in an ordinary run, which is how a test tells the
    // two apart.
    const char* task = std::getenv("REEL_HOLD");
    return task ? task : "";
}

void holdAndTell(const std::string& text)
{
    // To be called in a run that Holder started, since the variable must be set.
    const std::string reply = std::getenv("REEL_HOLD_REPLY");
    // The system's /proc names this process by its id outside any pid
    // namespace it was given.
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self", ec).string();
    writeFile(reply + ".tmp", (self.empty() ? std::to_string(::getpid()) : self) + "\n" + text + "\n");
    // A rename within one folder is a single step, so Told() finds either no file or the whole
    // text.
    std::filesystem::rename(reply + ".tmp", reply);
    // Does not return, so whatever the caller holds stays held until the process is killed; the
    // loop goes back to waiting after a signal that was handled.
    for (;;)
        ::pause();
}

OtherUsersBlocks::~OtherUsersBlocks()
{
    for (const std::string& name : names_)
        ::shm_unlink(("/" + name).c_str());
}

bool OtherUsersBlocks::CanTake()
{
    // Giving a block to another user takes root's rights.
    return ::geteuid() == 0;
}

void OtherUsersBlocks::Take(const std::string& name)
{
    // O_EXCL makes an existing block of that name fail the test; it is not recorded then, so the
    // destructor leaves it alone.
    const int fd = ::shm_open(("/" + name).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << name << ": " << std::strerror(errno);
    // Recorded before the owner changes, so the block is removed even if that fails.
    names_.push_back(name);
    EXPECT_EQ(::fchown(fd, kUser, kUser), 0) << name;
    ::close(fd);
}

bool OtherUsersBlocks::StillTheirs(const std::string& name)
{
    struct stat st {};
    // Linux shows shared memory blocks as files in this folder. Take() gives its block no size, so
    // a size other than 0 means that someone has used it since.
    return ::stat(("/dev/shm/" + name).c_str(), &st) == 0 && st.st_uid == kUser && st.st_size == 0;
}

} // namespace testsupport

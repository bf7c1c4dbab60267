// Small helpers shared by the test programs.
#pragma once
class QImage;
class QString;
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Pumps the GUI thread's events until pred() holds or the timeout passes.
bool pumpUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// True in a build under AddressSanitizer, whose allocator holds freed memory
// back and whose frames are larger: memory and stack figures mean little there.
bool underAddressSanitizer();

// Runs body on a new thread whose stack holds only stackBytes (worker threads
// of the program have small stacks) and waits for it. Under AddressSanitizer,
// whose frames are larger, the thread gets four times as much.
void runOnSmallStack(const std::function<void()>& body, size_t stackBytes = 256 * 1024);

// Elements named name nested depth deep, innermost holding "x".
std::string nestedElements(const std::string& name, int depth);

// Compares a picture with the reference PNG at path: at most 8 per channel on
// at most 0.5 % of the pixels (a picture that differs is saved beside the test
// as <name>-actual.png). With the environment variable writeVariable set, the
// picture is written as the reference instead, to be looked over and committed.
::testing::AssertionResult matchesReferencePicture(const QImage& image, const QString& path,
                                                   const char* writeVariable);

// The names in the root folder of an ISO 9660 image's primary volume, as
// the image records them without their ";1" version; empty when the image
// cannot be read.
std::vector<std::string> isoRootNames(const std::filesystem::path& image);
// A real disk that fills up, without privileges: the folder of a small file
// system the current test runs on when runOnSmallDisk (or runOnReadOnlyDisk)
// started it again, in a user and mount namespace of its own; empty in the
// first run.
std::filesystem::path smallDisk();
// Runs the current test again as a process of its own, in such a namespace
// with a file system of size (e.g. "256k") mounted over a fresh folder under
// dir, and checks that it passed there. Skips the test where the system
// gives no such namespaces. A test starts with
//   if (testsupport::smallDisk().empty()) return testsupport::runOnSmallDisk(dir, "256k");
void runOnSmallDisk(const std::filesystem::path& dir, const std::string& size);
// The same with an empty file system mounted read-only: every write there
// fails with "Read-only file system", whoever writes.
void runOnReadOnlyDisk(const std::filesystem::path& dir);

// True when the test runs without the privileges that pass every permission
// bit: as a normal user, or as the user runAsNormalUser takes.
bool normalUser();
// Runs the current test again as a process of its own through asNormalUser
// (below) and checks that it passed there, so that a folder's permission
// bits (a folder of mode 555) hold as they do for a user. Skips where no
// such user can be taken. A test starts with
//   if (!testsupport::normalUser()) return testsupport::runAsNormalUser();
void runAsNormalUser();

// "--gtest_filter=" and the current test's name: what runs it alone again.
std::string currentTestFilter();
// Runs a command that runs the current test again (currentTestFilter) and
// expects it to pass, within 4 minutes; its output is shown when not.
void expectRunPasses(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// A program put in place of an outside tool (dvdauthor, spumux, genisoimage)
// through PATH for the object's life: it notes that it started, then runs
// `then` (shell text), by default starting a child that, like itself, never
// ends.
class StandInTool {
public:
    explicit StandInTool(const std::string& name,
                         const std::string& then = "sleep 1000 &\necho $! > child\nwait\n");
    ~StandInTool();
    StandInTool(const StandInTool&) = delete;
    StandInTool& operator=(const StandInTool&) = delete;

    bool Started() const;
    // The stand-in and its child have both ended.
    bool Ended() const;

private:
    TempDir dir_;
    std::string name_;
    std::string oldPath_;
};

// The command that runs a program as a user without privileges over files,
// also where the tests run as root: for a normal user the command as it is;
// for root, through a user namespace of its own that maps root onto an
// ordinary user id, so that file modes bind the program (it has no
// capabilities) while what it makes is still root's. Empty where the system
// gives root no such namespaces (the test then skips).
std::vector<std::string> asNormalUser(const std::vector<std::string>& command);

// Keeps what Qt prints (warnings and the like) while it lives, instead of
// letting it reach the console.
class QtMessages {
public:
    QtMessages();
    ~QtMessages();
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;
    // Every message so far, one per line.
    std::string text() const;
    // The messages that hold the given words.
    std::vector<std::string> containing(const std::string& words) const;
};

// Another process that holds what the current test tells it to make until it
// is killed: the current test run again (its own --gtest_filter) with the
// task in its environment, alone or in a pid namespace of its own. The test
// starts with
//   if (!testsupport::holdTask().empty()) testsupport::holdAndTell(<make what holdTask() says>);
// and the run that is not a holder goes on past it.
enum class PidSpace {
    Shared,         // the test's own
    OwnAsPidOne,    // a new pid namespace, the holder its first process
    OwnWithHighPid, // a new pid namespace, the holder given a high id (one no process has outside)
};
// The command run in a pid namespace of its own, as its first process or
// (highPid) with a high id, one that no process outside has; in a user
// namespace too where the test runs without privileges. The namespace ends,
// and all in it, when the process started for the command is killed.
std::vector<std::string> inOwnPidSpace(const std::vector<std::string>& command, bool highPid);
class Holder {
public:
    explicit Holder(const std::string& task, PidSpace space = PidSpace::Shared);
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    // What the holder told once it holds; empty when it did not within 30 s.
    std::string Told();
    // Ends the holder (and its pid namespace) with SIGKILL, waited for.
    void Kill();
    // Empty where pid namespaces can be had here, else why not.
    static std::string WhyNoPidSpace();

private:
    TempDir dir_;
    int pid_ = -1;
    int holderPid_ = -1;
};
// The task of this run when it is a holder; empty in the test's own run.
std::string holdTask();
// Tells the test what is held (a line of text), then waits to be killed.
[[noreturn]] void holdAndTell(const std::string& text);

// Shared-memory names in /dev/shm made first by another local user (nobody,
// 65534), as empty blocks of theirs, as anyone may make names there; removed
// with the object. Only root can make blocks of another user here: a test
// skips where CanTake() is false.
class OtherUsersBlocks {
public:
    static constexpr unsigned kUser = 65534;
    OtherUsersBlocks() = default;
    ~OtherUsersBlocks();
    OtherUsersBlocks(const OtherUsersBlocks&) = delete;
    OtherUsersBlocks& operator=(const OtherUsersBlocks&) = delete;

    static bool CanTake();
    // Makes the block of that name theirs; a failure fails the test.
    void Take(const std::string& name);
    // The block is there still, theirs and empty as they made it.
    static bool StillTheirs(const std::string& name);

private:
    std::vector<std::string> names_;
};

// The program folder of the build (executable, libraries, tools, data).
std::filesystem::path programDir();

// A process has ended: it is gone, or a zombie waiting for whoever reaps it.
bool processEnded(int pid);

} // namespace testsupport

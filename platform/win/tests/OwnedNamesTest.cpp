// What a copy of the program keeps outside its own folders is named and
// marked as its own and held while it runs: a later start removes what real
// processes killed with SIGKILL left, and nothing else, whatever looks like
// it: the user's own files and folders, links, what another user owns, what
// a running process holds (in its pid namespace or another one).
#include "WinOwnedNames.h"
#include "WinSharedMemory.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr char kPrefix[] = "vobsmith";

std::string BlockKind()
{
    return "reeltest_block-" + std::to_string(::getuid());
}

// What a holder process makes: "folder <dir>" a marked folder holding a file
// and a subfolder, "block <name>" a hand-over block. It tells the path.
std::string Make(const std::string& task)
{
    static win::OwnedFolder folder;
    static win::SharedMemory block;
    if (task.rfind("folder ", 0) == 0) {
        if (!folder.MakeTemp(task.substr(7), kPrefix))
            return {};
        fs::create_directories(folder.path() / "VIDEO_TS");
        testsupport::writeFile(folder.path() / "VIDEO_TS" / "VTS_01_1.VOB", "vob");
        testsupport::writeFile(folder.path() / "dvdauthor.xml", "<dvdauthor/>");
        return folder.path().string();
    }
    if (task.rfind("block ", 0) == 0)
        return block.Create(task.substr(6), 64) ? "/dev/shm/" + task.substr(6) : std::string();
    return {};
}

void HoldWhenAsked()
{
    if (!testsupport::holdTask().empty())
        testsupport::holdAndTell(Make(testsupport::holdTask()));
}

struct Entries {
    std::vector<fs::path> stay, go;
};

// Checks a sweep of dir: what must go went, and was told; what must stay
// stayed, what it holds too.
void ExpectSwept(const win::SweepResult& swept, const Entries& entries)
{
    std::vector<fs::path> told = swept.removed;
    std::sort(told.begin(), told.end());
    std::vector<fs::path> gone = entries.go;
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(told, gone);
    for (const fs::path& path : entries.go)
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    for (const fs::path& path : entries.stay)
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path << " was removed";
}

TEST(OwnedNames, NamesOfExactlyTheShapeTheProgramMakes)
{
    using win::NameTail;
    const struct {
        const char* name;
        NameTail tail;
        bool owned;
    } cases[] = {
        {"vobsmith-123-ab12CD", NameTail::Random, true},
        {"vobsmith-2024-photos", NameTail::Random, true}, // a name the mark tells apart
        {"vobsmith-123-ab12c", NameTail::Random, false},
        {"vobsmith-123-ab12cde", NameTail::Random, false},
        {"vobsmith-123-ab.2cd", NameTail::Random, false},
        {"vobsmith-123-", NameTail::Random, false},
        {"vobsmith-0123-ab12cd", NameTail::Random, false},
        {"vobsmith-0-ab12cd", NameTail::Random, false},
        {"vobsmith-2147483648-ab12cd", NameTail::Random, false},
        {"vobsmith--ab12cd", NameTail::Random, false},
        {"vobsmithx-1-ab12cd", NameTail::Random, false},
        {"buttonloom-1-ab12cd", NameTail::Random, false},
        {"vobsmith-1-2026-01-02-030405", NameTail::Stamp, true},
        {"vobsmith-1-2026-01-02-030405-2", NameTail::Stamp, true},
        {"vobsmith-1-2026-01-02-030405-1", NameTail::Stamp, false},
        {"vobsmith-1-2026-01-02-030405-notes", NameTail::Stamp, false},
        {"vobsmith-31091-notes", NameTail::Stamp, false},
        {"vobsmith-1-2026-01-02", NameTail::Stamp, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::IsOwnedName(c.name, kPrefix, c.tail), c.owned) << c.name;
    EXPECT_EQ(win::OwnedPrefix(kPrefix), "vobsmith-" + std::to_string(::getpid()) + "-");
}

// The real leftovers of processes killed with SIGKILL go, each told; beside
// them the look-alikes stay: folders of the right name without a mark,
// marks that are links, FIFOs or the user's own text, links at the right
// names (and where they point), the folders of running processes, the one
// the caller keeps, and a killed process's folder reached through a link
// inside another.
TEST(OwnedNames, OnlyTheMarkedLeftoversOfKilledProcessesGo)
{
    HoldWhenAsked();
    testsupport::TempDir dir, elsewhere;
    Entries e;
    auto holder = [&](testsupport::Holder& h) {
        const fs::path made = h.Told();
        EXPECT_FALSE(made.empty()) << "the holder made nothing";
        return made;
    };
    testsupport::Holder killed("folder " + dir.path().string()), kept("folder " + dir.path().string()),
        running("folder " + dir.path().string()), outside("folder " + elsewhere.path().string());
    const fs::path killedFolder = holder(killed), keptFolder = holder(kept), runningFolder = holder(running),
                   outsideFolder = holder(outside);
    killed.Kill();
    kept.Kill();
    outside.Kill();
    e.go.push_back(killedFolder);
    e.stay.insert(e.stay.end(), {keptFolder, runningFolder, outsideFolder / "dvdauthor.xml"});
    // Inside the killed one, a link to the user's files: removed, not followed.
    fs::create_directory_symlink(elsewhere.path(), killedFolder / "VIDEO_TS" / "link");
    testsupport::writeFile(elsewhere / "mine.txt", "mine");
    e.stay.push_back(elsewhere / "mine.txt");
    // Held by this very process.
    win::OwnedFolder own;
    ASSERT_TRUE(own.MakeTemp(dir.path(), kPrefix));
    e.stay.push_back(own.path());

    // The user's look-alikes, each with something inside.
    auto folder = [&](const std::string& name) {
        fs::create_directories(dir / name / "inside");
        testsupport::writeFile(dir / name / "inside" / "photo.jpg", "photo");
        e.stay.push_back(dir / name / "inside" / "photo.jpg");
        return dir / name;
    };
    folder("vobsmith-2024-photos");
    folder("vobsmith-31091-notes");
    testsupport::writeFile(dir / "vobsmith-123-abc123", "a file of that name");
    e.stay.push_back(dir / "vobsmith-123-abc123");
    // Marks the program did not make: the user's own text, a FIFO, a link
    // to the mark of a killed process's folder.
    testsupport::writeFile(folder("vobsmith-124-mytext") / win::kOwnerMarkName, "my notes\n");
    ASSERT_EQ(::mkfifo((folder("vobsmith-125-fifo00") / win::kOwnerMarkName).c_str(), 0600), 0);
    fs::create_symlink(outsideFolder / win::kOwnerMarkName, folder("vobsmith-126-linked") / win::kOwnerMarkName);
    // A link at a leftover's name, to a killed process's folder elsewhere.
    fs::create_directory_symlink(outsideFolder, dir / "vobsmith-127-link00");
    e.stay.push_back(dir / "vobsmith-127-link00");

    ExpectSwept(win::RemoveLeftovers(dir.path(), kPrefix, win::NameTail::Random, keptFolder), e);
    EXPECT_TRUE(win::RemoveLeftovers(dir / "missing", kPrefix, win::NameTail::Random).removed.empty());
}

// What another user owns stays: their folder at a leftover's name with a
// mark of theirs, and a mark of theirs planted into a folder of ours; a
// killed process's folder that another user put a file into loses what is
// ours, keeps the rest and its mark, and the sweep tells why.
TEST(OwnedNames, WhatAnotherUserOwnsStays)
{
    HoldWhenAsked();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files of another user here";
    testsupport::TempDir dir;
    const uid_t other = 65534;
    testsupport::Holder theirs("folder " + dir.path().string()), mixed("folder " + dir.path().string());
    const fs::path theirFolder = theirs.Told(), mixedFolder = mixed.Told();
    ASSERT_FALSE(theirFolder.empty());
    ASSERT_FALSE(mixedFolder.empty());
    theirs.Kill();
    mixed.Kill();
    for (const fs::path& entry : fs::recursive_directory_iterator(theirFolder))
        ASSERT_EQ(::lchown(entry.c_str(), other, other), 0);
    ASSERT_EQ(::lchown(theirFolder.c_str(), other, other), 0);
    testsupport::writeFile(mixedFolder / "theirs.txt", "theirs");
    ASSERT_EQ(::lchown((mixedFolder / "theirs.txt").c_str(), other, other), 0);
    // Ours, with their mark in it (its text right, its lock free).
    win::OwnedFolder ours;
    ASSERT_TRUE(ours.MakeTemp(dir.path(), kPrefix, 4242));
    const fs::path oursPath = ours.path();
    ours.Release();
    ASSERT_EQ(::lchown((oursPath / win::kOwnerMarkName).c_str(), other, other), 0);

    const win::SweepResult swept = win::RemoveLeftovers(dir.path(), kPrefix, win::NameTail::Random);
    EXPECT_TRUE(swept.removed.empty());
    EXPECT_TRUE(fs::exists(theirFolder / "dvdauthor.xml"));
    EXPECT_TRUE(fs::exists(oursPath / win::kOwnerMarkName));
    EXPECT_TRUE(fs::exists(mixedFolder / "theirs.txt"));
    EXPECT_TRUE(fs::exists(mixedFolder / win::kOwnerMarkName)) << "the mark went with the folder still there";
    EXPECT_FALSE(fs::exists(mixedFolder / "dvdauthor.xml"));
    ASSERT_EQ(swept.failures.size(), 1u);
    EXPECT_EQ(swept.failures[0], (mixedFolder / "theirs.txt").string() + ": it belongs to another user");
}

// A copy in a pid namespace of its own (a container sharing the folder):
// while it runs its folder stays, though no process outside has its id; the
// folder of one killed there as pid 1, an id that always runs outside, goes.
TEST(OwnedNames, TheLockTellsACopyInAnotherPidNamespace)
{
    HoldWhenAsked();
    if (const std::string why = testsupport::Holder::WhyNoPidSpace(); !why.empty())
        GTEST_SKIP() << why;
    testsupport::TempDir dir;
    testsupport::Holder running("folder " + dir.path().string(), testsupport::PidSpace::OwnWithHighPid);
    testsupport::Holder first("folder " + dir.path().string(), testsupport::PidSpace::OwnAsPidOne);
    const fs::path runningFolder = running.Told(), firstFolder = first.Told();
    ASSERT_FALSE(runningFolder.empty());
    ASSERT_FALSE(firstFolder.empty());
    EXPECT_EQ(firstFolder.filename().string().rfind(win::OwnedPrefix(kPrefix, 1), 0), 0u) << firstFolder;
    // Its id is (where the system lets the namespace choose) one that no
    // process has out here: only the lock can tell that it runs.
    const int id = std::stoi(runningFolder.filename().string().substr(sizeof kPrefix));
    SCOPED_TRACE(::kill(id, 0) == 0 ? "the running copy's id is one of a process out here too" : "");

    first.Kill();
    ExpectSwept(win::RemoveLeftovers(dir.path(), kPrefix, win::NameTail::Random),
                {{runningFolder / "dvdauthor.xml"}, {firstFolder}});
    running.Kill();
    ExpectSwept(win::RemoveLeftovers(dir.path(), kPrefix, win::NameTail::Random), {{}, {runningFolder}});
}

// Hand-over blocks are locked themselves: a killed holder's block goes, a
// running one's stays, and so does one that has no size yet (a block being
// made, locked a moment later).
TEST(OwnedNames, AKilledProcesssBlockGoesARunningOnesStays)
{
    HoldWhenAsked();
    const std::string killedName = win::OwnedPrefix(BlockKind(), 7001) + win::RandomTail();
    const std::string runningName = win::OwnedPrefix(BlockKind(), 7002) + win::RandomTail();
    const std::string emptyName = win::OwnedPrefix(BlockKind(), 7003) + win::RandomTail();
    testsupport::Holder killed("block " + killedName), running("block " + runningName);
    ASSERT_EQ(killed.Told(), "/dev/shm/" + killedName);
    ASSERT_EQ(running.Told(), "/dev/shm/" + runningName);
    killed.Kill();
    const int fd = ::shm_open(("/" + emptyName).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    ExpectSwept(win::SharedMemory::RemoveLeftovers(BlockKind()),
                {{"/dev/shm/" + runningName, "/dev/shm/" + emptyName}, {"/dev/shm/" + killedName}});
    running.Kill();
    ExpectSwept(win::SharedMemory::RemoveLeftovers(BlockKind()), {{"/dev/shm/" + emptyName}, {"/dev/shm/" + runningName}});
    ::shm_unlink(("/" + emptyName).c_str());
    // A block's name is never taken over from its holder.
    win::SharedMemory first, second;
    ASSERT_TRUE(first.Create(runningName, 64));
    EXPECT_FALSE(second.Create(runningName, 64));
    EXPECT_EQ(errno, EEXIST);
}

// A folder this process holds goes with its object; one released stays,
// marked, for a later start; one kept by its user loses its mark only.
TEST(OwnedNames, AHeldFolderGoesReleasedOrKeptAsAsked)
{
    testsupport::TempDir dir;
    fs::path removed, released, kept;
    {
        win::OwnedFolder a, b, c;
        ASSERT_TRUE(a.MakeTemp(dir.path(), kPrefix));
        ASSERT_TRUE(b.MakeTemp(dir.path(), kPrefix));
        ASSERT_TRUE(c.MakeTemp(dir.path(), kPrefix));
        removed = a.path(), released = b.path();
        testsupport::writeFile(a.path() / "file", "x");
        EXPECT_EQ(win::ProbeMark(a.path() / win::kOwnerMarkName), win::MarkState::Live);
        b.Release();
        EXPECT_EQ(win::ProbeMark(released / win::kOwnerMarkName), win::MarkState::Gone);
        kept = dir / "2026-01-02-030405";
        fs::rename(c.path(), kept);
        c.Keep(kept);
    }
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_TRUE(fs::exists(released / win::kOwnerMarkName));
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_TRUE(fs::is_empty(kept));
}

// A held folder is reached through its handle, by this process and by the
// programs it starts, whatever lies at its name by then: a folder put there
// in its place after it was moved away gets nothing.
TEST(OwnedNames, AHeldFolderIsReachedThroughItsHandleWhateverLiesAtItsName)
{
    testsupport::TempDir dir;
    win::OwnedFolder job;
    ASSERT_TRUE(job.MakeTemp(dir.path(), kPrefix));
    const fs::path handle = job.HandlePath();
    EXPECT_EQ(handle.string().rfind("/proc/", 0), 0u) << handle;
    const fs::path moved = dir / "moved";
    fs::rename(job.path(), moved);
    fs::create_directory(job.path());
    testsupport::writeFile(handle / "slide0.mpg", "title");
    ASSERT_EQ(std::system(("echo menu > '" + (handle / "menu0.mpg").string() + "'").c_str()), 0);
    EXPECT_EQ(testsupport::readFile(moved / "slide0.mpg"), "title");
    EXPECT_EQ(testsupport::readFile(moved / "menu0.mpg"), "menu\n");
    EXPECT_TRUE(fs::is_empty(job.path()));
    job.Keep(moved);
}

// Emptied of its files, a held folder keeps its folders, its mark and its
// hold; a link inside goes without what it points to.
TEST(OwnedNames, RemovingAFoldersFilesKeepsItsFoldersAndItsMark)
{
    testsupport::TempDir dir, elsewhere;
    win::OwnedFolder job;
    ASSERT_TRUE(job.MakeTemp(dir.path(), kPrefix));
    fs::create_directories(job.path() / "VIDEO_TS");
    testsupport::writeFile(job.path() / "VIDEO_TS" / "VIDEO_TS.IFO", "ifo");
    testsupport::writeFile(job.path() / "slide0.mpg", "mpg");
    testsupport::writeFile(job.path() / "dvdauthor.xml", "xml");
    testsupport::writeFile(elsewhere / "precious.txt", "keep");
    fs::create_symlink(elsewhere / "precious.txt", job.path() / "link.mpg");

    EXPECT_EQ(job.RemoveFiles(), 3);
    EXPECT_EQ(testsupport::readFile(job.path() / "VIDEO_TS" / "VIDEO_TS.IFO"), "ifo");
    EXPECT_FALSE(fs::exists(job.path() / "slide0.mpg"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(job.path() / "link.mpg")));
    EXPECT_EQ(testsupport::readFile(elsewhere / "precious.txt"), "keep");
    EXPECT_EQ(win::ProbeMark(job.path() / win::kOwnerMarkName), win::MarkState::Live);
}

// Who holds a name, as a failure tells it: the kind of entry and its owner.
TEST(OwnedNames, WhatHoldsANameIsToldWithItsOwner)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "link");
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::string me = " of user " + std::string(user->pw_name) + " (" + std::to_string(::geteuid()) + ")";
    EXPECT_EQ(win::NameHolder(dir / "file"), "a file" + me);
    EXPECT_EQ(win::NameHolder(dir / "folder"), "a folder" + me);
    EXPECT_EQ(win::NameHolder(dir / "link"), "a link" + me);
    EXPECT_EQ(win::NameHolder(dir / "missing"), "");
}

} // namespace

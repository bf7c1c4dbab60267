// Leftovers named with the process they belong to: what a process that is
// gone (killed, or a zombie nobody reaped) left is removed, what a running
// process holds stays, and names of another form are never touched.
#include "WinOwnedNames.h"
#include "WinSharedMemory.h"
#include "WinProcess.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A process that has ended and was reaped, one that runs, and one that ended
// and waits to be reaped.
struct Processes {
    win::Process dead, alive;
    pid_t zombie = 0;

    Processes()
    {
        EXPECT_TRUE(dead.Start({"sleep", "60"}));
        EXPECT_TRUE(alive.Start({"sleep", "60"}));
        dead.Kill();
        dead.Wait();
        zombie = ::fork();
        if (zombie == 0)
            ::_exit(0);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return testsupport::processEnded(zombie); }));
    }
    ~Processes()
    {
        alive.Kill();
        alive.Wait();
        ::waitpid(zombie, nullptr, 0);
    }
};

TEST(OwnedNames, AProcessIsGoneOnlyWhenNothingOfItRuns)
{
    Processes p;
    EXPECT_TRUE(win::ProcessGone(p.dead.Pid()));
    EXPECT_TRUE(win::ProcessGone(p.zombie));
    EXPECT_FALSE(win::ProcessGone(p.alive.Pid()));
    EXPECT_FALSE(win::ProcessGone(::getpid()));
    EXPECT_FALSE(win::ProcessGone(1));
    EXPECT_EQ(win::OwnedPrefix("vobsmith"), "vobsmith-" + std::to_string(::getpid()) + "-");
    const std::pair<const char*, int> names[] = {{"vobsmith-123-ab12cd", 123}, {"vobsmith-123-", 123},
                                                 {"vobsmith-123", 0},        {"vobsmith--ab12cd", 0},
                                                 {"vobsmith-x1-ab", 0},      {"vobsmith-99999999999-a", 0},
                                                 {"buttonloom-123-ab", 0},   {"vobsmith-0-ab", 0}};
    for (const auto& [name, owner] : names)
        EXPECT_EQ(win::OwnerOf(name, "vobsmith"), owner) << name;
}

TEST(OwnedNames, OnlyTheLeftoversOfGoneProcessesAreRemoved)
{
    testsupport::TempDir dir;
    Processes p;
    auto make = [&](const std::string& name, bool folder) {
        if (folder) {
            fs::create_directories(dir / name / "inside");
            testsupport::writeFile(dir / name / "inside" / "dvdauthor.xml", "<dvdauthor/>");
        } else {
            testsupport::writeFile(dir / name, "output");
        }
    };
    struct Case {
        std::string name;
        bool folder;
        bool removed;
    } cases[] = {
        {win::OwnedPrefix("vobsmith", p.dead.Pid()) + "a1b2c3", true, true},
        {win::OwnedPrefix("vobsmith", p.zombie) + "d4e5f6", true, true},
        {win::OwnedPrefix("vobsmith", p.dead.Pid()) + "g7h8i9", false, true},
        {win::OwnedPrefix("vobsmith", p.alive.Pid()) + "j1k2l3", true, false},
        {win::OwnedPrefix("vobsmith", ::getpid()) + "m4n5o6", false, false},
        {win::OwnedPrefix("buttonloom", p.dead.Pid()) + "p7q8r9", true, false},
        {"vobsmith-a1b2c3", true, false},
        // What a gone process handed on (the one entry the caller keeps).
        {win::OwnedPrefix("vobsmith", p.dead.Pid()) + "s1t2u3", true, false},
    };
    for (const Case& c : cases)
        make(c.name, c.folder);
    // A link named as a leftover goes, never what it points to.
    const fs::path target = dir / "kept";
    fs::create_directories(target);
    testsupport::writeFile(target / "file", "mine");
    fs::create_directory_symlink(target, dir / (win::OwnedPrefix("vobsmith", p.dead.Pid()) + "link00"));

    const fs::path handedOn = dir / (win::OwnedPrefix("vobsmith", p.dead.Pid()) + "s1t2u3");
    EXPECT_EQ(win::RemoveLeftoversOfGoneProcesses(dir.path(), "vobsmith", handedOn), 4);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_EQ(testsupport::readFile(target / "file"), "mine");
    EXPECT_EQ(win::RemoveLeftoversOfGoneProcesses(dir / "missing", "vobsmith"), 0);
}

TEST(OwnedNames, SharedMemoryOfAKilledProcessIsRemovedAndARunningOnesStays)
{
    Processes p;
    const std::string kind = "reeltest_block-" + std::to_string(::getuid());
    auto block = [&](int owner) {
        const std::string name = "/" + win::OwnedPrefix(kind, owner) + "1";
        const int fd = ::shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
        EXPECT_GE(fd, 0) << name;
        ::close(fd);
        return name;
    };
    const std::string deadBlock = block(p.dead.Pid()), aliveBlock = block(p.alive.Pid());
    EXPECT_EQ(win::SharedMemory::RemoveLeftovers(kind), 1);
    win::SharedMemory opened;
    EXPECT_FALSE(opened.Open(deadBlock));
    EXPECT_EQ(::shm_unlink(aliveBlock.c_str()), 0) << "the running process's block was removed";
}

} // namespace

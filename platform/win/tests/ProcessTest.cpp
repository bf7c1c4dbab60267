#include "WinProcess.h"
#include "WinSharedMemory.h"

#include "TestSupport.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Process, ExitCodesAndSignalsAreReported)
{
    EXPECT_EQ(win::RunProcess({"true"}), 0);
    EXPECT_EQ(win::RunProcess({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(win::RunProcess({"/nonexistent/program"}), -1);

    win::Process p;
    ASSERT_TRUE(p.Start({"sleep", "30"}));
    EXPECT_EQ(p.Wait(20), WAIT_TIMEOUT);
    p.Kill();
    EXPECT_EQ(p.Wait(), WAIT_OBJECT_0);
    EXPECT_EQ(p.ExitCode(), -1); // killed by a signal: a failure
}

TEST(Process, StopEndsTheWholeGroupOfAProcessThatLeadsOne)
{
    testsupport::TempDir dir;
    const auto pidFile = dir / "child.pid";
    win::Process p;
    ASSERT_TRUE(p.Start({"sh", "-c", "sleep 30 & echo $! > \"$0\"; wait", pidFile.string()}, {}, -1,
                        true));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return testsupport::readFile(pidFile).size() > 1; }));
    const pid_t child = std::atoi(testsupport::readFile(pidFile).c_str());
    ASSERT_GT(child, 0);
    EXPECT_EQ(getpgid(child), p.Pid()) << "the child is in the leader's group";
    const auto begin = std::chrono::steady_clock::now();
    p.Stop(500);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    EXPECT_EQ(p.ExitCode(), -1);
    EXPECT_EQ(p.TermSignal(), SIGTERM);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return testsupport::processEnded(child); },
                                       std::chrono::seconds(2)))
        << "the child that the leader started is gone too";
}

TEST(Process, ArgumentsAreNeverInterpretedByAShell)
{
    testsupport::TempDir dir;
    auto out = dir / "out.txt";
    std::string tricky = "a b; touch " + (dir / "pwned").string() + " $(id)";
    EXPECT_EQ(win::RunProcess({"printf", "%s", tricky}, out.string()), 0);
    EXPECT_EQ(testsupport::readFile(out), tricky);
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(SharedMemory, WrittenByOneProcessIsReadByAChild)
{
    std::string name = "reel_test_shm_" + std::to_string(getpid());
    win::SharedMemory shm;
    ASSERT_TRUE(shm.Create(name, 64));
    std::strcpy(static_cast<char*>(shm.Data()), "hello from the parent");
    struct stat st {};
    ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // owner-only

    testsupport::TempDir dir;
    auto out = dir / "child.txt";
    ASSERT_EQ(win::RunProcess({"head", "-c", "21", "/dev/shm/" + name}, out.string()), 0);
    EXPECT_EQ(testsupport::readFile(out), "hello from the parent");

    win::SharedMemory reader;
    ASSERT_TRUE(reader.Open(name));
    EXPECT_STREQ(static_cast<const char*>(reader.Data()), "hello from the parent");
    reader.Close();
    shm.Close(); // the owner removes the name
    EXPECT_FALSE(reader.Open(name));
}

} // namespace

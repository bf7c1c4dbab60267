#include "WinProcess.h"
#include "WinSharedMemory.h"

#include "TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// A program killed while a process it started runs (a job's tool): the
// process ends with it, it does not work on for a program that is gone.
TEST(Process, EndsWithTheProgramThatStartedIt)
{
    testsupport::TempDir dir;
    const auto pidFile = dir / "tool.pid";
    setenv("REEL_STARTER_PID_FILE", pidFile.c_str(), 1);
    win::Process starter;
    ASSERT_TRUE(starter.Start({std::filesystem::read_symlink("/proc/self/exe").string(),
                               "--gtest_filter=Process.StartsAToolAndWaits"},
                              (dir / "starter.out").string()));
    unsetenv("REEL_STARTER_PID_FILE");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return testsupport::readFile(pidFile).size() > 1; },
                                       std::chrono::seconds(20)))
        << testsupport::readFile(dir / "starter.out");
    const pid_t tool = std::atoi(testsupport::readFile(pidFile).c_str());
    ASSERT_GT(tool, 0);
    EXPECT_FALSE(testsupport::processEnded(tool));
    starter.Kill();  // no word, no clean-up: SIGKILL
    starter.Wait();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return testsupport::processEnded(tool); }, std::chrono::seconds(10)))
        << "the tool works on for a program that is gone";
    if (!testsupport::processEnded(tool))
        ::kill(tool, SIGKILL);
}

// The program of the test above; does nothing when run on its own.
TEST(Process, StartsAToolAndWaits)
{
    const char* pidFile = std::getenv("REEL_STARTER_PID_FILE");
    if (!pidFile)
        GTEST_SKIP() << "started by EndsWithTheProgramThatStartedIt only";
    win::Process tool;
    ASSERT_TRUE(tool.Start({"sleep", "300"}));
    testsupport::writeFile(std::string(pidFile) + ".tmp", std::to_string(tool.Pid()));
    std::filesystem::rename(std::string(pidFile) + ".tmp", pidFile);
    tool.Wait();
}

// What a process is given: its input, its output apart from its errors, its
// folder and added variables; one that cannot be started says why.
TEST(Process, LaunchOptionsReachTheProcess)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in.txt", "from the file");
    const int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    win::LaunchOptions options;
    options.inputFile = (dir / "in.txt").string();
    options.outputFile = (dir / "errors.txt").string();
    options.stdoutFd = out;
    options.directory = dir.path().string();
    options.extraEnv = {"REEL_WORD=added"};
    win::Process p;
    ASSERT_TRUE(p.Start({"sh", "-c", "cat; echo \" $REEL_WORD $(pwd)\"; echo oops >&2"}, options));
    ::close(out);
    p.Wait();
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_EQ(testsupport::readFile(dir / "out.txt"), "from the file added " + dir.path().string() + "\n");
    EXPECT_EQ(testsupport::readFile(dir / "errors.txt"), "oops\n");

    win::Process missing;
    EXPECT_FALSE(missing.Start({"no-such-program-here"}));
    EXPECT_EQ(errno, ENOENT);
    testsupport::writeFile(dir / "not-runnable", "#!/bin/sh\n");
    win::Process refused;
    EXPECT_FALSE(refused.Start({(dir / "not-runnable").string()}));
    EXPECT_EQ(errno, EACCES);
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

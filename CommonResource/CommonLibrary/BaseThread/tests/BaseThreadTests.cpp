/*
 * Checks the life of a BaseThread job through small derived classes: one held at a gate, one that
 * ends at once and one with the base's own body. The gate lets a test look at the running or
 * paused state without a race, since the body cannot end before Open. Wait then joins the thread,
 * so the state and the counters read after it are final. Trace lines are checked by capturing the
 * standard output.
 */
#include "BaseThread.h"
#include "WinSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

namespace {

// A body that runs until the test opens its gate.
class GatedJob : public BaseThread {
public:
    ~GatedJob() override
    {
        // The gate must open before the wait, or a test that leaves early would hang here. Waiting
        // in this destructor keeps gate_ and the counters alive until the body is through with
        // them.
        Open();
        Wait(INFINITE);
    }
    void Open() { gate_.Set(); }
    std::atomic<int> runs{0};
    std::atomic<bool> sawAbort{false};

protected:
    void Run() override
    {
        ++runs;
        gate_.Wait();
        // Read only after the gate, so a test can abort first and then see what the body saw.
        sawAbort = IsAbortSet();
    }

private:
    win::Event gate_{true, false};
};

// A body that returns at once.
class QuickJob : public BaseThread {
public:
    ~QuickJob() override { Wait(INFINITE); }
    std::atomic<int> runs{0};

protected:
    void Run() override { ++runs; }
};

// The base's own body: idles until aborted.
class IdleJob : public BaseThread {};

bool WaitForState(const BaseThread& t, int state)
{
    // Gives up after 500 naps of 2 ms, about a second, so a state that never comes fails the test
    // instead of hanging it.
    for (int i = 0; i < 500 && t.GetState() != state; ++i)
        Sleep(2);
    return t.GetState() == state;
}

TEST(BaseThread, StartRunsTheBodyAndWaitEndsItFinished)
{
    GatedJob job;
    EXPECT_EQ(job.GetState(), BaseThread::Idle);
    ASSERT_EQ(job.Start(), 1);
    EXPECT_EQ(job.GetState(), BaseThread::Running);
    job.Open();
    EXPECT_EQ(job.Wait(INFINITE), 0u);
    EXPECT_EQ(job.GetState(), BaseThread::Finished);
    EXPECT_EQ(job.runs.load(), 1);
}

TEST(BaseThread, StartWhileActiveIsRefusedWithTrace)
{
    GatedJob job;
    ASSERT_EQ(job.Start(), 1);
    // The second round pauses the job first, because Start must refuse both active states.
    for (bool paused : {false, true}) {
        if (paused)
            job.Pause();
        testing::internal::CaptureStdout();
        EXPECT_EQ(job.Start(), 0);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("BaseThread::Start Failed:IsActive."),
                  std::string::npos);
    }
    // This body never looks at the pause state, so it ends although the job is still paused.
    job.Open();
    job.Wait(INFINITE);
    EXPECT_EQ(job.runs.load(), 1);
}

TEST(BaseThread, WaitAndAbortWithNothingActive)
{
    GatedJob never;
    EXPECT_EQ(never.Wait(INFINITE), 0u) << "never started";
    EXPECT_EQ(never.Abort(), 0);

    QuickJob done;
    ASSERT_EQ(done.Start(), 1);
    ASSERT_EQ(done.Wait(INFINITE), 0u);
    testing::internal::CaptureStdout();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(done.Wait(INFINITE), 0u) << "already finished";
    EXPECT_NE(testing::internal::GetCapturedStdout().find("BaseThread::Wait() OK no active"),
              std::string::npos);
    // The time limit shows that Wait took the early return and did not block.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    EXPECT_EQ(done.Abort(), 0) << "an aborted finished job would set an event";
    EXPECT_EQ(done.GetState(), BaseThread::Finished);
}

TEST(BaseThread, PauseCounterAndStates)
{
    GatedJob job;
    EXPECT_EQ(job.Pause(), 0) << "idle: no change";
    ASSERT_EQ(job.Start(), 1);
    EXPECT_EQ(job.Pause(), 1);
    EXPECT_EQ(job.Pause(), 2);
    EXPECT_EQ(job.GetState(), BaseThread::Paused);
    // The count goes from 2 to 1 here, which is still a pause; only the step to 0 brings Running
    // back.
    EXPECT_EQ(job.Resume(), 1);
    EXPECT_EQ(job.GetState(), BaseThread::Paused);
    EXPECT_EQ(job.Resume(), 0);
    EXPECT_EQ(job.GetState(), BaseThread::Running);
    EXPECT_EQ(job.Resume(), 0) << "never below zero";
    job.Open();
    job.Wait(INFINITE);
    EXPECT_EQ(job.Pause(), 0) << "finished: no change";
    EXPECT_EQ(job.GetState(), BaseThread::Finished);
}

TEST(BaseThread, AbortBringsAPausedJobBackAndRaisesTheEvent)
{
    GatedJob job;
    ASSERT_EQ(job.Start(), 1);
    job.Pause();
    // Two pauses are open, yet one Abort clears the whole count.
    job.Pause();
    EXPECT_EQ(job.Abort(), 1);
    EXPECT_EQ(job.GetPauseCount(), 0);
    EXPECT_EQ(job.GetState(), BaseThread::Running);
    job.Open();
    EXPECT_EQ(job.Wait(INFINITE), 0u);
    EXPECT_TRUE(job.sawAbort.load());
}

TEST(BaseThread, TheBaseBodyIdlesWhilePausedAndEndsOnAbort)
{
    IdleJob job;
    ASSERT_EQ(job.Start(), 1);
    job.Pause();
    EXPECT_EQ(job.Wait(30), WAIT_TIMEOUT);
    EXPECT_EQ(job.Abort(), 1);
    // A bounded wait, so a body that misses the abort shows up as a failure and not as a hang.
    EXPECT_EQ(job.Wait(2000), 0u);
    EXPECT_EQ(job.GetState(), BaseThread::Finished);
}

TEST(BaseThread, StartAgainAfterFinishRunsWithFreshEvents)
{
    GatedJob job;
    ASSERT_EQ(job.Start(), 1);
    job.Abort();
    job.Open();
    job.Wait(INFINITE);
    ASSERT_TRUE(job.sawAbort.load());

    ASSERT_EQ(job.Start(), 1) << "finished jobs start again";
    // No second Open is needed: the gate stays set from the first run, so this body passes
    // straight through.
    EXPECT_EQ(job.Wait(INFINITE), 0u);
    EXPECT_EQ(job.runs.load(), 2);
    EXPECT_FALSE(job.sawAbort.load()) << "the abort event was reset by Start";
}

TEST(BaseThread, WaitTimesOutAndLeavesTheJobRunning)
{
    GatedJob job;
    ASSERT_EQ(job.Start(), 1);
    EXPECT_EQ(job.Wait(20), WAIT_TIMEOUT);
    EXPECT_EQ(job.GetState(), BaseThread::Running);
    job.Open();
    EXPECT_EQ(job.Wait(INFINITE), 0u);
}

// A body that returns before Start has come back must leave the job finished
// (not running), or it could never be started again.
TEST(BaseThread, ABodyThatEndsAtOnceLeavesTheJobFinished)
{
    QuickJob job;
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(job.Start(), 1) << "round " << round;
        // Polls the state instead of calling Wait, which leaves the ended thread unjoined and
        // makes the next Start join it.
        ASSERT_TRUE(WaitForState(job, BaseThread::Finished)) << "round " << round;
    }
    EXPECT_EQ(job.runs.load(), 200);
}

TEST(BaseThread, DestroyingWaitsForTheBody)
{
    std::atomic<bool> ended{false};
    class Job : public BaseThread {
    public:
        explicit Job(std::atomic<bool>& ended) : ended_(ended) {}
        ~Job() override { Wait(INFINITE); }

    protected:
        void Run() override
        {
            // The nap makes the block below reach the destructor while the body is still busy;
            // without the wait there, the flag would be read too early.
            Sleep(50);
            ended_ = true;
        }

    private:
        std::atomic<bool>& ended_;
    };
    {
        // The flag lives outside this block, so it can still be read once the job is gone.
        Job job(ended);
        ASSERT_EQ(job.Start(), 1);
    }
    EXPECT_TRUE(ended.load());
}

} // namespace

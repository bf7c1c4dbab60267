// BaseThread: the base of the objects that run one long job on a thread of
// their own (DiscForge's maker and JobPilot's controller). A derived class
// overrides Run; the base starts it, lets the controlling thread pause,
// resume, abort and wait for it, and reports through two events, both
// manual-reset and created signalled: the abort event (caller to body) and
// the done event (body to waiting caller).
//
// States: 0 idle, 1 running, 2 paused, 3 finished. Start is allowed from idle
// and finished. Pause, Resume and Abort act only while running or paused.
//
// Trace lines go to the standard output.
//
// A derived class whose Run uses its own members must wait for the thread in
// its own destructor (Wait(INFINITE)): the base destructor runs after the
// derived part is gone.
#pragma once
#include "WinSync.h"
#include "WinTypes.h"

#include <atomic>
#include <mutex>
#include <thread>

class BaseThread {
public:
    enum State { Idle = 0, Running = 1, Paused = 2, Finished = 3 };

    BaseThread();
    virtual ~BaseThread();
    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;

    // 1 started; 0 when already active or the thread could not be made.
    int Start();
    // The pause counter after the change.
    int Pause();
    int Resume();
    // 1 when the thread was running or paused (the abort event is set), else 0.
    int Abort();
    // 0 when the job is done or nothing is active, WAIT_TIMEOUT (258) when the
    // time ran out first. timeoutMs INFINITE (-1) waits without limit.
    DWORD Wait(DWORD timeoutMs);

    // The thread's entry: runs the body and marks the job done.
    static int ThreadProc(BaseThread* object);

    int GetState() const { return state_.load(); }
    int GetPauseCount() const { return pauseCount_.load(); }

protected:
    // The thread body. The base's own body idles while paused and returns
    // once the abort event is set.
    virtual void Run();

    bool IsAbortSet() const { return abortEvent_.IsSet(); }
    // Where a body may stop between two steps: holds while paused and
    // answers false once the job is to be aborted, true to go on.
    bool HoldWhilePaused() const;

private:
    void JoinThread();

    std::thread thread_;
    win::Event abortEvent_{true, true};
    win::Event doneEvent_{true, true};
    std::atomic<int> pauseCount_{0};
    std::atomic<int> state_{Idle};
    std::mutex joinLock_;
};

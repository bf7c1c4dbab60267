/*
 * Runs a virtual body on a std::thread and steers it through an atomic state, a pause counter and
 * two events. Start resets both events and launches ThreadProc, which calls Run and then marks the
 * end; Wait blocks on the done event and joins. Pause, Resume and Abort only change these shared
 * values, so a body stops or ends only where it looks at them.
 */
#include "BaseThread.h"

#include "WinSystem.h"

#include <cinttypes>
#include <cstdio>
#include <system_error>

namespace {

void Trace(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void TraceObject(const char* prefix, const void* object, const char* suffix)
{
    std::printf("%s [0x%" PRIxPTR "]%s\n", prefix, reinterpret_cast<uintptr_t>(object), suffix);
    std::fflush(stdout);
}

} // namespace

BaseThread::BaseThread()
{
    TraceObject("BaseThread::BaseThread()", this, "...");
}

BaseThread::~BaseThread()
{
    Abort();
    Wait(INFINITE);
    // Wait returns early without joining when the job is already finished, and destroying a
    // std::thread that is still joinable ends the process.
    JoinThread();
    TraceObject("BaseThread::~BaseThread()", this, "");
    pauseCount_ = 0;
    state_ = Idle;
}

int BaseThread::Start()
{
    const int previous = state_.load();
    if (previous == Running || previous == Paused) {
        Trace("BaseThread::Start Failed:IsActive.\n");
        return 0;
    }
    abortEvent_.Reset();
    doneEvent_.Reset();
    // A finished run may never have been waited for; assigning to a joinable std::thread would
    // terminate.
    JoinThread();

    TraceObject("BaseThread::Start()", this, "...");
    // The state is running before the body can start, so that a body that
    // ends at once leaves the state finished, not running.
    pauseCount_ = 0;
    state_ = Running;
    try {
        thread_ = std::thread(&BaseThread::ThreadProc, this);
    } catch (const std::system_error&) {
        state_ = previous;
        abortEvent_.Set();
        doneEvent_.Set();
        Trace("BaseThread::Start() Failed.\n");
        return 0;
    }
    return 1;
}

int BaseThread::ThreadProc(BaseThread* object)
{
    if (!object)
        return 0;
    object->Run();
    // Done is set before the state turns Finished: Start is refused until then, so this Set cannot
    // land after the next Start has reset the event.
    object->doneEvent_.Set();
    object->state_ = Finished;
    Trace("BaseThread::thread_func() exit.\n");
    return 0;
}

int BaseThread::Pause()
{
    const int state = state_.load();
    if (state != Running && state != Paused)
        return pauseCount_.load();
    // Pauses nest: after two calls, two Resume calls are needed before the state is Running again.
    if (++pauseCount_ == 1)
        state_ = Paused;
    return pauseCount_.load();
}

int BaseThread::Resume()
{
    const int state = state_.load();
    if (state != Running && state != Paused)
        return pauseCount_.load();
    if (pauseCount_.load() > 0)
        --pauseCount_;
    if (pauseCount_.load() == 0)
        state_ = Running;
    return pauseCount_.load();
}

int BaseThread::Abort()
{
    const int state = state_.load();
    if (state != Running && state != Paused)
        return 0;
    Trace("BaseThread::Abort() SyncSetEvent ...\n");
    abortEvent_.Set();
    pauseCount_ = 0;
    int paused = Paused; // a body that has just ended stays finished
    // Leaving Paused lets a body that idles in its pause loop get on to its abort test.
    state_.compare_exchange_strong(paused, Running);
    return 1;
}

DWORD BaseThread::Wait(DWORD timeoutMs)
{
    const int state = state_.load();
    if (state != Running && state != Paused) {
        Trace("BaseThread::Wait() OK no active\n");
        return 0;
    }
    Trace("BaseThread::Wait() ...\n");
    const DWORD result = doneEvent_.Wait(timeoutMs);
    if (result == WAIT_OBJECT_0)
        JoinThread();
    Trace("BaseThread::Wait() OK\n");
    return result;
}

void BaseThread::Run()
{
    for (;;) {
        while (state_.load() == Paused)
            Sleep(10);
        // Waiting a little instead of testing keeps an idle body off the CPU.
        if (abortEvent_.Wait(10) == WAIT_OBJECT_0)
            return;
    }
}

bool BaseThread::HoldWhilePaused() const
{
    while (state_.load() == Paused && !abortEvent_.IsSet())
        Sleep(10);
    return !abortEvent_.IsSet();
}

void BaseThread::JoinThread()
{
    std::lock_guard lock(joinLock_);
    // Several waiters may get here; the lock lets one join and the rest find nothing joinable. A
    // call from the body itself must not join its own thread.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

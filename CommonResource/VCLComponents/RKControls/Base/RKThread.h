// The base class of every worker thread of the program. An exception that
// escapes Execute is kept as FatalException; the termination notification
// runs whatever happened, and an exception escaping it goes to the
// application's exception handler and no further; FreeOnTerminate is read
// only after that notification, so an OnTerminate handler may still set it.
//
// Calls synchronised with the GUI thread run there while it processes
// events, or while it waits for a thread (WaitFor, destruction), so that a
// thread being destroyed from the GUI thread never deadlocks in a
// synchronised call.
#pragma once
#include "RKSysUtils.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// The application's exception handler (the program shows the error to the
// user); it runs on the GUI thread. Without one, such exceptions are dropped.
using TExceptionHandler = std::function<void(std::exception_ptr)>;
void SetApplicationExceptionHandler(TExceptionHandler handler);
bool HasApplicationExceptionHandler();

class TRKThread : public TObject {
public:
    // Makes the object and its thread, which waits until Resume. Use
    // Create<T>(...) for a thread that starts right after construction.
    explicit TRKThread(bool createSuspended);
    // The thread is terminated, started if it never was, and waited for.
    // A derived class whose Execute uses its own members calls
    // TerminateAndWait() first in its own destructor (those members are gone
    // by the time this destructor runs); it also wakes its thread there.
    ~TRKThread() override;
    TRKThread(const TRKThread&) = delete;
    TRKThread& operator=(const TRKThread&) = delete;

    // new T(args...), started unless created suspended (T's constructor
    // decides), as a thread object is started after its construction.
    template <class T, class... A>
    static T* Create(A&&... args)
    {
        T* thread = new T(std::forward<A>(args)...);
        thread->AfterConstruction();
        return thread;
    }

    // Starts the thread (a thread already running is left as it is).
    void Resume();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Suspended() const { return suspended_; }
    bool Finished() const { return finished_; }
    std::thread::id ThreadID() const { return threadId_; }

    // Waits until the thread has ended (serving synchronised calls when
    // called on the GUI thread); answers its exit code, the ReturnValue at
    // the end of Execute.
    int32_t WaitFor();

    // Runs method on the GUI thread and waits for it; an exception it raises
    // is raised again here. On the GUI thread (or without an application) it
    // is called directly.
    static void Synchronize(const std::function<void()>& method);
    // Runs the synchronised calls waiting for the GUI thread; answers whether
    // any ran. Only on the GUI thread.
    static bool CheckSynchronize();

    // Hands the exception being handled to the application's exception
    // handler when one is installed; for Execute bodies that catch everything.
    static void HandleThreadException();

    std::atomic<bool> FreeOnTerminate{false};
    std::atomic<int32_t> ReturnValue{0};
    TNotifyEvent OnTerminate;
    // The exception that escaped Execute, if any.
    std::exception_ptr FatalException() const { return fatalException_; }

protected:
    virtual void Execute() = 0;
    // Calls OnTerminate on the GUI thread when set; an escaping exception
    // goes to the application's exception handler.
    virtual void DoTerminate();
    // Resumes unless created suspended.
    void AfterConstruction();
    // What destruction does before the memory goes: FreeOnTerminate cleared;
    // when started and not finished, Terminated set, the thread resumed if
    // it waits to start, and waited for.
    void TerminateAndWait();

private:
    static void ThreadProc(TRKThread* self);
    void NotifyTerminated();

    std::thread thread_;
    std::thread::id threadId_;
    const bool createSuspended_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> suspended_{true};
    std::atomic<bool> finished_{false};
    std::exception_ptr fatalException_;
    int32_t exitCode_ = 0;
    std::mutex startMutex_;
    std::condition_variable startCond_;
    bool started_ = false;
    // Who frees the object: decided once, by the thread or by its owner.
    static constexpr int kNoClaim = 0;
    static constexpr int kFreedByThread = 1;
    static constexpr int kFreedByOwner = 2;
    std::atomic<int> claim_{kNoClaim};
};

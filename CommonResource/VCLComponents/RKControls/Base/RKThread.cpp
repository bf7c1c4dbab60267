/*
 * Runs a worker thread from start to cleanup and lets it have calls run on the GUI thread.
 * ThreadProc waits for Resume, runs Execute, then DoTerminate, signals the end, and may delete the
 * object last. Synchronize queues a request and sleeps until CheckSynchronize has run it, from the
 * Qt event loop or from a WaitFor on the GUI thread. The queue, the done flags and finished_
 * change under one mutex, with one condition to wake the waiters.
 */
#include "RKThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <deque>
#include <system_error>

namespace {

// Lives on the stack of the thread inside Synchronize, which waits until done is set; nothing else
// may touch it after that.
struct SyncRequest {
    const std::function<void()>* method;
    std::exception_ptr error;
    bool done = false;
};

// One lock and one condition for the synchronised calls and for the end of
// every thread, so that a GUI thread waiting for a thread also wakes for a
// call it has to run.
std::mutex& SyncMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::condition_variable& SyncCond()
{
    static std::condition_variable cond;
    return cond;
}
std::deque<SyncRequest*>& SyncQueue()
{
    static std::deque<SyncRequest*> queue;
    return queue;
}

std::mutex handlerMutex;
TExceptionHandler applicationHandler;

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void HandleException(std::exception_ptr error)
{
    TExceptionHandler handler;
    {
        // The handler is copied and then called without this lock, so it may install another
        // handler without deadlock.
        std::lock_guard lock(handlerMutex);
        handler = applicationHandler;
    }
    if (!handler || !error)
        return;
    try {
        TRKThread::Synchronize([&] { handler(error); });
    } catch (...) {
        // The handler's own failure goes no further.
    }
}

} // namespace

void SetApplicationExceptionHandler(TExceptionHandler handler)
{
    std::lock_guard lock(handlerMutex);
    applicationHandler = std::move(handler);
}

bool HasApplicationExceptionHandler()
{
    std::lock_guard lock(handlerMutex);
    return bool(applicationHandler);
}

TRKThread::TRKThread(bool createSuspended) : createSuspended_(createSuspended)
{
    try {
        // Started in the body because ThreadProc uses startMutex_ and startCond_, which are
        // declared after thread_ and would not exist yet in its initialiser.
        thread_ = std::thread(&TRKThread::ThreadProc, this);
    } catch (const std::system_error& e) {
        throw EThread(Format("Thread creation error: %s", e.code().message().c_str()));
    }
    threadId_ = thread_.get_id();
}

TRKThread::~TRKThread()
{
    if (std::this_thread::get_id() == threadId_) {
        // Freed by its own thread at the end of the thread procedure.
        thread_.detach();
        return;
    }
    TerminateAndWait();
    // finished_ is set a little before the thread function returns; the join waits for the rest.
    if (thread_.joinable())
        thread_.join();
}

void TRKThread::AfterConstruction()
{
    if (!createSuspended_)
        Resume();
}

void TRKThread::Resume()
{
    std::lock_guard lock(startMutex_);
    if (started_)
        return;
    started_ = true;
    suspended_ = false;
    startCond_.notify_all();
}

void TRKThread::TerminateAndWait()
{
    FreeOnTerminate = false;
    int none = kNoClaim;
    // Only one exchange from kNoClaim can succeed; once the owner has it, ThreadProc does not
    // delete the object.
    claim_.compare_exchange_strong(none, kFreedByOwner);
    if (finished_ || std::this_thread::get_id() == threadId_)
        return;
    // Set before Resume, so that a thread still waiting to start skips Execute on an object being
    // destroyed.
    terminated_ = true;
    Resume();
    WaitFor();
}

int32_t TRKThread::WaitFor()
{
    const bool gui = QCoreApplication::instance() && OnGuiThread();
    std::unique_lock lock(SyncMutex());
    while (!finished_) {
        if (gui && !SyncQueue().empty()) {
            // CheckSynchronize locks the same non-recursive mutex, so it is released first.
            lock.unlock();
            CheckSynchronize();
            lock.lock();
            continue;
        }
        SyncCond().wait(lock, [&] { return finished_ || (gui && !SyncQueue().empty()); });
    }
    return exitCode_;
}

void TRKThread::Synchronize(const std::function<void()>& method)
{
    if (OnGuiThread()) {
        method();
        return;
    }
    SyncRequest request{&method, nullptr, false};
    {
        std::lock_guard lock(SyncMutex());
        SyncQueue().push_back(&request);
    }
    SyncCond().notify_all();
    // The notify wakes a GUI thread inside WaitFor, the queued call one in its event loop; the
    // later of the two finds this request gone.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { CheckSynchronize(); }, Qt::QueuedConnection);
    std::unique_lock lock(SyncMutex());
    SyncCond().wait(lock, [&] { return request.done; });
    if (request.error)
        std::rethrow_exception(request.error);
}

bool TRKThread::CheckSynchronize()
{
    bool any = false;
    for (;;) {
        SyncRequest* request = nullptr;
        {
            std::lock_guard lock(SyncMutex());
            if (SyncQueue().empty())
                return any;
            request = SyncQueue().front();
            SyncQueue().pop_front();
        }
        // The call runs unlocked, so other threads can queue requests meanwhile.
        any = true;
        std::exception_ptr error;
        try {
            (*request->method)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(SyncMutex());
            request->error = error;
            request->done = true;
        }
        // Once done is set the request may be gone, so the wake goes through the shared condition.
        SyncCond().notify_all();
    }
}

void TRKThread::HandleThreadException() { HandleException(std::current_exception()); }

void TRKThread::DoTerminate()
{
    try {
        if (OnTerminate)
            Synchronize([this] { OnTerminate(this); });
    } catch (...) {
        HandleThreadException();
    }
}

void TRKThread::NotifyTerminated()
{
    {
        std::lock_guard lock(SyncMutex());
        finished_ = true;
    }
    SyncCond().notify_all();
}

void TRKThread::ThreadProc(TRKThread* self)
{
    {
        std::unique_lock lock(self->startMutex_);
        self->startCond_.wait(lock, [self] { return self->started_; });
    }
    if (!self->terminated_) {
        try {
            self->Execute();
        } catch (...) {
            self->fatalException_ = std::current_exception();
        }
    }
    // Taken before DoTerminate, so an OnTerminate handler that changes ReturnValue does not alter
    // the exit code.
    const int32_t result = self->ReturnValue;
    try {
        self->DoTerminate();
    } catch (...) {
        // A derived notification's failure goes no further either.
    }
    self->exitCode_ = result;
    // FreeOnTerminate is read (and the object claimed) before the end is
    // signalled: from then on an owner may free the object. An owner that
    // began destroying the object first keeps it.
    int none = kNoClaim;
    const bool freeSelf = self->FreeOnTerminate && self->claim_.compare_exchange_strong(none, kFreedByThread);
    self->NotifyTerminated();
    // After the signal an owner may have freed self, so only the local flag is tested. The
    // destructor then runs on this thread and detaches it instead of joining.
    if (freeSelf)
        delete self;
}

/*
 * Runs HTTP tasks on a bounded set of worker threads, each with its own client and connection.
 * Submit routes a task to a worker that is free or already on its host, else to a new worker, else
 * to the Shared queue, which workers look at when their own is empty. The worker runs the task's
 * Execute, which reports on the GUI thread, and then deletes the task. Cancelling deletes waiting
 * tasks, and marks and aborts running ones. Locks are taken in the order pool, current task,
 * queue.
 */
#include "HttpThreadPool.h"

#include "RKSockets.h"
#include "RKStreams.h"
#include "WinSystem.h"

#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <strings.h>
#include <thread>

// Decides whether a cancel request means this event. Without Code the object alone counts, so any
// set event bound to request.Data matches; with Code the method must be the same, and the object
// too unless one side has none.
bool CancelMatches(const TCancelRequest& request, const TMethod& event)
{
    if (!event.Code)
        return false; // an event that is not set matches nothing
    if (!request.Code)
        return request.Data == event.Data;
    return request.Code == event.Code && (!request.Data || !event.Data || request.Data == event.Data);
}

// --- tasks ---------------------------------------------------------------------------

THttpTask::~THttpTask()
{
    if (OwnsStream)
        delete Stream;
}

bool THttpTask::Matches(const TCancelRequest& request) const
{
    return CancelMatches(request, OnRetry.AsMethod()) || CancelMatches(request, OnProgress.AsMethod());
}

// Progress reaches the GUI thread by a synchronised call, at most every
// 50 ms besides the last report.
void THttpTask::DeliverProgress(void* data, TObject* sender, int64_t done, int64_t total)
{
    auto* task = static_cast<THttpTask*>(data);
    int64_t tick = int64_t(GetTickCount64());
    // The last report has done equal to total and passes at once. Before that, one 30 ms after the
    // previous is dropped and one 50 ms after it passes.
    if (done < total && tick - task->lastProgressTick_ < 50)
        return;
    task->lastProgressTick_ = tick;
    TRKThread::Synchronize([&] {
        if (!task->Cancelled && task->OnProgress)
            task->OnProgress(sender, done, total);
    });
}

// A stream wins over a file name; with neither, the attempt fails without using the client.
bool THttpTask::Attempt(THTTPClient& client)
{
    if (Stream)
        return client.Fetch(Url, PostData, *Stream);
    if (!LocalFile.empty())
        return client.DownloadFile(Url, PostData, LocalFile, true, true);
    return false;
}

// The client outlives the task, so its progress event and time limit are put back at the end. The
// loop repeats the exchange as long as OnRetry leaves 2 in RetryAnswer, even after a success;
// without OnRetry there is one attempt.
bool THttpTask::Execute(THTTPClient& client)
{
    Client = &client;
    THTTPClient::TProgressEvent saved = client.OnProgress;
    client.OnProgress = OnProgress ? THTTPClient::TProgressEvent(&DeliverProgress, this)
                                   : THTTPClient::TProgressEvent();
    int32_t savedLimit = client.TimeLimit;
    client.TimeLimit = TimeLimit;
    bool ok;
    for (;;) {
        ok = Attempt(client);
        if (!OnRetry || Cancelled)
            break;
        RetryAnswer = ok ? 0 : 1;
        TRKThread::Synchronize([this] {
            if (!Cancelled)
                OnRetry(this, RetryAnswer);
        });
        if (RetryAnswer != 2 || Cancelled)
            break;
    }
    client.OnProgress = saved;
    client.TimeLimit = savedLimit;
    // Copied into the task because the client's values change with its next request, while the
    // task keeps them for its OnDone handler.
    Error = ok ? heNone : client.LastError();
    ErrorText = ok ? std::string() : client.LastErrorText();
    HttpStatus = client.StatusCode;
    BodyReceived = client.Received;
    BodyLength = client.ContentLength;
    return ok;
}

uint8_t THttpTask::StatusAfter(bool ok) const
{
    if (ok)
        return 1;
    return Client && Client->GetState() == hsNetworkFailure ? 3 : 2;
}

bool THttpGetFileTask::Execute(THTTPClient& client)
{
    Client = &client;
    const bool savedEncoding = client.AcceptEncoding;
    const int64_t savedLimit = client.MaxBodySize;
    // Without compression the byte counts and the size limit refer to the file itself.
    client.AcceptEncoding = false;
    if (MaxSize > 0)
        client.MaxBodySize = MaxSize;
    bool ok = !LocalFile.empty() && THttpTask::Execute(client);
    client.AcceptEncoding = savedEncoding;
    client.MaxBodySize = savedLimit;
    Status = StatusAfter(ok);
    if (OnDone && !Cancelled)
        TRKThread::Synchronize([this] {
            if (!Cancelled)
                OnDone(this, Status, LocalFile);
        });
    return ok;
}

bool THttpGetFileTask::Matches(const TCancelRequest& request) const
{
    return THttpTask::Matches(request) || CancelMatches(request, OnDone.AsMethod());
}

// --- workers -----------------------------------------------------------------------------

namespace {
bool SplitHostPort(const std::string& url, std::string& host, std::string& port)
{
    TUrlParts parts;
    if (!SplitUrl(url, parts) || parts.HostName.empty())
        return false;
    host = parts.HostName;
    port = parts.Port.empty() ? "80" : parts.Port;
    return true;
}
} // namespace

THttpWorkerThread::THttpWorkerThread(THttpThreadPool* pool, const std::string& host, const std::string& port)
    : TRKThread(true), Pool(pool), Client(std::make_unique<THTTPClient>()), IdleTime(pool->WorkerIdleTime),
      host_(host), port_(port)
{
    Client->KeepAlive = true;
    Client->TimeOut = pool->WorkerTimeOut;
    Client->AcceptEncoding = true;
    FreeOnTerminate = true;
}

THttpWorkerThread::~THttpWorkerThread()
{
    // The order matters: with FreeOnTerminate off the thread does not free an object already being
    // deleted; Terminate comes before Abort and the event, so that a thread roused by them sees
    // it; the queue is freed once the thread has ended and takes no more from it.
    FreeOnTerminate = false;
    Terminate();
    Client->Abort();
    WakeEvent.Set();
    TerminateAndWait();
    FreeQueued();
}

void THttpWorkerThread::FreeQueued()
{
    while (Queue.Count() > 0)
        delete static_cast<THttpTask*>(Queue.Pop());
}

void THttpWorkerThread::Wake()
{
    if (Suspended())
        Resume();
    else
        WakeEvent.Set();
}

void THttpWorkerThread::ServeHost(const std::string& url)
{
    std::string host, port;
    if (!SplitHostPort(url, host, port))
        return;
    std::lock_guard lock(hostLock_);
    host_ = host;
    port_ = port;
}

// Submit asks this under the pool lock. A worker with no task and no connection takes any host;
// one that is connected or busy takes only tasks for its present host and port.
bool THttpWorkerThread::Takes(const std::string& host, const std::string& port)
{
    if (Ending)
        return false;
    // Idle: nothing queued and no task running (a worker busy with one host
    // is not handed another's task).
    bool connected = Client->TcpClient()->Connected();
    {
        std::lock_guard lock(currentLock_);
        if (Queue.Count() == 0 && !connected && !current_)
            return true;
    }
    std::lock_guard lock(hostLock_);
    return strcasecmp(host_.c_str(), host.c_str()) == 0 && strcasecmp(port_.c_str(), port.c_str()) == 0;
}

// Takes the oldest task of a queue as the current one, in one step, so that
// routing never sees the worker between the two.
THttpTask* THttpWorkerThread::TakeTask(TThreadedQueue& queue)
{
    std::lock_guard lock(currentLock_);
    queue.LockList();
    current_ = queue.Count() > 0 ? static_cast<THttpTask*>(queue.Pop()) : nullptr;
    queue.UnlockList();
    return current_;
}

void THttpWorkerThread::RunTask(THttpTask* task)
{
    ServeHost(task->Url);
    if (!task->Cancelled)
        task->Execute(*Client);
    while (Paused)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        // Cleared under the lock before the delete, so that CancelTasks cannot reach a freed task.
        std::lock_guard lock(currentLock_);
        current_ = nullptr;
    }
    delete task;
}

void THttpWorkerThread::Execute()
{
    try {
        while (!Terminated()) {
            while (!Terminated())
                if (THttpTask* task = TakeTask(Queue))
                    RunTask(task);
                else
                    break;
            if (Terminated())
                break;
            // One shared task at a time: the worker's own queue comes first again after it.
            if (THttpTask* shared = TakeTask(Pool->Shared)) {
                RunTask(shared);
                continue;
            }
            // Set before the count: a task pushed earlier is seen by the count, and one pushed
            // later finds Idle set, so that Submit can wake the worker.
            Idle = true;
            if (Queue.Count() == 0) {
                int64_t keep = int64_t(Client->KeepAliveLeft()) * 1000;
                // The wait has two parts. With IdleTime 60000 and 15 s of keep-alive left, the
                // connection is held for 15000 ms, then the worker waits 45000 ms more without it
                // and may end. A wake in the first part skips the second.
                int64_t rest = std::max<int64_t>(0, IdleTime - keep);
                if (keep > 0) {
                    if (WakeEvent.Wait(DWORD(keep)) == WAIT_OBJECT_0)
                        rest = 0;
                    else
                        Client->TcpClient()->Disconnect(); // the server's keep-alive time ran out
                }
                if (rest > 0 && WakeEvent.Wait(DWORD(rest)) != WAIT_OBJECT_0 && Pool->WorkerMayEnd(this))
                    Terminate();
                // No task is lost by this: Submit pushes before it wakes, and the queue is read
                // again next.
                WakeEvent.Reset();
            }
            Idle = false;
        }
    } catch (...) {
        HandleThreadException();
    }
}

void THttpWorkerThread::CancelTasks(const TCancelRequest& request)
{
    Paused = true;
    WakeEvent.Reset();
    // The same order as the worker takes them: current task, then queue.
    std::unique_lock current(currentLock_);
    TList* list = Queue.LockList();
    // Backwards, so that a deletion does not shift the items still to be seen.
    for (int i = list->Count() - 1; i >= 0; --i) {
        auto* task = static_cast<THttpTask*>(static_cast<TObject*>(list->Get(i)));
        if (task->Matches(request)) {
            list->Delete(i);
            delete task;
        }
    }
    if (current_ && current_->Matches(request)) {
        if (list->Count() > 0)
            ServeHost(static_cast<THttpTask*>(static_cast<TObject*>(list->Last()))->Url);
        // Marked before the abort, so that when the blocked request returns, Execute sees the
        // cancel and calls no further handler. RunTask deletes the task, not this method.
        current_->Cancelled = true;
        Client->Abort();
    }
    Queue.UnlockList();
    current.unlock();
    Paused = false;
    Wake();
}

// --- the pool --------------------------------------------------------------------------------

THttpThreadPool::THttpThreadPool() : refusedClient_(std::make_unique<THTTPClient>()) {}

THttpThreadPool::~THttpThreadPool()
{
    refusedPoster_.reset(); // drops a queued FailRefused
    for (THttpTask* task : refused_)
        delete task;
    while (Shared.Count() > 0)
        delete static_cast<THttpTask*>(Shared.Pop());
    std::vector<THttpWorkerThread*> workers;
    {
        std::lock_guard lock(lock_);
        destroying_ = true;
        // None frees itself from now on, also one whose end is being
        // notified while another is waited for.
        for (THttpWorkerThread* w : workers_)
            w->FreeOnTerminate = false;
        workers.swap(workers_);
    }
    // Outside the lock: deleting waits for the thread, which may itself be waiting for the lock in
    // WorkerMayEnd.
    for (THttpWorkerThread* w : workers)
        delete w;
}

// Under the pool lock, so that no task is routed to a worker that is ending.
bool THttpThreadPool::WorkerMayEnd(THttpWorkerThread* worker)
{
    std::lock_guard lock(lock_);
    // False sends the worker round its loop again, where it looks for the task. Once Ending is
    // set, Takes refuses any task.
    if (worker->Queue.Count() > 0 || Shared.Count() > 0)
        return false;
    worker->Ending = true;
    return true;
}

// On the GUI thread: the task fails once that thread processes events, so
// that its OnDone never runs inside the caller's Submit (without an
// application, there and then).
void THttpThreadPool::Refuse(THttpTask* task)
{
    {
        std::lock_guard lock(lock_);
        refused_.push_back(task);
    }
    if (!QCoreApplication::instance()) {
        FailRefused();
        return;
    }
    if (!refusedPoster_)
        refusedPoster_ = std::make_unique<QObject>();
    // Two refusals may post two calls; the first takes the whole list and the second finds it
    // empty.
    QMetaObject::invokeMethod(refusedPoster_.get(), [this] { FailRefused(); }, Qt::QueuedConnection);
}

// Runs each refused task on a client of its own, where it fails before any
// connect and reports its OnDone as a worker would.
void THttpThreadPool::FailRefused()
{
    std::vector<THttpTask*> tasks;
    {
        std::lock_guard lock(lock_);
        // Taken out whole, so that the lock is free while handlers run; one may call Submit, which
        // takes it.
        tasks.swap(refused_);
    }
    for (THttpTask* task : tasks) {
        try {
            task->Execute(*refusedClient_);
        } catch (...) {
            TRKThread::HandleThreadException();
        }
        delete task;
    }
}

// Takes ownership of the task and answers true on every path. A URL that does not split fails
// later through Refuse and the task's own events, not through the result.
bool THttpThreadPool::Submit(THttpTask* task, bool wake)
{
    std::string host, port;
    if (!SplitHostPort(task->Url, host, port)) {
        Refuse(task);
        return true;
    }
    std::lock_guard lock(lock_);
    THttpWorkerThread* worker = nullptr;
    for (THttpWorkerThread* w : workers_)
        if (w->Takes(host, port)) {
            worker = w;
            break;
        }
    if (!worker && int(workers_.size()) < MaxWorkers) {
        worker = new THttpWorkerThread(this, host, port);
        worker->OnTerminate = TNotifyEvent::Of<&THttpThreadPool::WorkerTerminated>(this);
        workers_.push_back(worker);
    }
    if (!worker) {
        Shared.Push(task);
        return true;
    }
    worker->Queue.Push(task);
    if (wake && !worker->Paused && (worker->Suspended() || worker->Idle))
        worker->Wake();
    return true;
}

void THttpThreadPool::CancelTasks(const TCancelRequest& request)
{
    if (!request.Code && !request.Data)
        return;
    std::lock_guard lock(lock_);
    TList* list = Shared.LockList();
    for (int i = list->Count() - 1; i >= 0; --i) {
        auto* task = static_cast<THttpTask*>(static_cast<TObject*>(list->Get(i)));
        if (task->Matches(request)) {
            list->Delete(i);
            delete task;
        }
    }
    Shared.UnlockList();
    std::erase_if(refused_, [&](THttpTask* task) {
        if (!task->Matches(request))
            return false;
        delete task;
        return true;
    });
    for (THttpWorkerThread* w : workers_)
        w->CancelTasks(request);
}

int THttpThreadPool::WorkerCount()
{
    std::lock_guard lock(lock_);
    return int(workers_.size());
}

// On the GUI thread, when a worker's thread ends; the worker frees itself.
void THttpThreadPool::WorkerTerminated(TObject* sender)
{
    std::lock_guard lock(lock_);
    // The destructor has already taken the list and deletes the workers itself.
    if (destroying_)
        return;
    std::erase(workers_, static_cast<THttpWorkerThread*>(sender));
}

namespace {
std::unique_ptr<THttpThreadPool>& PoolSlot()
{
    static std::unique_ptr<THttpThreadPool> pool;
    return pool;
}
} // namespace

// The pool is made at first use; after FreeHttpThreadPool the next call makes a new one.
THttpThreadPool& GetHttpThreadPool()
{
    if (!PoolSlot())
        PoolSlot() = std::make_unique<THttpThreadPool>();
    return *PoolSlot();
}

void FreeHttpThreadPool() { PoolSlot().reset(); }

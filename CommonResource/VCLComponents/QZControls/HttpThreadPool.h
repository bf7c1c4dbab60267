// HTTP work off the GUI thread: tasks go to at most ten worker threads, each
// with its own client, task queue and wake-up event; a worker keeps its
// connection for tasks to the same host and port and ends after a while
// without work. Results come back to the GUI thread by synchronised calls.
//
// Threads: Submit, CancelTasks and the pool's destruction run on the GUI
// thread; workers run tasks. Locks: the pool's lock, then a worker's queue
// lock, never the other way round.
#pragma once
#include "HTTPClient.h"
#include "RKThread.h"
#include "ThreadedQueue.h"
#include "WinSync.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class THttpThreadPool;
class QObject;

// A cancel request is a method pointer: its code, its data, either may be
// empty. It matches a task through the task's events.
using TCancelRequest = TMethod;
bool CancelMatches(const TCancelRequest& request, const TMethod& event);

class THttpTask : public TObject {
public:
    using TRetryEvent = TEvent<THttpTask*, uint8_t&>;

    ~THttpTask() override;
    // Runs the task on the worker's client; true on success.
    virtual bool Execute(THTTPClient& client);
    virtual bool Matches(const TCancelRequest& request) const;

    std::string Url;
    THTTPClient::TProgressEvent OnProgress; // delivered on the GUI thread
    TRetryEvent OnRetry;
    TObject* Owner = nullptr;
    std::string PostData;
    bool OwnsStream = false;
    TStream* Stream = nullptr;
    std::u16string LocalFile;
    std::atomic<bool> Cancelled{false};
    uint8_t RetryAnswer = 0;
    THTTPClient* Client = nullptr;
    // The client's TimeLimit while the task runs (ms, 0: none).
    int32_t TimeLimit = 0;
    // Why the last attempt failed, as the client told it: its error, the
    // system's or the TLS library's words, and the server's status.
    THttpError Error = heNone;
    std::string ErrorText;
    int32_t HttpStatus = 0;
    // Of the last attempt's body: the bytes that came, and the length the
    // server announced (0 when it announced none).
    int64_t BodyReceived = 0;
    int64_t BodyLength = 0;

protected:
    // Status for OnDone after an attempt: 1 success, 3 network failure, 2 other.
    uint8_t StatusAfter(bool ok) const;

private:
    bool Attempt(THTTPClient& client);
    static void DeliverProgress(void* task, TObject* sender, int64_t done, int64_t total);
    // Far enough back that a task's first report always goes, however young
    // the tick count (it counts from the process's first use).
    int64_t lastProgressTick_ = INT64_MIN / 2;
};

// Downloads Url into LocalFile (a file fetched today is not fetched again).
// A download may take long on a slow line: its time limit is generous, and
// the client's minimum-progress rule ends one that only trickles. A file is
// asked for and taken uncompressed only, and never larger than MaxSize.
class THttpGetFileTask : public THttpTask {
public:
    using TDoneEvent = TEvent<THttpTask*, uint8_t, const std::u16string&>;
    THttpGetFileTask() { TimeLimit = 2 * 60 * 60 * 1000; }
    bool Execute(THTTPClient& client) override;
    bool Matches(const TCancelRequest& request) const override;

    TDoneEvent OnDone;
    uint8_t Status = 0;
    // The largest file taken; 0 leaves the client's own limit.
    int64_t MaxSize = 0;
};

class THttpWorkerThread : public TRKThread {
public:
    THttpWorkerThread(THttpThreadPool* pool, const std::string& host, const std::string& port);
    ~THttpWorkerThread() override;

    // Removes matching queued tasks and aborts a matching running one.
    void CancelTasks(const TCancelRequest& request);
    // Routing: an idle worker without a connection takes any host; any other
    // the host and port it serves.
    bool Takes(const std::string& host, const std::string& port);
    void Wake();

    THttpThreadPool* Pool;
    std::unique_ptr<THTTPClient> Client;
    TThreadedQueue Queue;
    win::Event WakeEvent{true, false};
    int32_t IdleTime = 30000;
    std::atomic<bool> Paused{false};
    std::atomic<bool> Idle{false};
    std::atomic<bool> Ending{false}; // decided to end: takes no more tasks

protected:
    void Execute() override;

private:
    THttpTask* TakeTask(TThreadedQueue& queue);
    void RunTask(THttpTask* task);
    void ServeHost(const std::string& url);
    void FreeQueued();
    std::mutex hostLock_;
    std::string host_, port_;
    std::mutex currentLock_;
    THttpTask* current_ = nullptr;
};

// Locks, in the order they are taken: the pool's, a worker's current task,
// a queue's.
//
// A task whose address names no host (not http:// or https://, or an empty
// host) is not queued: it fails with the client's heBadUrl, its OnDone
// reached on the GUI thread as soon as that thread processes events, unless
// it is cancelled first.
class THttpThreadPool : public TObject {
public:
    THttpThreadPool();
    ~THttpThreadPool() override;

    bool Submit(THttpTask* task, bool wake);
    void CancelTasks(const TCancelRequest& request);
    void CancelOwner(TObject* owner) { CancelTasks(TCancelRequest{nullptr, owner}); }
    int WorkerCount();

    TThreadedQueue Shared;
    int32_t MaxWorkers = 10;
    int32_t WorkerIdleTime = 30000;
    int32_t WorkerTimeOut = 60000; // each worker client's TimeOut

private:
    friend class THttpWorkerThread;
    void WorkerTerminated(TObject* sender);
    bool WorkerMayEnd(THttpWorkerThread* worker);
    void Refuse(THttpTask* task);
    void FailRefused();
    win::CriticalSection lock_;
    std::vector<THttpWorkerThread*> workers_;
    std::vector<THttpTask*> refused_;        // waiting for FailRefused, on the GUI thread
    std::unique_ptr<THTTPClient> refusedClient_; // runs them: they fail before any connect
    std::unique_ptr<QObject> refusedPoster_; // the queued call's context, gone with the pool
    bool destroying_ = false;
};

// The process-wide pool, made on first use.
THttpThreadPool& GetHttpThreadPool();
// Ends the pool (program end); a later GetHttpThreadPool makes a new one.
void FreeHttpThreadPool();

// The worker pool: routing by host and port, at most ten workers, results on
// the GUI thread, idle workers ending, cancelling.
#include "HttpTestSupport.h"
#include "HttpThreadPool.h"
#include "WinText.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using nettest::HttpRequest;
using nettest::LoopbackServer;
using nettest::ServerConnection;
using nettest::Serve;

namespace {

// A keep-alive answer with a keep-alive time of the given seconds.
std::string KeptResponse(const std::string& body, int keepSeconds = 1)
{
    // Content-Length tells the client where the body ends, since the connection stays open after
    // it. The keep-alive time is what makes the client drop the connection by itself, which
    // several tests wait for.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: Keep-Alive\r\nKeep-Alive: timeout=" + std::to_string(keepSeconds) + "\r\n\r\n" + body;
}

// Counts connections open at once across servers.
struct Gauge {
    // The counters are atomic because handlers of different servers change them at the same time.
    std::atomic<int> open{0}, peak{0};
    void Enter()
    {
        int now = ++open;
        // A failed exchange reloads seen, so the loop ends as soon as the stored peak is at least
        // now. With now 4 and seen 3, if another thread stores 5 first, the exchange fails, seen
        // becomes 5 and the larger peak stays.
        int seen = peak;
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    void Leave() { --open; }
};

// Builds a connection handler that answers with body and is counted while it runs. The gauge is
// held by reference, so it must outlive the server; the tests declare it first for that reason.
// The body and the delay are copied.
LoopbackServer::Handler Counted(Gauge& gauge, const std::string& body, int delayMs = 0)
{
    auto serve = Serve([body, delayMs](const HttpRequest&, ServerConnection&) {
        // The delay keeps requests overlapping, so that the worker limit comes under real load.
        if (delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        return KeptResponse(body);
    });
    return [&gauge, serve](ServerConnection& c) {
        // Enter and Leave enclose the whole connection, not one request. A kept connection counts
        // as open until serve returns.
        gauge.Enter();
        serve(c);
        gauge.Leave();
    };
}

// Receives OnDone and OnProgress of file tasks.
struct Receiver : TObject {
    // The tests expect status 1 for a finished file, 2 for a 404 answer, and 3 for a time limit or
    // a silent server.
    struct Done {
        uint8_t status;
        std::u16string file;
        bool onGuiThread;
    };
    // The list has no lock. It relies on OnDone running on the GUI thread, the same thread that
    // reads it in pumpUntil; onGuiThread records whether that held.
    std::vector<Done> done;
    // Optional: when set, OnDone also samples the worker count, so the peak is seen while tasks
    // are finishing and not only while they are submitted.
    THttpThreadPool* pool = nullptr;
    int peakWorkers = 0;

    void OnDone(THttpTask*, uint8_t status, const std::u16string& file)
    {
        done.push_back({status, file, QThread::currentThread() == QCoreApplication::instance()->thread()});
        if (pool)
            peakWorkers = std::max(peakWorkers, pool->WorkerCount());
    }
    // The task is allocated here and goes to Submit; no test deletes it. Owner is set to this
    // receiver because CancelOwner picks tasks by it, and OnDone is bound to the same object, so
    // the receiver has to live until its tasks are reported or cancelled.
    THttpGetFileTask* Task(const std::string& url, const std::u16string& file)
    {
        auto* task = new THttpGetFileTask;
        task->Url = url;
        task->LocalFile = file;
        task->Owner = this;
        task->OnDone = THttpGetFileTask::TDoneEvent::Of<&Receiver::OnDone>(this);
        return task;
    }
};

class HttpPoolTest : public ::testing::Test {
protected:
    // Gives the path in the temporary folder as UTF-16, the form LocalFile and the reported file
    // name use, so the two can be compared directly.
    std::u16string File(const std::string& name) { return win::ToUtf16((dir / name).string()); }
    testsupport::TempDir dir;
};

TEST_F(HttpPoolTest, FiftyRequestsToFiveHostsStayWithinTenWorkers)
{
    // Shared by all five servers, so its peak is the total number of connections open at once, not
    // the number per host.
    Gauge gauge;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    for (int i = 0; i < 5; ++i)
        servers.push_back(std::make_unique<LoopbackServer>(Counted(gauge, "host " + std::to_string(i), 20)));
    THttpThreadPool pool;
    // Longer than the one second for which the answers keep a connection, so connections close
    // before their workers end.
    pool.WorkerIdleTime = 1500;
    Receiver receiver;
    receiver.pool = &pool;
    int peakAtSubmit = 0;
    for (int i = 0; i < 50; ++i) {
        // Hosts are taken in turn, ten requests for each. Task i goes to server i % 5 and writes
        // the file "f" followed by i.
        pool.Submit(receiver.Task(servers[size_t(i % 5)]->Url("/f" + std::to_string(i)), File("f" + std::to_string(i))),
                    true);
        // Sampled after each Submit, before any events are pumped, to catch workers started by the
        // submission itself.
        peakAtSubmit = std::max(peakAtSubmit, pool.WorkerCount());
    }
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.done.size() == 50; }, std::chrono::seconds(30)));
    EXPECT_LE(peakAtSubmit, 10);
    EXPECT_LE(receiver.peakWorkers, 10);
    EXPECT_LE(gauge.peak.load(), 10);
    for (const auto& d : receiver.done) {
        EXPECT_EQ(d.status, 1);
        EXPECT_TRUE(d.onGuiThread);
    }
    // The body names the server, so a task sent over the wrong host's connection would show. For
    // example f7 must hold "host 2", as 7 % 5 is 2.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(testsupport::readFile(dir / ("f" + std::to_string(i))), "host " + std::to_string(i % 5));
    // Connections close after their keep-alive second; workers end after the idle time.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return pool.WorkerCount() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(gauge.open.load(), 0);
}

TEST_F(HttpPoolTest, TasksForOneHostShareAWorkerAndItsConnection)
{
    Gauge gauge;
    LoopbackServer server(Counted(gauge, "same"));
    THttpThreadPool pool;
    pool.WorkerIdleTime = 500;
    Receiver receiver;
    pool.Submit(receiver.Task(server.Url("/a"), File("a")), true);
    pool.Submit(receiver.Task(server.Url("/b"), File("b")), true);
    // Read right after submitting, before either result is handled: the second task joined the
    // first one's worker instead of starting another.
    EXPECT_EQ(pool.WorkerCount(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.done.size() == 2; }));
    // One accepted connection for two finished tasks proves that the second request reused it. The
    // next two checks require results in the order of submission.
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(receiver.done[0].file, File("a"));
    EXPECT_EQ(receiver.done[1].file, File("b"));
}

TEST_F(HttpPoolTest, ElevenHostsMakeTenWorkers)
{
    Gauge gauge;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    // Each server has its own port on the loopback address, which is enough to make it a separate
    // host for the pool. The 100 ms delay keeps the first workers busy while the rest are
    // submitted.
    for (int i = 0; i < 11; ++i)
        servers.push_back(std::make_unique<LoopbackServer>(Counted(gauge, "x", 100)));
    THttpThreadPool pool;
    pool.WorkerIdleTime = 500;
    Receiver receiver;
    for (int i = 0; i < 11; ++i)
        pool.Submit(receiver.Task(servers[size_t(i)]->Url("/"), File("h" + std::to_string(i))), true);
    // The eleventh host gets no worker of its own, yet its task must still finish with the others
    // below.
    EXPECT_EQ(pool.WorkerCount(), 10);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.done.size() == 11; }));
    for (const auto& d : receiver.done)
        EXPECT_EQ(d.status, 1);
}

TEST_F(HttpPoolTest, KeptConnectionClosesWithItsTimeThenTheWorkerEnds)
{
    // Set from the server's thread and polled from the test's, hence atomic.
    std::atomic<bool> closedByClient{false};
    LoopbackServer server([&](ServerConnection& c) {
        HttpRequest r;
        c.ReadRequest(r);
        c.Send(KeptResponse("k", 1));
        // The second read waits for a request that never comes and returns false once the client
        // closes, so the negation gives true for a close.
        closedByClient = !c.ReadRequest(r); // ends when the client closes
    });
    THttpThreadPool pool;
    // Well above the one second of keep-alive, so that the closing of the connection and the end
    // of the worker can be told apart.
    pool.WorkerIdleTime = 2500;
    Receiver receiver;
    pool.Submit(receiver.Task(server.Url("/"), File("k")), true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.done.size() == 1; }));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return closedByClient.load(); }, std::chrono::seconds(3)));
    auto closedAfter = std::chrono::steady_clock::now() - start;
    // The clock starts only when the result has been handled here, a little after the client began
    // to count its second. The bound is therefore 700 ms and not 1000.
    EXPECT_GT(closedAfter, std::chrono::milliseconds(700));
    // Closing the idle connection must not end the worker; only the idle time does that.
    EXPECT_EQ(pool.WorkerCount(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pool.WorkerCount() == 0; }, std::chrono::seconds(4)));
    // The idle time is 2500 ms; the lower bound leaves 500 ms for the late start of the clock.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(HttpPoolTest, CancelByOwnerDropsQueuedTasksAndAbortsTheRunningOne)
{
    std::atomic<int> requests{0};
    LoopbackServer slow([&](ServerConnection& c) {
        HttpRequest r;
        if (c.ReadRequest(r))
            ++requests;
        // Holds the connection for up to five seconds, so the first task is certainly still
        // running when it is cancelled.
        c.ReadAvailable(5000); // never answers
    });
    Gauge gauge;
    LoopbackServer fast(Counted(gauge, "fine"));
    THttpThreadPool pool;
    pool.WorkerIdleTime = 500;
    Receiver owner, other;
    // All three tasks go to one host and so to one worker: the first runs and the other two wait
    // in its queue.
    for (int i = 0; i < 3; ++i)
        pool.Submit(owner.Task(slow.Url("/" + std::to_string(i)), File("c" + std::to_string(i))), true);
    // Waiting for the request to arrive makes sure that one task is running, not merely queued,
    // when CancelOwner is called.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return requests == 1; }));
    auto start = std::chrono::steady_clock::now();
    pool.CancelOwner(&owner);
    // A task of another owner, submitted after the cancel, shows that the pool still works and
    // that only the given owner was cut off.
    pool.Submit(other.Task(fast.Url("/after"), File("after")), true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return other.done.size() == 1; }));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return pool.WorkerCount() == 0; }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(owner.done.empty());
    // The count is still 1, so neither queued task was ever sent.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(other.done[0].status, 1);
}

TEST_F(HttpPoolTest, TaskTimeLimitEndsADrippingServer)
{
    LoopbackServer drip([](ServerConnection& c) {
        HttpRequest r;
        c.ReadRequest(r);
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // One byte every 20 ms keeps the connection from falling silent, so only a limit on the
        // whole task can end it early. Left alone, the loop would run about 10 seconds (500 times
        // 20 ms); it stops sooner when Send fails because the client has gone.
        for (int i = 0; i < 500 && c.Send("x"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    THttpThreadPool pool;
    pool.WorkerIdleTime = 300;
    Receiver receiver;
    THttpGetFileTask* task = receiver.Task(drip.Url("/"), File("d"));
    // In milliseconds. The check below allows up to 2500 ms, far less than the server would take.
    task->TimeLimit = 500;
    auto start = std::chrono::steady_clock::now();
    pool.Submit(task, true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.done.size() == 1; }, std::chrono::seconds(3)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(receiver.done[0].status, 3);
    EXPECT_TRUE(receiver.done[0].onGuiThread);
}

TEST_F(HttpPoolTest, DroppedConnectionReportsANetworkFailure)
{
    LoopbackServer stall([](ServerConnection& c) {
        HttpRequest r;
        c.ReadRequest(r);
        c.ReadAvailable(3000); // holds the connection without a word
    });
    // The server does answer here, so a refusal by status code (2) can be told from a failure of
    // the connection (3).
    LoopbackServer refuse(Serve([](const HttpRequest&, ServerConnection&) { return nettest::Response(404, ""); }));
    THttpThreadPool pool;
    pool.WorkerIdleTime = 300;
    // Much shorter than the 3000 ms for which the stalled server holds on, so the client gives up
    // first.
    pool.WorkerTimeOut = 300;
    Receiver receiver;
    pool.Submit(receiver.Task(stall.Url("/"), File("s")), true);
    pool.Submit(receiver.Task(refuse.Url("/"), File("r")), true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.done.size() == 2; }));
    // The two tasks run on different hosts and may finish in either order, so the results are
    // looked up by file name.
    std::map<std::u16string, uint8_t> status;
    for (const auto& d : receiver.done)
        status[d.file] = d.status;
    EXPECT_EQ(status[File("s")], 3);
    EXPECT_EQ(status[File("r")], 2);
}

} // namespace

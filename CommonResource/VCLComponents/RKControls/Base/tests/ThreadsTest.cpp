/*
 * Tests the worker thread class, the object queue shared between threads, and the counted
 * singleton. Probe threads record their start, end notification and destruction in a Log that
 * outlives them, so a test can still look after the thread object is gone. Work that a thread
 * hands over through Synchronize or OnTerminate is run by the GUI thread, which the tests keep
 * serving with pumpUntil, WaitFor or a delete. Each thread class here calls TerminateAndWait in
 * its own destructor, before the members used by Execute disappear.
 */
#include "RKThread.h"
#include "Singleton.h"
#include "TestSupport.h"
#include "ThreadedQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <vector>

using testsupport::pumpUntil;

namespace {

struct Item : TObject {
    Item(int producer, int seq) : producer(producer), seq(seq) {}
    int producer;
    int seq;
};

// A thread whose life is observed from outside.
class Probe : public TRKThread {
public:
    // Kept outside the Probe because several tests read it after the thread has been deleted. The
    // fields are atomic since the worker and the test thread both use them.
    struct Log {
        std::atomic<int> executed{0};
        std::atomic<int> terminated{0};
        std::atomic<int> destroyed{0};
        std::atomic<bool> terminateOnGui{false};
    };

    // Created suspended, so a test can set the flags and OnTerminate before Resume lets Execute
    // run.
    Probe(Log& log, std::function<void(Probe&)> body = {}) : TRKThread(true), log_(log), body_(std::move(body)) {}
    // The wait has to happen here: once this destructor has finished, body_, log_ and the Execute
    // override are gone, and a worker still running would use them.
    ~Probe() override
    {
        TerminateAndWait();
        ++log_.destroyed;
    }

    // The handler for OnTerminate. It records the thread it runs on, and can ask for the object to
    // be freed or fail on purpose. The counters are set before the throw, so a failing
    // notification is still counted.
    void Ended(TObject*)
    {
        log_.terminateOnGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++log_.terminated;
        if (setFreeOnTerminate)
            FreeOnTerminate = true;
        if (raiseInTerminate)
            throw std::runtime_error("notification failed");
    }

    bool setFreeOnTerminate = false;
    bool raiseInTerminate = false;

protected:
    void Execute() override
    {
        ++log_.executed;
        if (body_)
            body_(*this);
    }

private:
    Log& log_;
    std::function<void(Probe&)> body_;
};

} // namespace

TEST(RKThread, DestroyedBeforeItEverRan)
{
    Probe::Log log;
    auto* t = new Probe(log);
    t->OnTerminate = TNotifyEvent::Of<&Probe::Ended>(t);
    EXPECT_TRUE(t->Suspended());
    delete t; // resumes it, Execute is skipped, the notification still runs
    EXPECT_EQ(log.executed, 0);
    EXPECT_EQ(log.terminated, 1);
    EXPECT_TRUE(log.terminateOnGui);
    EXPECT_EQ(log.destroyed, 1);
}

TEST(RKThread, FreeOnTerminateSetByTheNotificationFreesTheObject)
{
    // Declared before the thread object and on the stack, so it is still there for the
    // destructor's last count.
    Probe::Log log;
    auto* t = new Probe(log);
    t->setFreeOnTerminate = true;
    t->OnTerminate = TNotifyEvent::Of<&Probe::Ended>(t);
    t->Resume();
    // The object frees itself while events are being pumped, so t must not be touched after this
    // point; the checks use log instead.
    ASSERT_TRUE(pumpUntil([&] { return log.destroyed == 1; }));
    EXPECT_EQ(log.executed, 1);
    EXPECT_EQ(log.terminated, 1);
}

TEST(RKThread, ExceptionInExecuteIsKeptWithTheReturnValueSoFar)
{
    Probe::Log log;
    // ReturnValue is set before the throw, and WaitFor must hand out that 7 although Execute never
    // finished normally.
    Probe t(log, [](Probe& self) {
        self.ReturnValue = 7;
        throw std::runtime_error("work failed");
    });
    t.Resume();
    EXPECT_EQ(t.WaitFor(), 7);
    EXPECT_TRUE(t.Finished());
    ASSERT_TRUE(t.FatalException());
    try {
        std::rethrow_exception(t.FatalException());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "work failed");
    }
}

TEST(RKThread, ExplicitDestructionOfARunningSelfFreeingThreadFreesOnce)
{
    Probe::Log log;
    std::atomic<bool> running{false};
    auto* t = new Probe(log, [&](Probe& self) {
        running = true;
        while (!self.Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Two parties now want to free the object: the thread itself at its end, and the delete below.
    t->FreeOnTerminate = true;
    t->Resume();
    // Waits until the body has really started; otherwise the delete could meet a thread that has
    // not run yet, which is a different case.
    while (!running)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete t;
    EXPECT_EQ(log.destroyed, 1);
    // Gives a late self-free the chance to show itself: it would count a second destruction or
    // touch freed memory.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(log.destroyed, 1);
}

TEST(RKThread, FailingNotificationGoesToTheApplicationHandler)
{
    std::vector<std::string> seen;
    bool onGui = false;
    // The handler applies to the whole application and refers to local variables, so it is removed
    // again before they go out of scope.
    SetApplicationExceptionHandler([&](std::exception_ptr e) {
        onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            seen.push_back(ex.what());
        }
    });
    Probe::Log log;
    {
        Probe t(log);
        t.raiseInTerminate = true;
        t.OnTerminate = TNotifyEvent::Of<&Probe::Ended>(&t);
        t.Resume();
        // The notification needs the GUI thread, which is busy waiting here, so WaitFor has to let
        // it run meanwhile.
        t.WaitFor();
        EXPECT_TRUE(t.Finished());
    }
    SetApplicationExceptionHandler({});
    EXPECT_EQ(seen, std::vector<std::string>{"notification failed"});
    EXPECT_TRUE(onGui);
}

TEST(RKThread, SynchronizeRunsOnTheGuiThreadAndRaisesAgain)
{
    Probe::Log log;
    std::atomic<bool> ranOnGui{false};
    std::string caught;
    Probe t(log, [&](Probe&) {
        TRKThread::Synchronize([&] { ranOnGui = QThread::currentThread() == QCoreApplication::instance()->thread(); });
        try {
            // The exception is thrown on the GUI thread and must reach the worker with its own
            // type, so that this catch can match it.
            TRKThread::Synchronize([] { throw EListError("from the GUI thread"); });
        } catch (const EListError& e) {
            caught = e.Message();
        }
    });
    t.Resume();
    // Pumping is required: the worker stands still in Synchronize until the GUI thread has run the
    // call. The variable caught is read only after the thread has finished.
    ASSERT_TRUE(pumpUntil([&] { return t.Finished(); }));
    EXPECT_TRUE(ranOnGui);
    EXPECT_EQ(caught, "from the GUI thread");
}

TEST(RKThread, CreateStartsAThreadThatIsNotSuspended)
{
    struct Quick : TRKThread {
        explicit Quick(std::atomic<int>& n) : TRKThread(false), n(n) {}
        ~Quick() override { TerminateAndWait(); }
        void Execute() override { ++n; }
        std::atomic<int>& n;
    };
    std::atomic<int> n{0};
    // Quick passes false for the suspended flag, so no Resume is needed; WaitFor alone makes sure
    // Execute has counted.
    Quick* q = TRKThread::Create<Quick>(n);
    EXPECT_FALSE(q->Suspended());
    q->WaitFor();
    EXPECT_EQ(n, 1);
    delete q;
}

TEST(ThreadedQueue, FirstInFirstOutWithoutOwnership)
{
    Item a(0, 0), b(0, 1), c(0, 2);
    auto* q = new TThreadedQueue;
    EXPECT_EQ(q->Push(&a), &a);
    q->Push(&b);
    q->Push(&c);
    EXPECT_EQ(q->Peek(), &a);
    EXPECT_EQ(q->Count(), 3);
    {
        // Holds the queue while its list is read directly. Pushed a, b, c, it reads c, b, a.
        TQueueLock lock(*q); // tail first, head last
        EXPECT_EQ(lock.List()[0], &c);
        EXPECT_EQ(lock.List()[2], &a);
        EXPECT_EQ(q->Count(), 3); // re-entrant
    }
    EXPECT_EQ(q->Pop(), &a);
    EXPECT_FALSE(q->Contains(&a));
    EXPECT_TRUE(q->Contains(&c));
    EXPECT_EQ(q->Pop(), &b);
    delete q; // c stays alive: the queue owns nothing
    EXPECT_EQ(c.seq, 2);

    TThreadedQueue empty;
    try {
        empty.Pop();
        FAIL();
    } catch (const EListError& e) {
        // The head is the last list element, at Count - 1, which is -1 for an empty queue.
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
    EXPECT_THROW(empty.Peek(), EListError);
}

// Several workers push many items while the GUI thread drains the queue;
// some items go through synchronised calls too, and one worker is destroyed
// from the GUI thread while its calls wait for it.
TEST(ThreadedQueue, ManyProducersToTheGuiThreadUnderLoad)
{
    constexpr int kProducers = 6;
    constexpr int kItems = 5000;
    TThreadedQueue queue;
    // Owns the items, as the queue does not. The vector is filled before the first thread starts
    // and not resized afterwards, so the workers can read it without a lock.
    std::vector<std::unique_ptr<Item>> items;
    for (int p = 0; p < kProducers; ++p)
        for (int i = 0; i < kItems; ++i)
            items.push_back(std::make_unique<Item>(p, i));
    std::atomic<int> synced{0};

    struct Producer : TRKThread {
        Producer(TThreadedQueue& q, std::vector<std::unique_ptr<Item>>& items, int index, std::atomic<int>& synced)
            : TRKThread(true), q(q), items(items), index(index), synced(synced) {}
        ~Producer() override { TerminateAndWait(); }
        void Execute() override
        {
            for (int i = 0; i < kItems && !Terminated(); ++i) {
                // Each worker has its own stretch of the items: number 2 begins at 2 * 5000 =
                // 10000.
                q.Push(items[size_t(index * kItems + i)].get());
                if (i % 500 == 0)
                    Synchronize([this] { ++synced; });
            }
        }
        TThreadedQueue& q;
        std::vector<std::unique_ptr<Item>>& items;
        int index;
        std::atomic<int>& synced;
    };

    // Declared after the queue, the items and the counter, so the workers are stopped before the
    // things they refer to are destroyed.
    std::vector<std::unique_ptr<Producer>> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.push_back(std::make_unique<Producer>(queue, items, p, synced));
        producers.back()->Resume();
    }
    std::map<int, std::vector<int>> received;
    int total = 0;
    auto drain = [&] {
        // No other thread pops, so a count above zero still holds when Pop is called.
        while (queue.Count() > 0) {
            auto* item = static_cast<Item*>(queue.Pop());
            received[item->producer].push_back(item->seq);
            ++total;
        }
    };
    // Draining alone would not do: the workers stop in Synchronize until the pump answers them.
    // The time limit turns a lost item into a failure instead of a hang.
    ASSERT_TRUE(pumpUntil([&] {
        drain();
        return total == kProducers * kItems;
    }, std::chrono::seconds(60)));
    for (int p = 0; p < kProducers; ++p) {
        ASSERT_EQ(received[p].size(), size_t(kItems));
        // Items of different workers may interleave freely, but those of one worker must arrive in
        // the order pushed.
        for (int i = 0; i < kItems; ++i)
            ASSERT_EQ(received[p][size_t(i)], i) << "producer " << p;
    }
    // Calls fall at i = 0, 500, up to 4500, ten for each worker and 60 in all. Synchronize returns
    // before the worker pushes on, so once the last items are in, the calls are done too.
    EXPECT_EQ(synced, kProducers * (kItems / 500));

    // Destroying a thread from the GUI thread while it waits for a
    // synchronised call does not deadlock.
    Probe::Log log;
    std::atomic<bool> waiting{false};
    auto* blocked = new Probe(log, [&](Probe& self) {
        while (!self.Terminated()) {
            waiting = true;
            TRKThread::Synchronize([] {});
        }
    });
    blocked->Resume();
    // Nothing here answers the call: once it is made, the thread waits.
    while (!waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The delete must both end the wait inside Synchronize and let the loop see Terminated, or
    // this line would never return.
    delete blocked;
    EXPECT_EQ(log.destroyed, 1);
}

namespace {

struct Shared : TSingleton {
    int value; // zero at creation, whatever the last instance held
    int constructions = 0;
    Shared() { ++constructions; }
};

} // namespace

TEST(Singleton, OneInstanceCountedByItsHolders)
{
    Shared* first = TSingleton::Create<Shared>();
    EXPECT_EQ(first->value, 0);
    first->value = 42;
    Shared* second = TSingleton::Create<Shared>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->HolderCount(), 2);
    EXPECT_EQ(second->constructions, 1);
    // Gives up one of two holds; the object and its value stay for the other holder.
    first->Free();
    EXPECT_EQ(second->HolderCount(), 1);
    EXPECT_EQ(second->value, 42);
    second->Free();
    // The last Free destroys the instance, so the next Create builds a new one instead of
    // returning the old 42.
    EXPECT_EQ(TSingleton::Instance(), nullptr);
    Shared* third = TSingleton::Create<Shared>();
    EXPECT_EQ(third->value, 0);
    EXPECT_EQ(third->HolderCount(), 1);
    // Leaves no holder behind, as the instance is shared by the whole program.
    third->Free();
}

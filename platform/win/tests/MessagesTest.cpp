/*
 * Exercises message windows whose procedure is a callback: posts, blocking sends between threads,
 * timers, removal of queued messages, and named properties. Posted messages and timers are handled
 * while pumpUntil runs the event loop on the test's thread, so the tests pump before they look at
 * results. Where a test must show that nothing arrives, it pumps for 50 ms with a condition that
 * never holds. The callbacks write to variables of the test, so each test destroys its window
 * before those go out of scope.
 */
#include "WinMessages.h"

#include "TestSupport.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The callback keeps a pointer to this object, so the recorder must stay in place and outlive its
// window. The lists have no lock, because messages are expected on the GUI thread alone.
struct Recorder {
    std::vector<std::pair<UINT, WPARAM>> seen;
    std::vector<Qt::HANDLE> threads;
    HWND Create()
    {
        return CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
            // Notices below WM_USER, such as WM_CREATE, are left out so that the tests can count
            // just their own messages.
            if (m >= WM_USER) {
                seen.emplace_back(m, w);
                threads.push_back(QThread::currentThreadId());
            }
            // Doubling the parameter lets a sender see that its value arrived and the answer came
            // back: 21 gives 42.
            return LRESULT(w * 2);
        });
    }
};

TEST(Messages, PostedFromWorkerArriveOnGuiThreadInOrder)
{
    Recorder rec;
    HWND h = rec.Create();
    std::thread worker([h] {
        for (WPARAM i = 0; i < 200; ++i)
            PostMessage(h, WM_USER + 1, i, 0);
    });
    // The worker can finish before any pumping, because a post does not wait to be handled; all
    // 200 then wait in the queue.
    worker.join();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rec.seen.size() == 200; }));
    for (WPARAM i = 0; i < 200; ++i)
        EXPECT_EQ(rec.seen[i].second, i);
    for (auto t : rec.threads)
        EXPECT_EQ(t, QThread::currentThreadId());
    DestroyWindow(h);
}

TEST(Messages, SendFromWorkerBlocksUntilHandledOnGuiThread)
{
    Recorder rec;
    HWND h = rec.Create();
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = SendMessage(h, WM_USER + 2, 21, 0); });
    // Pumping has to come before join: the worker is blocked in SendMessage until this thread
    // handles the message. The -1 means no answer yet.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, 42);
    ASSERT_EQ(rec.threads.size(), 1u);
    EXPECT_EQ(rec.threads[0], QThread::currentThreadId());
    DestroyWindow(h);
}

TEST(Messages, DestroyedOrUnknownHandleIsRefused)
{
    Recorder rec;
    HWND h = rec.Create();
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(PostMessage(h, WM_USER + 3, 1, 0));
    DestroyWindow(h); // the queued message is dropped with the window
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER + 3, 2, 0));
    // A live window would have answered 6 here, so 0 shows that the callback was not reached.
    EXPECT_EQ(SendMessage(h, WM_USER + 3, 3, 0), 0);
    EXPECT_FALSE(SetTimer(h, 1, 10));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(uintptr_t(12345))));
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(rec.seen.empty());
    // A new window never gets the old handle back.
    HWND again = rec.Create();
    EXPECT_NE(again, h);
    DestroyWindow(again);
}

TEST(Messages, TimerDeliversItsIdUntilKilled)
{
    int ticks = 0;
    UINT_PTR lastId = 0;
    HWND h = CreateMessageWindow([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_TIMER) {
            ++ticks;
            lastId = w;
        }
        return 0;
    });
    EXPECT_EQ(SetTimer(h, 7, 5), 7u);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(lastId, 7u);
    EXPECT_TRUE(KillTimer(h, 7));
    // Nothing is pumped between KillTimer and this copy, so any later tick would show as a
    // difference.
    int after = ticks;
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(ticks, after);
    EXPECT_FALSE(KillTimer(h, 7));
    DestroyWindow(h);
}

TEST(Messages, CreateAndDestroyAreToldToTheProc)
{
    std::vector<UINT> seen;
    HWND h = CreateMessageWindow([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(m);
        return 0;
    });
    DestroyWindow(h);
    // No pumping happens in this test, so both notices must be delivered within the create and
    // destroy calls themselves.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
}

TEST(Messages, ASendAnsweredWithASendBackReturnsInsteadOfDeadlocking)
{
    // The GUI thread's window answers by sending back to the worker's own
    // window while the worker still waits for its answer.
    HWND gui = CreateMessageWindow([](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        // The worker passes its own window in the parameter. That window answers 5 with 50, and
        // the 1 added here makes the 51 checked below.
        if (m == WM_USER + 1)
            return SendMessage(HWND(w), WM_USER + 2, 5, 0) + 1;
        return 0;
    });
    std::atomic<LRESULT> result{-1};
    std::atomic<Qt::HANDLE> answeredOn{nullptr};
    std::thread worker([&] {
        HWND mine = CreateMessageWindow([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
            if (m != WM_USER + 2)
                return 0;
            answeredOn = QThread::currentThreadId();
            return LRESULT(w * 10);
        });
        // The worker is still inside this call when the message comes back, so the wait must also
        // serve sends to the worker's own windows.
        result = SendMessage(gui, WM_USER + 1, WPARAM(mine), 0);
        DestroyWindow(mine);
    });
    const bool answered = testsupport::pumpUntil([&] { return result != -1; }, std::chrono::seconds(5));
    if (!answered) {
        // FAIL leaves the test at once, and destroying a std::thread that is still joinable would
        // end the program.
        worker.detach();  // deadlocked: do not hang the test program
        FAIL() << "the send back deadlocked";
    }
    worker.join();
    EXPECT_EQ(result, 51);
    EXPECT_NE(answeredOn.load(), QThread::currentThreadId()) << "answered on the worker's own thread";
    DestroyWindow(gui);
}

TEST(Messages, PostedMessagesInARangeCanBeRemoved)
{
    Recorder rec;
    HWND h = rec.Create();
    for (UINT i = 1; i <= 5; ++i)
        PostMessage(h, WM_USER + i, i, 0);
    // Both ends of the range count, so of the five messages 2 and 3 go, and the result is how many
    // were removed.
    EXPECT_EQ(RemovePostedMessages(h, WM_USER + 2, WM_USER + 3), 2);
    EXPECT_EQ(RemovePostedMessages(h, WM_USER + 2, WM_USER + 3), 0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rec.seen.size() == 3; }));
    // The wait above ends at the third message; this extra time would let a wrongly kept one show
    // up.
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_EQ(rec.seen.size(), 3u) << "the removed ones never arrive";
    EXPECT_EQ(rec.seen[0].first, WM_USER + 1);
    EXPECT_EQ(rec.seen[1].first, WM_USER + 4);
    EXPECT_EQ(rec.seen[2].first, WM_USER + 5);

    // A stop that flushes everything still queued; later posts arrive again.
    rec.seen.clear();
    PostMessage(h, WM_USER + 7, 0, 0);
    PostMessage(h, WM_USER + 8, 0, 0);
    // A range of 0 to 0 stands for every message, not for message 0.
    EXPECT_EQ(RemovePostedMessages(h, 0, 0), 2);
    PostMessage(h, WM_USER + 9, 9, 0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !rec.seen.empty(); }));
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_EQ(rec.seen.size(), 1u);
    EXPECT_EQ(rec.seen[0].first, WM_USER + 9);
    EXPECT_EQ(RemovePostedMessages(HWND(uintptr_t(1)), 0, 0), 0) << "an unknown handle has none";
    DestroyWindow(h);
}

TEST(Messages, WindowPropertiesAreNamedValuesThatGoWithTheWindow)
{
    Recorder rec;
    HWND h = rec.Create();
    int value = 0;
    EXPECT_TRUE(SetPropW(h, u"RK_HOOK_WNDPROP", &value));
    EXPECT_EQ(GetPropW(h, u"rk_hook_wndprop"), &value) << "names ignore case";
    EXPECT_EQ(GetPropW(h, u"Other"), nullptr);
    // Removing hands back the stored pointer; what it points to stays the caller's.
    EXPECT_EQ(RemovePropW(h, u"RK_HOOK_WNDPROP"), &value);
    EXPECT_EQ(GetPropW(h, u"RK_HOOK_WNDPROP"), nullptr);
    // Left set on purpose, so that destroying the window has a property to clear.
    SetPropW(h, u"Kept", &value);
    DestroyWindow(h);
    EXPECT_EQ(GetPropW(h, u"Kept"), nullptr);
    EXPECT_FALSE(SetPropW(h, u"Kept", &value));
}

} // namespace

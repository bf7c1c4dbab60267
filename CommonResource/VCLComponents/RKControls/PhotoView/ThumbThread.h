// The thumbnail loader of one photo list: a worker thread that takes items
// from its queue one at a time, builds their thumbnails on copies and hands
// the results to the list on the GUI thread in batches: a row's worth of
// quick items (200 ms or less on the tick clock) at once, a slow item on its
// own, the rest when the queue runs empty. It waits for work on an event and
// ends by itself after its idle time without work.
//
// It never touches the list, its items or the view: it reaches the GUI
// thread only through its mailbox. Stopping it closes the mailbox first, so
// a loader waiting for the GUI thread is let go and the GUI thread never
// waits for a loader that waits for it.
#pragma once
#include "GuiMailbox.h"
#include "RKThread.h"
#include "ThumbBuilder.h"
#include "WinSync.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class TThumbThread : public TRKThread {
public:
    // Made on the GUI thread, suspended; the first queued item starts it.
    TThumbThread(IThumbSink& sink, const TThumbSettings& settings, int itemsPerLine, DWORD idleTimeMs);
    ~TThumbThread() override;

    enum TQueueResult { Queued, AlreadyQueued, Ended };
    // GUI thread: queues the job at the tail (append: start delay 5 ms) or
    // at the head (start delay 0). An item already queued or being built is
    // not queued again. Ended: the loader has ended by itself; make a new one.
    TQueueResult Request(std::shared_ptr<const TThumbJob> job, bool append);
    // GUI thread: the item leaves the queue (one being built is finished,
    // and its result dropped by the list).
    void Remove(uint64_t serial);
    // GUI thread: told to end, queue emptied, pending GUI calls dropped,
    // woken. The caller then frees it (which waits for it), unless Detach
    // answered true.
    void Stop();
    // GUI thread, after Stop, from inside one of this loader's own GUI calls
    // (a thumbnail event handler that clears the list): the loader waits for
    // that very call, so it cannot be waited for; it frees itself when it
    // ends. True when it did so; the caller then forgets it.
    bool DetachIfInCall();

    void SetItemsPerLine(int count) { itemsPerLine_ = std::max(count, 1); }
    bool Waiting() const { return waiting_; }
    // The loader waits for a call on the GUI thread (a thumbnail event).
    bool WaitingForGui() const { return mailbox_->WaitingCalls() > 0; }
    int QueueCount() const;
    // Icons made for files that are no pictures (for tests).
    int IconRenders() const { return iconRenders_; }

    // A build slower than this (milliseconds) is redrawn on its own.
    static constexpr DWORD kSlowBuildMs = 200;

protected:
    void Execute() override;

private:
    std::shared_ptr<const TThumbJob> NextJob();
    bool WaitForWork();
    void Deliver(std::vector<TThumbResult>& pending, bool invalidateView);

    IThumbSink& sink_;
    const TThumbSettings settings_;
    const DWORD idleTimeMs_;
    std::shared_ptr<TGuiMailbox> mailbox_;
    mutable std::mutex queueMutex_;
    std::deque<std::shared_ptr<const TThumbJob>> queue_;
    uint64_t current_ = 0; // serial being built, 0 between items
    bool ended_ = false;   // ended by itself; takes no more work
    std::atomic<DWORD> startDelay_{5};
    std::atomic<int> itemsPerLine_{1};
    std::atomic<bool> waiting_{false};
    std::atomic<int> iconRenders_{0};
    win::Event wake_{true, false};
};

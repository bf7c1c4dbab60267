/*
 * Runs the loader's queue and its life cycle. Request puts jobs in on the GUI thread; Execute
 * takes them out with NextJob, builds them, collects the results and posts them through the
 * mailbox with Deliver, then sleeps in WaitForWork. queueMutex_ guards queue_, current_ and
 * ended_, and also orders the wake signal against the waiting thread. The loader ends when Stop is
 * called, or by itself after an idle timeout or an exception; only in the latter cases does it
 * post LoaderEnded.
 */
#include "ThumbThread.h"

#include "Services.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

TThumbThread::TThumbThread(IThumbSink& sink, const TThumbSettings& settings, int itemsPerLine, DWORD idleTimeMs)
    : TRKThread(true), sink_(sink), settings_(settings), idleTimeMs_(idleTimeMs), mailbox_(TGuiMailbox::Create())
{
    SetItemsPerLine(itemsPerLine);
}

TThumbThread::~TThumbThread()
{
    // Must come before the wait: closing the mailbox releases a loader blocked in a GUI call,
    // which this thread could not serve while waiting.
    Stop();
    TerminateAndWait();
}

int TThumbThread::QueueCount() const
{
    std::lock_guard lock(queueMutex_);
    return int(queue_.size());
}

TThumbThread::TQueueResult TThumbThread::Request(std::shared_ptr<const TThumbJob> job, bool append)
{
    std::lock_guard lock(queueMutex_);
    if (ended_ || Terminated())
        return Ended;
    // current_ is 0 between items, so a job needs a nonzero serial or it would be taken for one in
    // progress.
    if (job->Serial == current_)
        return AlreadyQueued;
    for (const auto& queued : queue_) {
        if (queued->Serial == job->Serial)
            return AlreadyQueued;
    }
    if (append) {
        queue_.push_back(std::move(job));
        startDelay_ = 5;
    } else {
        queue_.push_front(std::move(job));
        startDelay_ = 0;
    }
    // A busy loader needs no signal, because WaitForWork looks at the queue again under this lock
    // before it sleeps.
    if (Suspended())
        Resume();
    else if (waiting_)
        wake_.Set();
    return Queued;
}

void TThumbThread::Remove(uint64_t serial)
{
    std::lock_guard lock(queueMutex_);
    std::erase_if(queue_, [serial](const auto& job) { return job->Serial == serial; });
}

void TThumbThread::Stop()
{
    // The flag comes first and the wake last. WaitForWork checks the flag and resets the event
    // under the queue lock, so either it sees the flag, or its Reset precedes the lock taken below
    // and cannot wipe out the final Set.
    Terminate();
    {
        std::lock_guard lock(queueMutex_);
        queue_.clear();
    }
    mailbox_->Close();
    wake_.Set();
}

bool TThumbThread::DetachIfInCall()
{
    if (!mailbox_->InCall())
        return false;
    // The loader is blocked in that call until it returns, so it cannot have
    // ended yet: it reads the flag when it does.
    FreeOnTerminate = true;
    return true;
}

std::shared_ptr<const TThumbJob> TThumbThread::NextJob()
{
    std::lock_guard lock(queueMutex_);
    if (queue_.empty() || Terminated())
        return nullptr;
    auto job = queue_.front();
    queue_.pop_front();
    current_ = job->Serial;
    return job;
}

bool TThumbThread::WaitForWork()
{
    {
        std::lock_guard lock(queueMutex_);
        current_ = 0;
        // A job may have arrived since NextJob found the queue empty. As waiting_ was still false
        // then, Request set no event for it.
        if (!queue_.empty())
            return true;
        waiting_ = true;
    }
    for (;;) {
        const DWORD woken = wake_.Wait(idleTimeMs_);
        std::lock_guard lock(queueMutex_);
        if (Terminated()) {
            waiting_ = false;
            return false;
        }
        // Decided under the lock that Request takes: a job that got in just before is still built,
        // and a later one is answered Ended. A timeout with a filled queue goes on to the work.
        if (woken == WAIT_TIMEOUT && queue_.empty()) {
            ended_ = true;
            waiting_ = false;
            return false;
        }
        wake_.Reset();
        if (!queue_.empty()) {
            waiting_ = false;
            return true;
        }
    }
}

void TThumbThread::Deliver(std::vector<TThumbResult>& pending, bool invalidateView)
{
    if (pending.empty())
        return;
    // The posted call outlives this function, so it shares ownership of the batch. It captures the
    // sink and not the loader.
    auto batch = std::make_shared<std::vector<TThumbResult>>(std::move(pending));
    pending.clear();
    IThumbSink* sink = &sink_;
    mailbox_->Post([sink, batch, invalidateView] { sink->ThumbnailsBuilt(*batch, invalidateView); });
}

void TThumbThread::Execute()
{
    // One step below normal priority.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(startDelay_.load()));
    try {
        std::shared_ptr<TGuiMailbox> mailbox = mailbox_;
        TThumbBuilder builder(settings_, sink_, [mailbox](const std::function<void()>& method) {
            return mailbox->Call(method);
        });
        std::vector<TThumbResult> pending;
        int count = 0;
        while (!Terminated()) {
            while (auto job = NextJob()) {
                const DWORD start = vcl::GetTickCount32();
                TThumbResult result;
                try {
                    result = builder.Build(*job);
                } catch (const EThumbCancelled&) {
                    return;
                } catch (...) {
                    // Starts from a fresh result and sets the serial again, so the list can still
                    // find the item whose event raised.
                    result = TThumbResult{};
                    result.Serial = job->Serial;
                    result.What = TThumbResult::Failed;
                }
                iconRenders_ = builder.IconRenders();
                pending.push_back(std::move(result));
                // With 4 items per line, ten quick builds go out as 4, 4 and 2. If the third is
                // slow, it goes out at once together with the two waiting before it, and the count
                // starts anew. The unsigned difference stays right when the tick counter wraps.
                if (vcl::GetTickCount32() - start > kSlowBuildMs) {
                    Deliver(pending, false);
                    count = 0;
                } else if (++count >= itemsPerLine_) {
                    Deliver(pending, true);
                    count = 0;
                }
            }
            if (Terminated())
                return;
            Deliver(pending, true);
            count = 0;
            if (!WaitForWork())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(startDelay_.load()));
        }
    } catch (...) {
        HandleThreadException();
        std::lock_guard lock(queueMutex_);
        ended_ = true;
    }
    // After Stop the caller disposes of the loader, so only a loader that ended by itself
    // announces it.
    if (!Terminated()) {
        IThumbSink* sink = &sink_;
        mailbox_->Post([sink, this] { sink->LoaderEnded(this); });
    }
}

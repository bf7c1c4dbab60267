/*
 * Runs functions on the GUI thread by queuing lambdas to a receiver object that lives there. Post
 * returns at once, while Call shares a request with the queued lambda and sleeps on the condition
 * variable until Run has finished it or Close drops it. One mutex guards the receiver, the
 * counters and each request's state, and a null receiver means closed.
 */
#include "GuiMailbox.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

// The state goes from Pending to Running to Done, or from Pending to Dropped, under the mailbox's
// mutex. The method pointer refers to the caller's own function, which stays valid because Call
// does not return while the request is Running.
struct TGuiMailbox::Request {
    enum State { Pending, Running, Done, Dropped };
    const std::function<void()>* method = nullptr;
    State state = Pending;
    std::exception_ptr error;
};

std::shared_ptr<TGuiMailbox> TGuiMailbox::Create()
{
    std::shared_ptr<TGuiMailbox> box(new TGuiMailbox);
    box->receiver_ = new QObject;
    return box;
}

TGuiMailbox::~TGuiMailbox()
{
    // The last reference may go on a worker: the receiver is then deleted
    // on its own thread.
    if (receiver_)
        receiver_->deleteLater();
}

bool TGuiMailbox::Post(std::function<void()> method)
{
    // The lock is held while queuing, so Close cannot take and delete the receiver in between.
    std::lock_guard lock(mutex_);
    if (!receiver_)
        return false;
    std::weak_ptr<TGuiMailbox> self = weak_from_this();
    QMetaObject::invokeMethod(
        receiver_,
        [self, method = std::move(method)] {
            auto box = self.lock();
            if (!box)
                return;
            {
                std::lock_guard lock(box->mutex_);
                if (!box->receiver_)
                    return;
                ++box->runningPosts_;
            }
            // Counts down in a destructor, so the count is right even when the method throws.
            struct Done {
                TGuiMailbox& box;
                ~Done()
                {
                    std::lock_guard lock(box.mutex_);
                    --box.runningPosts_;
                }
            } done{*box};
            method();
        },
        Qt::QueuedConnection);
    return true;
}

bool TGuiMailbox::Call(const std::function<void()>& method)
{
    auto request = std::make_shared<Request>();
    request->method = &method;
    std::weak_ptr<TGuiMailbox> self = weak_from_this();
    {
        std::lock_guard lock(mutex_);
        if (!receiver_)
            return false;
        QMetaObject::invokeMethod(
            receiver_,
            [self, request] {
                if (auto box = self.lock())
                    box->Run(request);
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(mutex_);
    ++waiting_;
    // Closing ends the wait only for a Pending request; a Running one is waited for to its end,
    // since it still uses the caller's function.
    cond_.wait(lock, [&] { return request->state == Request::Done || (!receiver_ && request->state == Request::Pending); });
    --waiting_;
    if (request->state != Request::Done) {
        request->state = Request::Dropped;
        return false;
    }
    if (request->error)
        std::rethrow_exception(request->error);
    return true;
}

void TGuiMailbox::Run(const std::shared_ptr<Request>& request)
{
    {
        std::lock_guard lock(mutex_);
        if (request->state != Request::Pending || !receiver_)
            return;
        request->state = Request::Running;
        ++running_;
    }
    // The method runs without the lock, so it may itself use Post or Close.
    std::exception_ptr error;
    try {
        (*request->method)();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        --running_;
        request->error = error;
        request->state = Request::Done;
    }
    cond_.notify_all();
}

void TGuiMailbox::Close()
{
    QObject* receiver = nullptr;
    bool inCall = false;
    {
        std::lock_guard lock(mutex_);
        std::swap(receiver, receiver_);
        inCall = running_ > 0 || runningPosts_ > 0;
    }
    cond_.notify_all();
    // Deleting the receiver drops the calls still queued for it; inside one
    // of its calls, or from another thread, it goes later on its own thread
    // (the calls queued meanwhile see the mailbox closed).
    if (receiver && (inCall || receiver->thread() != QThread::currentThread()))
        receiver->deleteLater();
    else
        delete receiver;
}

bool TGuiMailbox::Closed() const
{
    std::lock_guard lock(mutex_);
    return !receiver_;
}

int TGuiMailbox::WaitingCalls() const
{
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool TGuiMailbox::InCall() const
{
    std::lock_guard lock(mutex_);
    return running_ > 0;
}

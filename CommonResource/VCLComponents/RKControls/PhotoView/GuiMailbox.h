// How a worker reaches the GUI thread without ever being waited for by it:
// calls are queued to a receiver on the GUI thread, and closing the mailbox
// (on the GUI thread) drops every call not yet run and wakes a worker that
// waits for one. A GUI thread that stops a worker closes its mailbox first;
// it then never waits for a thread that waits for the GUI thread.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

class TGuiMailbox : public std::enable_shared_from_this<TGuiMailbox> {
public:
    // On the GUI thread.
    static std::shared_ptr<TGuiMailbox> Create();
    ~TGuiMailbox();
    TGuiMailbox(const TGuiMailbox&) = delete;
    TGuiMailbox& operator=(const TGuiMailbox&) = delete;

    // Any thread: queues method for the GUI thread; false when closed. A
    // call still queued when the mailbox closes is dropped.
    bool Post(std::function<void()> method);
    // Worker: runs method on the GUI thread and waits for it; false when the
    // mailbox is closed before the call ran (the call is then dropped). An
    // exception the method raises is raised again here.
    bool Call(const std::function<void()>& method);

    // GUI thread: drops queued calls, wakes waiting workers; a call running
    // now finishes.
    void Close();
    bool Closed() const;
    // GUI thread: true while a Call of this mailbox runs (a handler inside it
    // must not wait for the worker that made the call, which waits for it).
    bool InCall() const;
    // Any thread: calls made and not yet run or dropped.
    int WaitingCalls() const;

private:
    TGuiMailbox() = default;
    struct Request;
    void Run(const std::shared_ptr<Request>& request);

    mutable std::mutex mutex_;
    std::condition_variable cond_;
    QObject* receiver_ = nullptr; // lives on the GUI thread; null once closed
    int running_ = 0;      // Calls running now
    int runningPosts_ = 0; // posted calls running now
    int waiting_ = 0;
};

#include "WinMessages.h"

#include "WinText.h"

#include <QCoreApplication>
#include <algorithm>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// A posted message waits in its receiver's queue; one wake event per
// message tells the receiver's thread to take the oldest.
const QEvent::Type kMessageEvent = QEvent::Type(QEvent::registerEventType());
// Tells a thread to answer the messages other threads sent to it.
const QEvent::Type kServeSendsEvent = QEvent::Type(QEvent::registerEventType());

struct Posted {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class Receiver;

struct Entry {
    Receiver* receiver = nullptr;
    std::shared_ptr<WindowProc> proc;
    QObject* target = nullptr;
    std::deque<Posted> posted;
    std::map<std::u16string, HANDLE> props;
};

// The process-wide handle table. Handles count up and are never reused.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, Entry> entries;
    uintptr_t next = 0x10000;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable; // outlives every receiver
    return *table;
}

LRESULT CallProc(const std::shared_ptr<WindowProc>& proc, HWND h, UINT msg, WPARAM w, LPARAM l)
{
    try {
        return (*proc)(h, msg, w, l);
    } catch (...) {
        return 0; // no exception leaves a message handler
    }
}

// Receives the posted messages and timers of one handle on its thread.
class Receiver : public QObject {
public:
    Receiver(HWND h, bool messageOnly) : hwnd_(h), messageOnly_(messageOnly) {}
    ~Receiver() override { UnregisterWindowHandle(hwnd_); }

    bool event(QEvent* e) override;

    std::shared_ptr<WindowProc> Proc() const
    {
        std::lock_guard lock(Table().mutex);
        auto it = Table().entries.find(uintptr_t(hwnd_));
        return it == Table().entries.end() ? nullptr : it->second.proc;
    }

    UINT_PTR StartTimer(UINT_PTR id, UINT ms)
    {
        QTimer*& timer = timers_[id];
        if (!timer) {
            timer = new QTimer(this);
            QObject::connect(timer, &QTimer::timeout, this, [this, id] {
                if (auto proc = Proc())
                    CallProc(proc, hwnd_, WM_TIMER, id, 0);
            });
        }
        timer->start(int(ms));
        return id;
    }

    bool StopTimer(UINT_PTR id)
    {
        auto it = timers_.find(id);
        if (it == timers_.end())
            return false;
        delete it->second;
        timers_.erase(it);
        return true;
    }

    bool MessageOnly() const { return messageOnly_; }

private:
    HWND hwnd_;
    bool messageOnly_;
    std::map<UINT_PTR, QTimer*> timers_;
};

HWND Register(Receiver*& receiver, WindowProc proc, bool messageOnly, QObject* target = nullptr)
{
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    HWND h = reinterpret_cast<HWND>(t.next++);
    receiver = new Receiver(h, messageOnly);
    Entry& e = t.entries[uintptr_t(h)];
    e.receiver = receiver;
    e.proc = std::make_shared<WindowProc>(std::move(proc));
    e.target = target;
    return h;
}

// Takes the oldest message posted to hwnd; false when none is left (it was
// removed, or the handle ended).
bool TakePosted(HWND hwnd, Posted& out)
{
    std::lock_guard lock(Table().mutex);
    auto it = Table().entries.find(uintptr_t(hwnd));
    if (it == Table().entries.end() || it->second.posted.empty())
        return false;
    out = it->second.posted.front();
    it->second.posted.pop_front();
    return true;
}

// Messages sent from one thread to another wait in the receiving thread's
// inbox. A thread blocked in a send answers its own inbox while it waits.
struct Inbox;
struct SentCall {
    std::function<void()> fn;
    std::shared_ptr<Inbox> sender;
    bool done = false;  // under the sender's inbox mutex
};
struct Inbox {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<SentCall>> calls;
};

std::shared_ptr<Inbox> InboxOf(QThread* thread)
{
    static std::mutex mutex;
    static auto* inboxes = new std::map<QThread*, std::shared_ptr<Inbox>>;
    std::lock_guard lock(mutex);
    auto& box = (*inboxes)[thread];
    if (!box) {
        box = std::make_shared<Inbox>();
        QObject::connect(thread, &QThread::finished, [thread] {
            std::lock_guard l(mutex);
            inboxes->erase(thread);
        });
    }
    return box;
}

void Run(const std::shared_ptr<SentCall>& call)
{
    call->fn();
    {
        std::lock_guard lock(call->sender->mutex);
        call->done = true;
    }
    call->sender->cv.notify_all();
}

std::shared_ptr<SentCall> NextCall(Inbox& box)
{
    std::lock_guard lock(box.mutex);
    if (box.calls.empty())
        return nullptr;
    auto call = box.calls.front();
    box.calls.pop_front();
    return call;
}

void ServeSends()
{
    auto box = InboxOf(QThread::currentThread());
    while (auto call = NextCall(*box))
        Run(call);
}

bool Withdraw(Inbox& box, const std::shared_ptr<SentCall>& call)
{
    std::lock_guard lock(box.mutex);
    for (auto it = box.calls.begin(); it != box.calls.end(); ++it)
        if (*it == call) {
            box.calls.erase(it);
            return true;
        }
    return false;
}

bool Receiver::event(QEvent* e)
{
    if (e->type() == kServeSendsEvent) {
        ServeSends();
        return true;
    }
    if (e->type() != kMessageEvent)
        return QObject::event(e);
    Posted m;
    if (TakePosted(hwnd_, m))
        if (auto proc = Proc())
            CallProc(proc, hwnd_, m.msg, m.wParam, m.lParam);
    return true;
}

Receiver* Lookup(HWND hwnd)
{
    std::lock_guard lock(Table().mutex);
    auto it = Table().entries.find(uintptr_t(hwnd));
    return it == Table().entries.end() ? nullptr : it->second.receiver;
}

// Runs fn on the receiver's thread: directly when already there, else
// blocking until the receiver's thread has run it.
template <typename Fn>
void RunOnReceiverThread(Receiver* r, Fn fn)
{
    if (r->thread() == QThread::currentThread())
        fn();
    else
        QMetaObject::invokeMethod(r, fn, Qt::BlockingQueuedConnection);
}

} // namespace

HWND RegisterWindowHandle(QObject* target, WindowProc proc)
{
    Receiver* receiver = nullptr;
    HWND h = Register(receiver, std::move(proc), false, target);
    receiver->moveToThread(target->thread());
    receiver->setParent(target); // the handle ends with its target
    return h;
}

void UnregisterWindowHandle(HWND hwnd)
{
    std::lock_guard lock(Table().mutex);
    Table().entries.erase(uintptr_t(hwnd));
}

HWND CreateMessageWindow(WindowProc proc)
{
    Receiver* receiver = nullptr;
    HWND h = Register(receiver, std::move(proc), true);
    if (auto p = receiver->Proc())
        CallProc(p, h, WM_CREATE, 0, 0);
    return h;
}

BOOL DestroyWindow(HWND hwnd)
{
    Receiver* r = Lookup(hwnd);
    if (!r || !r->MessageOnly())
        return FALSE;
    RunOnReceiverThread(r, [r, hwnd] {
        if (auto p = r->Proc())
            CallProc(p, hwnd, WM_DESTROY, 0, 0);
        delete r; // its destructor ends the handle
    });
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return Lookup(hwnd) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Posted under the table lock: a receiver cannot be deleted meanwhile,
    // since its destructor takes the same lock first.
    std::lock_guard lock(Table().mutex);
    auto it = Table().entries.find(uintptr_t(hwnd));
    if (it == Table().entries.end())
        return FALSE;
    it->second.posted.push_back(Posted{msg, wParam, lParam});
    QCoreApplication::postEvent(it->second.receiver, new QEvent(kMessageEvent));
    return TRUE;
}

int RemovePostedMessages(HWND hwnd, UINT first, UINT last)
{
    return int(TakePostedMessages(hwnd, first, last).size());
}

std::vector<PostedMessage> TakePostedMessages(HWND hwnd, UINT first, UINT last)
{
    std::vector<PostedMessage> taken;
    std::lock_guard lock(Table().mutex);
    auto it = Table().entries.find(uintptr_t(hwnd));
    if (it == Table().entries.end())
        return taken;
    auto& q = it->second.posted;
    const bool all = first == 0 && last == 0;
    std::deque<Posted> kept;
    for (const Posted& p : q) {
        if (all || (p.msg >= first && p.msg <= last))
            taken.push_back(PostedMessage{p.msg, p.wParam, p.lParam});
        else
            kept.push_back(p);
    }
    q.swap(kept);
    return taken;  // their wake events find nothing and pass
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Receiver* r = Lookup(hwnd);
    if (!r)
        return 0;
    LRESULT result = 0;
    if (r->thread() == QThread::currentThread()) {
        if (auto p = r->Proc())
            result = CallProc(p, hwnd, msg, wParam, lParam);
        return result;
    }
    auto call = std::make_shared<SentCall>();
    // The receiver may go before the call runs: look it up again there.
    call->fn = [&result, hwnd, msg, wParam, lParam] {
        if (Receiver* again = Lookup(hwnd))
            if (auto p = again->Proc())
                result = CallProc(p, hwnd, msg, wParam, lParam);
    };
    call->sender = InboxOf(QThread::currentThread());
    std::shared_ptr<Inbox> target;
    {
        std::lock_guard lock(Table().mutex);
        auto it = Table().entries.find(uintptr_t(hwnd));
        if (it == Table().entries.end())
            return 0;
        target = InboxOf(it->second.receiver->thread());
        {
            std::lock_guard l(target->mutex);
            target->calls.push_back(call);
        }
        target->cv.notify_all();
        QCoreApplication::postEvent(it->second.receiver, new QEvent(kServeSendsEvent));
    }
    Inbox& mine = *call->sender;
    std::unique_lock lock(mine.mutex);
    while (!call->done) {
        if (!mine.calls.empty()) {
            // Someone sent to this thread meanwhile (perhaps the receiver
            // sending back): answer it now.
            auto incoming = mine.calls.front();
            mine.calls.pop_front();
            lock.unlock();
            Run(incoming);
            lock.lock();
            continue;
        }
        mine.cv.wait_for(lock, std::chrono::milliseconds(50));
        if (!call->done && !IsWindow(hwnd)) {
            lock.unlock();
            const bool withdrawn = Withdraw(*target, call);
            lock.lock();
            if (withdrawn)
                return 0;  // the receiver went before it answered
        }
    }
    return result;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs)
{
    Receiver* r = Lookup(hwnd);
    if (!r)
        return 0;
    UINT_PTR result = 0;
    RunOnReceiverThread(r, [&] { result = r->StartTimer(id, elapseMs); });
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Receiver* r = Lookup(hwnd);
    if (!r)
        return FALSE;
    bool ok = false;
    RunOnReceiverThread(r, [&] { ok = r->StopTimer(id); });
    return ok ? TRUE : FALSE;
}

QObject* WindowReceiver(HWND hwnd)
{
    return Lookup(hwnd);
}

QObject* WindowTarget(HWND hwnd)
{
    std::lock_guard lock(Table().mutex);
    auto it = Table().entries.find(uintptr_t(hwnd));
    return it == Table().entries.end() ? nullptr : it->second.target;
}

HWND WindowHandleOf(const QObject* target)
{
    if (!target)
        return nullptr;
    std::lock_guard lock(Table().mutex);
    for (auto& [h, e] : Table().entries)
        if (e.target == target)
            return reinterpret_cast<HWND>(h);
    return nullptr;
}

namespace {
std::u16string PropKey(LPCWSTR name)
{
    return win::ToUpper(win::View(name));
}

// Runs f on the property list of a live window, under the table's lock;
// answers fallback for a dead window or a null name.
template <class R, class F>
R WithProps(HWND hwnd, LPCWSTR name, R fallback, F f)
{
    if (!name)
        return fallback;
    std::lock_guard lock(Table().mutex);
    auto it = Table().entries.find(uintptr_t(hwnd));
    return it == Table().entries.end() ? fallback : f(it->second.props);
}
} // namespace

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data)
{
    return WithProps(hwnd, name, BOOL(FALSE), [&](auto& props) {
        props[PropKey(name)] = data;
        return BOOL(TRUE);
    });
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name)
{
    return WithProps(hwnd, name, HANDLE(nullptr), [&](auto& props) {
        auto p = props.find(PropKey(name));
        return p == props.end() ? HANDLE(nullptr) : p->second;
    });
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name)
{
    return WithProps(hwnd, name, HANDLE(nullptr), [&](auto& props) {
        auto p = props.find(PropKey(name));
        if (p == props.end())
            return HANDLE(nullptr);
        HANDLE h = p->second;
        props.erase(p);
        return h;
    });
}

#include "WinMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

const QEvent::Type kMessageEvent = QEvent::Type(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(kMessageEvent), hwnd(h), msg(m), wParam(w), lParam(l) {}
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class Receiver;

struct Entry {
    Receiver* receiver = nullptr;
    std::shared_ptr<WindowProc> proc;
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

    bool event(QEvent* e) override
    {
        if (e->type() != kMessageEvent)
            return QObject::event(e);
        auto* m = static_cast<MessageEvent*>(e);
        if (auto proc = Proc())
            CallProc(proc, m->hwnd, m->msg, m->wParam, m->lParam);
        return true;
    }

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

HWND Register(Receiver*& receiver, WindowProc proc, bool messageOnly)
{
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    HWND h = reinterpret_cast<HWND>(t.next++);
    receiver = new Receiver(h, messageOnly);
    t.entries[uintptr_t(h)] = Entry{receiver, std::make_shared<WindowProc>(std::move(proc))};
    return h;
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
    HWND h = Register(receiver, std::move(proc), false);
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
    QCoreApplication::postEvent(it->second.receiver, new MessageEvent(hwnd, msg, wParam, lParam));
    return TRUE;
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
    // The receiver may go before the queued call runs: look it up again there.
    QMetaObject::invokeMethod(
        r,
        [&] {
            Receiver* again = Lookup(hwnd);
            if (again)
                if (auto p = again->Proc())
                    result = CallProc(p, hwnd, msg, wParam, lParam);
        },
        Qt::BlockingQueuedConnection);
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

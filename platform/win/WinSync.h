// Critical sections, events and the named mutex.
#pragma once
#include "WinTypes.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace win {

// A recursive lock, entered and left by the same thread.
class CriticalSection {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
};

// A manual- or auto-reset event. Wait returns WAIT_OBJECT_0 when signalled and
// WAIT_TIMEOUT when the time ran out; an auto-reset event wakes one waiter
// and resets itself.
class Event {
public:
    Event(bool manualReset, bool initialState);
    void Set();
    void Reset();
    DWORD Wait(DWORD timeoutMs = INFINITE);
    bool IsSet() const;

private:
    const bool manual_;
    bool state_;
    mutable std::mutex mutex_;
    std::condition_variable cond_;
};

} // namespace win

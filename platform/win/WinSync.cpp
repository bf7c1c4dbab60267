/*
 * Threads sleep on a condition variable until state_, guarded by mutex_, turns true through Set.
 */
#include "WinSync.h"

#include <chrono>

namespace win {

Event::Event(bool manualReset, bool initialState) : manual_(manualReset), state_(initialState) {}

void Event::Set()
{
    {
        std::lock_guard lock(mutex_);
        state_ = true;
    }
    if (manual_)
        cond_.notify_all();
    else
        cond_.notify_one();
}

void Event::Reset()
{
    std::lock_guard lock(mutex_);
    state_ = false;
}

bool Event::IsSet() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

DWORD Event::Wait(DWORD timeoutMs)
{
    std::unique_lock lock(mutex_);
    // Checked under the lock before sleeping and after each wake-up, so an earlier Set is not
    // missed and spurious wake-ups do no harm.
    auto ready = [this] { return state_; };
    if (timeoutMs == INFINITE)
        cond_.wait(lock, ready);
    else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return WAIT_TIMEOUT;
    // Cleared under the same lock, so one Set releases one waiter.
    if (!manual_)
        state_ = false;
    return WAIT_OBJECT_0;
}

} // namespace win

// The handles a library has handed out and not yet taken back. An export
// looks its handle up here before touching the object behind it, so that a
// null, stale or unknown handle is refused instead of followed.
//
//   create:  return Live<Thing>().Add(new Thing());
//   use:     if (Thing* thing = Live<Thing>().Find(handle)) ...
//   destroy: if (Live<Thing>().Remove(handle)) delete static_cast<Thing*>(handle);
#pragma once

#include <mutex>
#include <unordered_set>

template <class T>
class LiveHandles {
public:
    // Registers an object just made; returns it.
    T* Add(T* object)
    {
        std::lock_guard lock(mutex_);
        live_.insert(object);
        return object;
    }

    // Forgets a handle; true when it was live (the caller then frees it).
    bool Remove(const void* handle)
    {
        std::lock_guard lock(mutex_);
        return handle && live_.erase(handle) > 0;
    }

    // The object behind a live handle; null for a null, stale or unknown one.
    T* Find(const void* handle) const
    {
        std::lock_guard lock(mutex_);
        return handle && live_.count(handle) ? static_cast<T*>(const_cast<void*>(handle)) : nullptr;
    }

    bool Contains(const void* handle) const { return Find(handle) != nullptr; }

    // Runs f on the object behind a live handle while the registry is locked,
    // so that it cannot be removed meanwhile; false for a handle not live.
    template <class F>
    bool Visit(const void* handle, F f) const
    {
        std::lock_guard lock(mutex_);
        if (!handle || !live_.count(handle))
            return false;
        f(*static_cast<T*>(const_cast<void*>(handle)));
        return true;
    }

    template <class F>
    void ForEach(F f) const
    {
        std::lock_guard lock(mutex_);
        for (const void* handle : live_)
            f(static_cast<T*>(const_cast<void*>(handle)));
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<const void*> live_;
};

// The registry of one kind of handle. It is never destroyed: exports may
// still be called while the process exits.
template <class T>
LiveHandles<T>& Live()
{
    static auto* live = new LiveHandles<T>;
    return *live;
}

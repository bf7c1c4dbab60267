// A base class whose constructions all yield one shared instance, with a
// count of holders. The class and all its descendants share one slot; the
// slot is tested and filled without a lock, so singletons are made and
// released on one thread (the GUI thread).
#pragma once
#include "RKSysUtils.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

class TSingleton : public TObject {
public:
    // The instance in the slot with one more holder; a new, zero-filled T
    // when the slot is empty. A slot held by an instance of another class
    // raises Exception rather than hand out an object of the wrong class.
    template <class T, class... A>
    static T* Create(A&&... args)
    {
        if (!slot_) {
            T* instance = new T(std::forward<A>(args)...);
            slot_ = instance;
        }
        T* instance = dynamic_cast<T*>(slot_);
        if (!instance)
            RaiseWrongClass();
        ++instance->holders_;
        return instance;
    }

    // Drops one holder; the last frees the instance and empties the slot.
    void Free();

    int32_t HolderCount() const { return holders_; }
    static TSingleton* Instance() { return slot_; }

    // Instances start zero-filled.
    static void* operator new(size_t size);
    static void operator delete(void* p) { std::free(p); }

protected:
    TSingleton() = default;
    ~TSingleton() override = default;

private:
    [[noreturn]] static void RaiseWrongClass();

    std::atomic<int32_t> holders_{0};
    static TSingleton* slot_;
};

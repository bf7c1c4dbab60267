// A first-in first-out queue of object references under one re-entrant
// lock, through which work items reach worker threads. It never owns what it
// holds.
#pragma once
#include "RKLists.h"
#include "WinSync.h"

class TThreadedQueue : public TObject {
public:
    TThreadedQueue() = default;
    // Clears the queue; the queued objects stay alive.
    ~TThreadedQueue() override;
    TThreadedQueue(const TThreadedQueue&) = delete;
    TThreadedQueue& operator=(const TThreadedQueue&) = delete;

    // Appends at the tail; answers the object.
    TObject* Push(TObject* object);
    // The object at the head (the oldest), removed; EListError "List index
    // out of bounds (-1)" when empty.
    TObject* Pop();
    // The object at the head, left in place; the same error when empty.
    TObject* Peek();
    int Count();
    bool Contains(TObject* object);
    void Clear();

    // Enters the lock and answers the inner list: the tail is element 0 and
    // the head the last element. Pair every LockList with one UnlockList;
    // the lock is re-entrant, so the other operations may be called between.
    TList* LockList();
    void UnlockList();

private:
    TList list_;
    win::CriticalSection lock_;
};

// Holds a queue's lock for a scope.
class TQueueLock {
public:
    explicit TQueueLock(TThreadedQueue& queue) : queue_(queue), list_(queue.LockList()) {}
    ~TQueueLock() { queue_.UnlockList(); }
    TQueueLock(const TQueueLock&) = delete;
    TQueueLock& operator=(const TQueueLock&) = delete;
    TList& List() { return *list_; }

private:
    TThreadedQueue& queue_;
    TList* list_;
};

/*
 * Keeps the objects in a list that takes new ones at index 0 and gives up its last element, so
 * they leave in order of arrival. The lock is held throughout each operation, and from LockList
 * until UnlockList.
 */
#include "ThreadedQueue.h"

#include <mutex>

TThreadedQueue::~TThreadedQueue() { Clear(); }

TObject* TThreadedQueue::Push(TObject* object)
{
    std::lock_guard lock(lock_);
    list_.Insert(0, object);
    return object;
}

TObject* TThreadedQueue::Pop()
{
    std::lock_guard lock(lock_);
    // On an empty list the index is -1: Get raises, and Delete is not reached.
    TObject* object = static_cast<TObject*>(list_.Get(list_.Count() - 1));
    list_.Delete(list_.Count() - 1);
    return object;
}

TObject* TThreadedQueue::Peek()
{
    std::lock_guard lock(lock_);
    return static_cast<TObject*>(list_.Get(list_.Count() - 1));
}

int TThreadedQueue::Count()
{
    std::lock_guard lock(lock_);
    return list_.Count();
}

bool TThreadedQueue::Contains(TObject* object)
{
    TQueueLock lock(*this);
    return lock.List().IndexOf(object) >= 0;
}

void TThreadedQueue::Clear()
{
    std::lock_guard lock(lock_);
    list_.Clear();
}

TList* TThreadedQueue::LockList()
{
    lock_.Enter();
    return &list_;
}

void TThreadedQueue::UnlockList() { lock_.Leave(); }

/*
 * Releases the shared instance holder by holder: the call that finds one holder left empties the
 * slot before deleting, so the next Create builds a fresh object.
 */
#include "Singleton.h"

#include <cstring>

TSingleton* TSingleton::slot_ = nullptr;

void* TSingleton::operator new(size_t size)
{
    void* p = std::calloc(1, size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void TSingleton::Free()
{
    if (holders_ == 1) {
        if (slot_ == this)
            slot_ = nullptr;
        --holders_;
        delete this;
        return;
    }
    --holders_;
}

void TSingleton::RaiseWrongClass()
{
    throw Exception("The shared instance belongs to another class");
}

/*
 * Serves buffers out of one zeroed block, writing each buffer's size in the four bytes before its
 * address. The ordered set of live addresses, together with those sizes, is the whole free-space
 * record: a gap is whatever lies between the end of one entry and the next. MPInit must run first
 * and plants a sentinel entry, from which the first allocation is measured. Requests that fit no
 * gap go to malloc and are remembered separately, so that MPFree can tell the two kinds apart.
 */
#include "MemPool.h"

#include "QZLog.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace fadeworks {

namespace {

struct Pool {
    // The renders of titles side by side take and give back buffers at once.
    std::mutex mutex;
    uint8_t* block = nullptr;
    int usable = 0;
    std::set<uint8_t*> live;     // addresses handed out, ascending; the sentinel first
    std::set<void*> heapBlocks;  // handed out by the heap fallback
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

// Sizes are arbitrary, so a header may sit at an unaligned address; memcpy reads it without
// relying on alignment.
int32_t SizeAt(const uint8_t* address)
{
    int32_t size;
    std::memcpy(&size, address - 4, 4);
    return size;
}

} // namespace

int MPInit()
{
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (pool.block)
        return 0;
    pool.block = static_cast<uint8_t*>(std::calloc(size_t(kPoolBytes) + 4, 1));
    if (!pool.block)
        return 0;
    pool.usable = kPoolBytes;
    pool.live.clear();
    pool.live.insert(pool.block + 4);  // the sentinel: size 0, header at the start
    return 1;
}

void* MPAlloc(int size)
{
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (!pool.block) {
        qzlog::Line("Have not call MPInit.");
        return nullptr;
    }
    if (size < 0)
        return nullptr;
    // Worked from the top down: limit is the start of the entry above, or the end of the usable
    // span. After the sentinel, a request for 100 gets its header at block + 4 and its address at
    // block + 8; the next one ends up at block + 112.
    const uint8_t* limit = pool.block + pool.usable;
    for (auto it = pool.live.rbegin(); it != pool.live.rend(); ++it) {
        uint8_t* a = *it;
        uint8_t* end = a + SizeAt(a);
        // The 8 covers this buffer's header and the header of the entry above, which lies just
        // below limit.
        if (limit - end > int64_t(size) + 8) {
            int32_t s = size;
            std::memcpy(end, &s, 4);
            pool.live.insert(end + 4);
            return end + 4;
        }
        limit = a;
    }
    qzlog::Line("MemPool havent enough memory.");
    // A size of 0 still asks for one byte, so null means failure alone.
    void* p = std::malloc(size_t(size) ? size_t(size) : 1);
    if (p)
        pool.heapBlocks.insert(p);
    return p;
}

void MPFree(void* p)
{
    if (!p)
        return;
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    auto* address = static_cast<uint8_t*>(p);
    // The sentinel is never given back, since without it an empty pool would have no entry to
    // measure from.
    if (pool.block && address != pool.block + 4 && pool.live.erase(address))
        return;
    if (pool.heapBlocks.erase(p)) {
        std::free(p);
        return;
    }
    qzlog::Line("MemPool refused to free an address it did not hand out.");
}

void MPUninit()
{
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    // The block stays but has no entry left, so MPAlloc finds no gap and uses the heap until the
    // block is released and reserved again. Heap fallback buffers stay registered and can still be
    // freed.
    pool.live.clear();
}

void MPReleaseBlock()
{
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    std::free(pool.block);
    pool.block = nullptr;
    pool.usable = 0;
    pool.live.clear();
}

uint8_t* MPBlock()
{
    return ThePool().block;
}

size_t MPLiveCount()
{
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return pool.live.size();
}

} // namespace fadeworks

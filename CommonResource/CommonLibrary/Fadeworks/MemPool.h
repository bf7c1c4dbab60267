// The frame memory pool: picture-sized work buffers of the transition
// renders served from one block reserved at start-up, the general heap
// standing in when the block is full. The calls may come from several
// threads at once (the renders of titles encoded side by side): one lock
// guards the bookkeeping.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fadeworks {

constexpr int kPoolBytes = 10 * 1024 * 1024;  // usable span; the block has 4 more

// Reserves and zero-fills the block; 0 (changing nothing) when it exists.
int MPInit();
// A block of at least size bytes: after the highest live allocation while it
// fits, else in the highest gap that fits, else from the heap. Null (with a
// log line) before MPInit, and for a negative size.
void* MPAlloc(int size);
// Returns a block of the pool or of the heap fallback; any other address is
// refused (logged) and left alone.
void MPFree(void* p);
// Forgets every live allocation, the sentinel included.
void MPUninit();
// Releases the block and forgets it, so that MPInit reserves a new one.
void MPReleaseBlock();

// For checks: the block (null when absent), and the live pool allocations.
uint8_t* MPBlock();
size_t MPLiveCount();

} // namespace fadeworks

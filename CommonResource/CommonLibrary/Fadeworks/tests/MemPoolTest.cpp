#include "MemPool.h"

#include "QZLog.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace fadeworks;

namespace {

class MemPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path = (dir_.path() / "pool.log").string();
        std::u16string wide(path.begin(), path.end());
        QZLogInit(wide.c_str(), 0, 0, 0);
    }
    void TearDown() override
    {
        MPUninit();
        MPReleaseBlock();
    }
    std::string Log() { return testsupport::readFile(qzlog::FilePath()); }
    testsupport::TempDir dir_;
};

int32_t HeaderAt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

TEST_F(MemPoolTest, AllocationBeforeInitFailsWithALogLine)
{
    EXPECT_EQ(MPAlloc(16), nullptr);
    EXPECT_NE(Log().find("Have not call MPInit."), std::string::npos);
}

TEST_F(MemPoolTest, AllocationsFollowEachOtherFromTheStart)
{
    ASSERT_EQ(MPInit(), 1);
    uint8_t* pool = MPBlock();
    auto* a = static_cast<uint8_t*>(MPAlloc(100));
    EXPECT_EQ(a, pool + 8);
    EXPECT_EQ(HeaderAt(pool + 4), 100);
    auto* b = static_cast<uint8_t*>(MPAlloc(7));
    EXPECT_EQ(b, a + 100 + 4);
    EXPECT_EQ(HeaderAt(a + 100), 7);
    // A second init keeps the pool and its allocations.
    EXPECT_EQ(MPInit(), 0);
    EXPECT_EQ(MPBlock(), pool);
    EXPECT_EQ(MPLiveCount(), 3u);
    // A freed block's space is used again once the space above is gone.
    MPFree(a);
    EXPECT_EQ(MPLiveCount(), 2u);
    // Fill the space above b so that only the freed gap at the start is left.
    auto* big = static_cast<uint8_t*>(MPAlloc(kPoolBytes - 150));
    EXPECT_EQ(big, b + 7 + 4);
    auto* reuse = static_cast<uint8_t*>(MPAlloc(40));
    EXPECT_EQ(reuse, pool + 8);
    EXPECT_EQ(HeaderAt(pool + 4), 40);
    MPFree(big);
    MPFree(b);
    MPFree(reuse);
}

TEST_F(MemPoolTest, TheLargestFitAndTheHeapFallback)
{
    ASSERT_EQ(MPInit(), 1);
    uint8_t* pool = MPBlock();
    // The one gap of a fresh pool is 10,485,756 bytes and must exceed size + 8.
    void* heap = MPAlloc(10485748);
    ASSERT_NE(heap, nullptr);
    EXPECT_TRUE(heap < pool || heap > pool + kPoolBytes);
    EXPECT_NE(Log().find("MemPool havent enough memory."), std::string::npos);
    MPFree(heap);  // back to the heap
    void* fits = MPAlloc(10485747);
    EXPECT_EQ(fits, pool + 8);
    MPFree(fits);
    EXPECT_EQ(MPLiveCount(), 1u);
}

TEST_F(MemPoolTest, FreeingWhatThePoolDidNotHandOutIsRefused)
{
    ASSERT_EQ(MPInit(), 1);
    uint8_t* pool = MPBlock();
    MPFree(nullptr);
    int onStack = 0;
    MPFree(&onStack);          // never handed out: left alone
    MPFree(pool + 4);          // the sentinel stays
    MPFree(pool + 100);        // inside the block, not an allocation
    EXPECT_EQ(MPLiveCount(), 1u);
    EXPECT_NE(Log().find("MemPool refused to free an address it did not hand out."), std::string::npos);
    EXPECT_EQ(MPAlloc(-5), nullptr);
    EXPECT_EQ(MPAlloc(8), pool + 8);
}

TEST_F(MemPoolTest, UninitEmptiesTheLiveSetAndReleaseForgetsTheBlock)
{
    ASSERT_EQ(MPInit(), 1);
    MPAlloc(10);
    MPUninit();
    EXPECT_EQ(MPLiveCount(), 0u);
    MPReleaseBlock();
    EXPECT_EQ(MPBlock(), nullptr);
    EXPECT_EQ(MPInit(), 1);
    EXPECT_NE(MPBlock(), nullptr);
}

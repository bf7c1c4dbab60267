#include "WinSync.h"
#include "WinSystem.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(Event, ManualStaysSetAutoResetsAfterOneWait)
{
    win::Event manual(true, true);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    manual.Reset();
    EXPECT_EQ(manual.Wait(10), WAIT_TIMEOUT);

    win::Event automatic(false, false);
    std::thread setter([&] { automatic.Set(); });
    EXPECT_EQ(automatic.Wait(5000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(automatic.Wait(10), WAIT_TIMEOUT);
}

TEST(Rounding, MulDivRoundsHalfAwayFromZero)
{
    EXPECT_EQ(MulDiv(10, 3, 4), 8); // 7.5
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);
    EXPECT_EQ(MulDiv(5, 1, 3), 2);
    EXPECT_EQ(MulDiv(1 << 30, 8, 16), 1 << 29); // no overflow in between
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(win::RoundHalfEven(2.5), 2);
    EXPECT_EQ(win::RoundHalfEven(3.5), 4);
}

TEST(TempFiles, NamesAreUniqueAndFilesExist)
{
    auto a = win::MakeTempFile({}, "reeltest");
    auto b = win::MakeTempFile({}, "reeltest");
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::filesystem::exists(a));
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

} // namespace

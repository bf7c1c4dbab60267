// The barrier itself: a throw becomes the export's failure value and one log
// line naming the export; the live-handle registry refuses what it does not hold.
#include "ExportGuard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

int ThrowingExport(bool std)
{
    return ExportGuard(-1, [&]() -> int {
        if (std)
            throw std::runtime_error("the body failed");
        throw 42;
    });
}

void ThrowingVoidExport()
{
    ExportGuard([] { throw std::bad_alloc(); });
}

struct Thing {
    int value = 7;
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ExportGuardLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::u16string path = (dir_ / "guard.log").u16string();
        QZLogInit(path.c_str(), 0, 0, 0);
    }
    void TearDown() override { QZLogInit(nullptr, 0, 0, 0); }
    std::string Log() { return testsupport::readFile(dir_ / "guard.log"); }

    testsupport::TempDir dir_;
};

TEST_F(ExportGuardLog, AThrowAnswersTheFallbackAndIsLoggedOnceWithTheExportsName)
{
    EXPECT_EQ(ThrowingExport(true), -1);
    EXPECT_EQ(ThrowingExport(false), -1);
    ThrowingVoidExport();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "ThrowingExport"), 2u) << log;
    EXPECT_EQ(Count(log, "the body failed"), 1u) << log;
    EXPECT_EQ(Count(log, "ThrowingVoidExport"), 1u) << log;
    EXPECT_EQ(Count(log, "bad_alloc"), 1u) << log;
}

TEST_F(ExportGuardLog, ABodyThatReturnsIsNotLogged)
{
    EXPECT_EQ(ExportGuard(-1, [] { return 5; }), 5);
    EXPECT_EQ(Log(), "");
}

TEST(LiveHandles, OnlyWhatIsHeldIsFound)
{
    auto* thing = Live<Thing>().Add(new Thing);
    Thing other;
    EXPECT_EQ(Live<Thing>().Find(thing), thing);
    EXPECT_EQ(Live<Thing>().Find(nullptr), nullptr);
    EXPECT_EQ(Live<Thing>().Find(&other), nullptr);
    EXPECT_EQ(WithLive<Thing>(thing, -1, [](Thing& t) { return t.value; }), 7);
    EXPECT_EQ(WithLive<Thing>(&other, -1, [](Thing& t) { return t.value; }), -1);
    int seen = 0;
    EXPECT_TRUE(Live<Thing>().Visit(thing, [&](Thing& t) { seen = t.value; }));
    EXPECT_EQ(seen, 7);

    EXPECT_TRUE(Live<Thing>().Remove(thing));
    // Stale from now on (the object is freed below): refused, and a second
    // removal does not hand it out for a second free.
    EXPECT_EQ(Live<Thing>().Find(thing), nullptr);
    EXPECT_FALSE(Live<Thing>().Visit(thing, [&](Thing&) { seen = 0; }));
    EXPECT_FALSE(Live<Thing>().Remove(thing));
    EXPECT_EQ(WithLive<Thing>(thing, -1, [](Thing& t) { return t.value; }), -1);
    delete thing;
}

} // namespace

// Hand-over blocks in /dev/shm, where every local user may make names: the
// names cannot be told in advance, names another user made first are
// stepped over for as long as they are taken, and a failure says what held
// the names before it.
#include "TestSupport.h"
#include "ToolContract.h"
#include "WinSharedMemory.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace toolcontract;

using testsupport::OtherUsersBlocks;

// Blocks made first by another user, removed again at the end.
class TakenNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OtherUsersBlocks::CanTake())
            GTEST_SKIP() << "only root can make blocks of another user here";
    }
    void Take(const std::string& name) { theirs_.Take(name); }
    // "<path>: held by a file of user <name> (65534)".
    static std::string HeldByOther(const std::string& name)
    {
        const passwd* user = ::getpwuid(OtherUsersBlocks::kUser);
        return win::SharedMemory::PathOf(name).string() + ": held by a file of user " +
               (user ? user->pw_name : "unknown") + " (" + std::to_string(OtherUsersBlocks::kUser) + ")";
    }
    static bool StillTheirs(const std::string& name) { return OtherUsersBlocks::StillTheirs(name); }

    OtherUsersBlocks theirs_;
};

std::string OwnBlocksStart(const char* kind)
{
    return std::string(kind) + "-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid()) + "-";
}

TEST(HandOverBlockNames, CarryATailNoOneCanTellInAdvance)
{
    std::set<std::string> names;
    for (int i = 0; i < 500; ++i) {
        const std::string name = UniqueBlockName(kButtonLoomBlock);
        EXPECT_EQ(name.rfind(OwnBlocksStart(kButtonLoomBlock), 0), 0u) << name;
        EXPECT_TRUE(win::IsOwnedName(name, std::string(kButtonLoomBlock) + "-" + std::to_string(::getuid()),
                                     win::NameTail::Random))
            << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 500u);
}

// The next names taken by another user (as many as a counting maker would
// have tried, and more): each is stepped over and told with its holder,
// the block gets the first free name, and theirs stay as they were.
TEST_F(TakenNames, AreSteppedOverForAsLongAsTheyAreTaken)
{
    const std::string start = OwnBlocksStart(kVobSmithBlock) + "taken";
    std::vector<std::string> next;
    for (int i = 0; i < 150; ++i)
        next.push_back(start + std::to_string(i));
    for (size_t i = 0; i + 1 < next.size(); ++i)
        Take(next[i]);
    size_t tried = 0;
    win::SharedMemory block;
    std::string name;
    const HandOver made = CreateHandOverBlock(block, 64, [&] { return next.at(tried++); }, name);
    ASSERT_EQ(made.failure, "");
    EXPECT_EQ(name, next.back());
    ASSERT_TRUE(block.IsOpen());
    ASSERT_EQ(made.steppedOver.size(), next.size() - 1);
    for (size_t i = 0; i + 1 < next.size(); ++i) {
        EXPECT_EQ(made.steppedOver[i], HeldByOther(next[i]));
        EXPECT_TRUE(StillTheirs(next[i])) << next[i];
    }
    struct stat st {};
    ASSERT_EQ(::stat(win::SharedMemory::PathOf(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// A real failure after taken names ends the try: it says what the system
// refused and what held the names before it.
TEST_F(TakenNames, AFailureSaysWhatHeldTheNamesBeforeIt)
{
    const std::string start = OwnBlocksStart(kVobSmithBlock) + "fail";
    Take(start + "0");
    Take(start + "1");
    int tried = 0;
    win::SharedMemory block;
    std::string name;
    // More than the system maps.
    const HandOver made =
        CreateHandOverBlock(block, size_t(1) << 62, [&] { return start + std::to_string(tried++); }, name);
    EXPECT_FALSE(block.IsOpen());
    EXPECT_EQ(name, start + "2");
    const std::string path = win::SharedMemory::PathOf(name).string();
    EXPECT_EQ(made.failure.rfind(path + ": ", 0), 0u) << made.failure;
    const std::string held = HeldByOther(start + "1");
    EXPECT_NE(made.failure.find("; 2 names before it were taken, the last by " + held.substr(held.find("a file"))),
              std::string::npos)
        << made.failure;
    EXPECT_FALSE(std::filesystem::exists(path)) << "the failed block is left";
}

} // namespace

#include "QZ_DiscScribe.h"
#include "QzBurn.h"
#include "QzBurnErrors.h"

#include "DvdFixture.h"
#include "WinMessages.h"
#include "WinText.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The burner list and disc checks over pseudo-drives: a new file (a blank
// disc), a written one (overwritable, so usable too), and a drive in a folder
// that does not exist.
TEST(DiscScribe, ListsBurnersAndAnswersDiscChecksByMessage)
{
    testsupport::TempDir dir;
    std::string blank = "stdio:" + (dir / "blank.img").string();
    std::string written = "stdio:" + (dir / "written.img").string();
    std::string missing = "stdio:/no-such-dir/x.img";
    ASSERT_FALSE(disctest::DvdFolder().empty());
    ASSERT_EQ(QzBurn_FromTreeToDisc(disctest::DvdFolder().c_str(), written.c_str(), "W", nullptr, nullptr), 0);
    setenv("REELPRESS_BURN_DRIVES", (blank + ";" + written + ";" + missing).c_str(), 1);

    std::vector<std::pair<WPARAM, LPARAM>> answers;
    HWND window = CreateMessageWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_DISCSCRIBE_NOTIFY)
            answers.emplace_back(w, l);
        return 0;
    });
    BNRegisterMsgHwnd(window);
    BNCheckBurnDriver();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0].first, DISCSCRIBE_DRIVES_READY);

    int count = BNGetBurnDriverCount();
    ASSERT_GE(count, 3);
    // Our pseudo-drives come last, named by the address the burning library takes.
    EXPECT_EQ(win::ToUtf8(BNGetBurnDriverName(count - 3)), blank);
    EXPECT_EQ(BNGetBurnDriverName(count), nullptr);
    EXPECT_EQ(BNGetBurnDriverName(-1), nullptr);

    for (int i : {count - 3, count - 2, count - 1, count + 5}) {
        answers.clear();
        BNGetDiskInfo(i);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return answers.size() == 1; })) << i;
        EXPECT_EQ(answers[0].first, DISCSCRIBE_DISC_CHECKED);
        const std::string why = win::ToUtf8(win::CopyIn([](WCHAR* b, int n) { return BNGetDiskErrorText(b, n); }));
        if (i == count - 3 || i == count - 2) {
            EXPECT_EQ(answers[0].second, 0) << "drive " << i << " is usable";
            EXPECT_EQ(why, "") << "drive " << i;
        } else {
            // A burner that cannot be opened is told apart, with the words
            // of libburn or the system.
            EXPECT_EQ(answers[0].second, disc::BurnNoDrive) << "drive " << i;
            EXPECT_FALSE(why.empty()) << "drive " << i;
        }
    }
    DestroyWindow(window);
    unsetenv("REELPRESS_BURN_DRIVES");
}

} // namespace

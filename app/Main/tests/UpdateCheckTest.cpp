// The live update check from the main window: at start-up only when the
// settings name an update address, from the help menu always, and never
// waiting.
#include "MainTestSupport.h"

#include "ModalAnswer.h"
#include "UpdateMain.h"

#include <QAction>

namespace {

using namespace std::chrono_literals;

// An address template the check refuses to fill in: the update window shows
// its failure without going to the network.
constexpr char16_t kUnusableAddress[] = u"http://127.0.0.1:9/%q";

class UpdateCheckTest : public maintest::MainWindowTest {
protected:
    void TearDown() override
    {
        delete TUpdateMainForm::Instance();
        MainWindowTest::TearDown();
    }
    void StartAgain()
    {
        form.reset();
        form = std::make_unique<TMainForm>();
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form->StartupDone(); }, 5s));
    }
};

// Without an update address the start stays quiet, and the check asked for
// from the menu says that the address is missing; no window stays.
TEST_F(UpdateCheckTest, WithoutAnUpdateAddressTheMenuCheckSaysSo)
{
    EXPECT_EQ(TUpdateMainForm::Instance(), nullptr);
    EXPECT_FALSE(SysConfig.ValueExists(u"System", u"LastUpdateTime"));
    testsupport::ModalAnswer answer(QMessageBox::Ok);
    form->MenuItem(QStringLiteral("miUpdate"))->trigger();
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].text, "The LiveUpdate.ini config file is incorrect.");
    EXPECT_EQ(answer.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(testsupport::pumpUntil([] { return TUpdateMainForm::Instance() == nullptr; }, 5s));
}

TEST_F(UpdateCheckTest, TheStartChecksQuietlyAndTheMenuShowsTheUpdateWindow)
{
    SysConfig.WriteString(u"Http", u"UpdateUrl", kUnusableAddress);
    StartAgain();
    // The automatic check at start: the window works unseen.
    ASSERT_NE(TUpdateMainForm::Instance(), nullptr);
    EXPECT_FALSE(TUpdateMainForm::Instance()->isVisible());
    EXPECT_TRUE(SysConfig.ValueExists(u"System", u"LastUpdateTime"));
    delete TUpdateMainForm::Instance();

    // Asked for from the help menu: the window shows at once.
    form->MenuItem(QStringLiteral("miUpdate"))->trigger();
    ASSERT_NE(TUpdateMainForm::Instance(), nullptr);
    EXPECT_TRUE(TUpdateMainForm::Instance()->isVisible());
}

} // namespace

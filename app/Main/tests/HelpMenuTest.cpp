// The help menu's items and F1: the user guide beside the program, and the
// web items, which open their addresses from the settings or say that none
// is set. Nothing is silent.
#include "MainTestKeys.h"
#include "MainTestSupport.h"

#include "LiveUpdateCheck.h"

#include <QAction>
#include <QFileInfo>

namespace {

// Records what the help items ask to open instead of opening it. The opens flag is the answer the
// document hook gives: true unless a test sets it otherwise.
class HelpMenuTest : public maintest::MainWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the hooks below are set on its form.
        MainWindowTest::SetUp();
        form->OpenDocument = [this](const QString& path) {
            opened << path;
            return opens;
        };
        form->OpenAddress = [this](const std::u16string& address) { addresses << QString::fromStdU16String(address); };
    }
    QString Guide() const
    {
        // Built from ProgramFolder on each call, so a test that changes the folder gets the new
        // path.
        return QString::fromStdString((form->ProgramFolder / "User Guide.pdf").string());
    }
    QStringList opened, addresses;
    bool opens = true;
};

TEST_F(HelpMenuTest, F1AndHelpContentsOpenTheUserGuideBesideTheProgram)
{
    form->ProgramFolder = maintest::ProgramFolder();
    ASSERT_TRUE(QFileInfo::exists(Guide()));
    form->activateWindow();
    // Qt gives shortcuts to the active window, so F1 waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    maintest::Press(Qt::Key_F1);
    form->MenuItem("miContent")->trigger();
    // One entry from F1 and one from the menu item.
    EXPECT_EQ(opened, (QStringList{Guide(), Guide()}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(form->MenuItem("miContent")->text().endsWith("\tF1"));
}

// Where nothing opens the guide, or it is missing, a message names the file.
TEST_F(HelpMenuTest, WhereTheGuideCannotBeOpenedAMessageSaysWhereItIs)
{
    struct Case {
        const char* what;
        std::filesystem::path folder;
        bool opens;
        const char16_t* key;
    };
    // The second case keeps opens true, so its message must come from the missing file and not
    // from a refused opening.
    const Case cases[] = {
        {"nothing opens it", maintest::ProgramFolder(), false, u"INF_UserGuideAt"},
        {"it is missing", home.home(), true, u"INF_UserGuideMissing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one form, so the first one's message has to go before the count below.
        messages.clear();
        form->ProgramFolder = c.folder;
        opens = c.opens;
        form->MenuItem("miContent")->trigger();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], maintest::English(c.key).replace("%s", Guide()));
    }
}

TEST_F(HelpMenuTest, WebItemsOpenTheirAddressesOrSayThatNoneIsSet)
{
    const struct {
        const char* item;
        const char* key;
    } items[] = {{"miOnline", "OnlineHelpURL"}, {"miSupport", "SupportPage"}, {"miProducePage", "ProductPageURL"}};
    // This round runs before the test stores an address: each item must give one message and open
    // nothing.
    for (const auto& i : items) {
        SCOPED_TRACE(i.item);
        messages.clear();
        form->MenuItem(i.item)->trigger();
        ASSERT_EQ(messages.size(), 1);
        // The menu text marks its access key with "&"; the message names the item without it.
        const QString name = form->MenuItem(i.item)->text().remove('&');
        EXPECT_EQ(messages[0], maintest::English(u"INF_NoWebAddress").replace("%s", name));
    }
    EXPECT_TRUE(addresses.isEmpty());

    // Stored scrambled with the key of the settings, each opens its own.
    SysConfig.WriteString(u"System", u"CodeKey2", u"k3y");
    QStringList expected;
    for (const auto& i : items) {
        // Ending each address in its own setting's name makes two swapped items show in the final
        // comparison.
        const std::string address = std::string("https://reelpress.example/") + i.key;
        // Scrambled with the same key that was just written as CodeKey2; with another the items
        // could not get their addresses back.
        SysConfig.WriteString(u"HTTP", QString::fromLatin1(i.key).toStdU16String(),
                              QString::fromStdString(ScrambleConfigValue(address, "k3y")).toStdU16String());
        expected << QString::fromStdString(address);
    }
    messages.clear();
    for (const auto& i : items)
        form->MenuItem(i.item)->trigger();
    // The list comparison checks the order as well, so each item has to open exactly its own
    // address once.
    EXPECT_EQ(addresses, expected);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace

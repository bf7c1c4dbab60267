/*
 * Checks how settings are read from an ini file and what they set up: scrambled values, product
 * names, the skin folder and the skinned hint window. The scrambling tests work on strings alone.
 * The others write a small ini file into a temporary folder and load it into the global SysConfig,
 * which the functions under test then read. SysConfig, the skin engine and the hint manager are
 * shared by the whole process, so what a test changes there is put back for the tests that follow.
 */
#include "LiveUpdateCheck.h"
#include "SettingsRoutines.h"

#include "Forms.h"
#include "Hints.h"
#include "RKHintWindow.h"
#include "SkinEngine.h"
#include "SysConfigs.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ScrambledSettingTest, ReadsBackWhatWasStoredWithTheSameKey)
{
    const std::string key = "k3y-Of-Th1s-Install";
    for (const std::string text : {std::string("https://example.org/menus?lang=en&x=1"), std::string("a"),
                                   std::string("Grüße, ☃"), std::string(700, 'z'), std::string()}) {
        // The stored form is two upper-case hex digits for each byte, not each character: the
        // snowman text is 12 bytes in UTF-8 and gives 24 digits.
        const std::string stored = ScrambleConfigValue(text, key);
        EXPECT_EQ(stored.size(), text.size() * 2);
        EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        // The length check leaves out the empty text, since searching for an empty string succeeds
        // at position 0 and would fail the expectation.
        if (text.size() > 4)
            EXPECT_EQ(stored.find(text.substr(0, 4)), std::string::npos) << "stored as plain text";
        EXPECT_EQ(DescrambleConfigValue(stored, key), text);
    }
}

TEST(ScrambledSettingTest, WrongKeyOrDamagedValueGivesNothingUseful)
{
    const std::string stored = ScrambleConfigValue("https://example.org/update", "right key");
    // A wrong key is not reported as an error; the result merely differs from the original. An
    // empty key or malformed digits give an empty string.
    EXPECT_NE(DescrambleConfigValue(stored, "wrong key"), "https://example.org/update");
    EXPECT_EQ(DescrambleConfigValue(stored, ""), "");
    EXPECT_EQ(DescrambleConfigValue(stored.substr(1), "right key"), "");  // odd number of digits
    // Swapping two digits for "ZZ" keeps the length at an even 52, so the refusal comes from the
    // characters and not from the count.
    EXPECT_EQ(DescrambleConfigValue("ZZ" + stored.substr(2), "right key"), "");
    EXPECT_EQ(ScrambleConfigValue("text", ""), "");
}

struct SettingsFileTest : ::testing::Test {
    testsupport::TempDir dir;
    // Copied when the fixture is built, before Use loads anything, so TearDown can restore the
    // earlier settings.
    TConfig saved = SysConfig;

    // May be called again within a test; the new contents then replace the earlier settings.
    void Use(const std::string& contents)
    {
        testsupport::writeFile(dir / "Reelpress.ini", contents);
        SysConfig.Init((dir / "Reelpress.ini").u16string());
    }
    void TearDown() override { SysConfig = saved; }
};

TEST_F(SettingsFileTest, DescrambledSettingNeedsTheKey)
{
    const std::string stored = ScrambleConfigValue("https://example.org/menus", "abc123");
    Use("[HTTP]\nDownMenusURL=" + stored + "\n");
    // Without CodeKey2 in the file the stored value cannot be read and comes back empty, just like
    // a missing entry.
    EXPECT_EQ(ReadDescrambledSetting("HTTP", "DownMenusURL"), u"");
    Use("[System]\nCodeKey2=abc123\n[HTTP]\nDownMenusURL=" + stored + "\n");
    EXPECT_EQ(ReadDescrambledSetting("HTTP", "DownMenusURL"), u"https://example.org/menus");
    EXPECT_EQ(ReadDescrambledSetting("HTTP", "Missing"), u"");
}

// True asks for FullName and false for Name; each has its own default when the file lacks it,
// while a missing code key is simply empty.
TEST_F(SettingsFileTest, ProductNamesAndIdWithTheirDefaults)
{
    Use("[System]\nProductID=RP-77\n");
    EXPECT_EQ(GetConfiguredProductName(true), u"Norvale Morphwell");
    EXPECT_EQ(GetConfiguredProductName(false), u"Morphwell");
    EXPECT_EQ(ReadProductID(), "RP-77");
    EXPECT_EQ(ReadCodeKey(), "");
    Use("[System]\nFullName=Reelpress Studio\nName=Reelpress\n");
    EXPECT_EQ(GetConfiguredProductName(true), u"Reelpress Studio");
    EXPECT_EQ(GetConfiguredProductName(false), u"Reelpress");
}

TEST_F(SettingsFileTest, SkinFolderComesFromTheSettingsBesideTheProgram)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString before = SkinEngine().SkinPath();
    // With neither entry set, the path falls back to "Skin" and "Default"; below, SkinPath=Skins
    // and DefSkin=Blue give "/Skins/Blue" under the program's folder.
    Use("[System]\n");
    EXPECT_TRUE(SetupSkinFromSettings());
    EXPECT_EQ(SkinEngine().SkinPath(), programFolder + "/Skin/Default");
    Use("[System]\nDefSkin=Blue\nSkinPath=Skins\n");
    EXPECT_TRUE(SetupSkinFromSettings());
    EXPECT_EQ(SkinEngine().SkinPath(), programFolder + "/Skins/Blue");
    EXPECT_FALSE(SetupSkin(u""));
    SkinEngine().SetSkinPath(before);
}

// The skin the program starts with also draws its hints: hovering a
// window shows the skinned hint window, not the plain one.
TEST_F(SettingsFileTest, HintsAfterTheSkinIsSetUpAreTheSkinnedOnes)
{
    vcl::THintManager& hm = vcl::THintManager::Instance();
    hm.SetHintWindowClass(nullptr);  // what a program has before its skin is set up
    hm.CancelHint();
    Use("[System]\n");
    ASSERT_TRUE(SetupSkinFromSettings());
    // A short pause brings the hint up soon after the mouse stops; the end of the test sets 500
    // again.
    hm.SetHintPause(50);
    vcl::TForm form;
    form.SetShowHint(true);
    form.SetHint(QStringLiteral("Burn the disc"));
    form.SetBounds(100, 100, 300, 160);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint inside(form.ClientOffset().x + 40, form.ClientOffset().y + 30);
    QTest::mouseMove(&form, inside);
    // The two positions differ, so at least one of the moves changes the pointer's place wherever
    // it was before.
    QTest::mouseMove(&form, inside + QPoint(3, 2));
    QTRY_VERIFY_WITH_TIMEOUT(hm.HintShowing(), 3000);
    EXPECT_NE(dynamic_cast<formkit::TRKHintWindow*>(hm.HintWindow()), nullptr) << "the plain hint window";
    EXPECT_EQ(hm.HintWindow()->Caption(), QStringLiteral("Burn the disc"));
    hm.CancelHint();
    hm.SetHintPause(500);
}

} // namespace

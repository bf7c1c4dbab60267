// Language instances: every file in a tree of its own, texts changed in the
// current entry, changed entries written back.
#include "Phrasery.h"
#include "PhraseryTestFiles.h"
#include "WinSystem.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace phrasery_test;
namespace fs = std::filesystem;

namespace {

// Gives each test its own two-file folder and an open instance. English is the current entry at
// the start because a.dat comes first, and both files hold the key a with different texts, so a
// lookup of a shows which entry answered. TearDown also runs when the assertion in SetUp fails;
// MLIClose then gets null, which it accepts.
class LanguageInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keys are deliberately out of order, so that the walk by index shows sorting and not
        // file order.
        folder.Add("a.dat", LanguageXml("English", "<b>B</b><a attr=\"x\">A</a><C>C</C><Menu><Open>Open</Open></Menu>"));
        folder.Add("b.dat", LanguageXml("Deutsch", "<a>A-de</a>"));
        instance = MLIInit(folder.Pattern().c_str());
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override { MLIClose(instance); }

    std::string Read(const std::string& file) { return testsupport::readFile(folder.Path(file)); }

    LanguageFolder folder;
    CLanguageInstance* instance = nullptr;
};

TEST_F(LanguageInstanceTest, ReadsTheCurrentEntry)
{
    EXPECT_EQ(MLIGetLanguageCount(instance), 2);
    EXPECT_EQ(S(MLIGetLanguageName(instance, 1)), "Deutsch");
    // Index 2 is one past the last of two entries and reads as an empty name, not as null.
    EXPECT_EQ(S(MLIGetLanguageName(instance, 2)), "");
    EXPECT_EQ(S(MLIGetText(instance, u"a")), "A");
    EXPECT_EQ(S(MLIGetText(instance, u"missing")), "");
    EXPECT_EQ(S(MLIGetTextEx(instance, u"Menu", u"Open")), "Open");
    // A lookup with a section answers null for a missing key, while the plain lookup above answers
    // an empty text.
    EXPECT_EQ(MLIGetTextEx(instance, u"Menu", u"missing"), nullptr);
    EXPECT_EQ(S(MLIGetImage(instance, u"Logo")), "English.png");
    EXPECT_EQ(S(MLIGetImage(instance, u"missing")), "");
    EXPECT_EQ(S(MLIGetAttribute(instance, u"a", u"attr")), "x");
    EXPECT_EQ(S(MLIGetAttribute(instance, u"missing", u"attr")), "");
    EXPECT_EQ(MLIGetAttributeEx(instance, u"NoSection", u"a", u"attr"), nullptr);

    const WCHAR* key = nullptr;
    // Keys come in code unit order, capitals first: C (0x43), Menu (0x4D), a (0x61), b (0x62).
    // Menu reads as empty because it holds a child element instead of a text.
    const char* expected[][2] = {{"C", "C"}, {"Menu", ""}, {"a", "A"}, {"b", "B"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(S(MLIGetTextByIndex(instance, i, &key)), expected[i][1]);
        EXPECT_EQ(S(key), expected[i][0]);
    }
    EXPECT_EQ(MLIGetTextByIndex(instance, 4, &key), nullptr);
}

TEST_F(LanguageInstanceTest, AnUnchangedTextWritesNothing)
{
    // Comparing the bytes catches even a rewrite that would keep the same texts.
    std::string before = Read("a.dat");
    EXPECT_EQ(MLISetText(instance, u"a", u"A"), 1);
    EXPECT_EQ(MLISetText(instance, u"missing", u""), 1); // creates nothing
    EXPECT_EQ(MLISetAttribute(instance, u"a", u"attr", u"x"), 1);
    EXPECT_EQ(MLISave(instance), 1);
    EXPECT_EQ(Read("a.dat"), before);
    const WCHAR* key = nullptr;
    // The file has four keys, so a node created for the missing key would turn up at index 4.
    EXPECT_EQ(MLIGetTextByIndex(instance, 4, &key), nullptr);
}

TEST_F(LanguageInstanceTest, ChangesStayWithTheirEntryAcrossSwitchesAndAreSaved)
{
    // German is the current entry when Save runs. Save must therefore write the change made
    // earlier in the English entry, and leave b.dat alone because nothing in it changed.
    std::string german = Read("b.dat");
    EXPECT_EQ(MLISetText(instance, u"a", u"Changed"), 1);
    EXPECT_EQ(MLISetAttribute(instance, u"b", u"tip", u"new"), 1);
    EXPECT_EQ(MLILoadLanguageRes(instance, 1), 1);
    EXPECT_EQ(S(MLIGetText(instance, u"a")), "A-de");
    // Two entries allow the indexes 0 and 1 only.
    EXPECT_EQ(MLILoadLanguageRes(instance, 2), 0);
    EXPECT_EQ(MLISave(instance), 1);
    EXPECT_EQ(Read("b.dat"), german);

    // A second instance reads from disk, so its answers prove what was written and not what the
    // first one still holds in memory.
    CLanguageInstance reread;
    ASSERT_EQ(reread.Init(folder.Pattern().c_str()), 2);
    EXPECT_EQ(S(reread.GetText(u"a")), "Changed");
    EXPECT_EQ(S(reread.GetAttribute(u"b", u"tip")), "new");
    EXPECT_EQ(S(reread.GetText(u"C")), "C");
    EXPECT_EQ(S(reread.GetLanguageName(0)), "English");
}

TEST_F(LanguageInstanceTest, LoadByNameRereadsTheFileWithoutChangingTheCurrentEntry)
{
    EXPECT_EQ(MLISetText(instance, u"a", u"Unsaved"), 1);
    // Reading the file again drops the unsaved text.
    EXPECT_EQ(MLILoadLanguageResByName(instance, u"English"), 1);
    EXPECT_EQ(S(MLIGetText(instance, u"a")), "A");
    EXPECT_EQ(MLILoadLanguageResByName(instance, u"english"), 0);
    // The call succeeds, yet a still reads A and not A-de: loading by name leaves the current
    // entry in place. The global MLLoadLanguageResByName differs, as it does switch.
    EXPECT_EQ(MLILoadLanguageResByName(instance, u"Deutsch"), 1);
    EXPECT_EQ(S(MLIGetText(instance, u"a")), "A");
}

TEST_F(LanguageInstanceTest, AnAddedLanguageIsWrittenOnSave)
{
    // Added files are named relative to the program's folder.
    auto relative = fs::relative(folder.Path("new.dat"), win::ProgramPath().parent_path()).string();
    // The answer is 0 here and also in the test without entries, where nothing is added, so the
    // count is what tells the two cases apart.
    EXPECT_EQ(MLIAddLanguageRes(instance, u"Français", U(relative).c_str()), 0);
    EXPECT_EQ(MLIGetLanguageCount(instance), 3);
    EXPECT_EQ(MLILoadLanguageRes(instance, 2), 1);
    EXPECT_EQ(S(MLIGetText(instance, u"a")), "");
    EXPECT_EQ(MLISetText(instance, u"a", u"Un"), 1);
    EXPECT_EQ(MLISetText(instance, nullptr, nullptr), 1);
    EXPECT_EQ(MLISave(instance), 1);

    // The global list is emptied first because MLInit appends to what is there; a leftover entry
    // would spoil the expected count of 3.
    MLClose();
    ASSERT_EQ(MLInit(folder.Pattern().c_str()), 3);
    EXPECT_EQ(S(MLGetLanguageName(2)), "Français");
    EXPECT_EQ(MLLoadLanguageResByName(u"Français"), 1);
    EXPECT_EQ(S(MLGetText(u"a")), "Un");
    MLClose();
}

TEST_F(LanguageInstanceTest, AReadOnlyFileIsMadeWritableAndWritten)
{
    // This replaces the permissions, leaving no write bit. The owner's bit is checked after the
    // save, so the test also means something for an account that may write regardless of
    // permissions.
    fs::permissions(folder.Path("a.dat"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(MLISetText(instance, u"a", u"Changed"), 1);
    EXPECT_EQ(MLISave(instance), 1);
    EXPECT_NE(fs::status(folder.Path("a.dat")).permissions() & fs::perms::owner_write, fs::perms::none);
    CLanguageInstance reread;
    reread.Init(folder.Pattern().c_str());
    EXPECT_EQ(S(reread.GetText(u"a")), "Changed");
}

TEST(LanguageInstance, WithoutEntriesOrStateCallsFail)
{
    LanguageFolder empty;
    // A search that finds nothing still gives an instance, one with no current entry. Its texts
    // are then null, not empty.
    CLanguageInstance* instance = MLIInit(empty.Pattern().c_str());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(MLIGetLanguageCount(instance), 0);
    EXPECT_EQ(MLIAddLanguageRes(instance, u"New", u"x.dat"), 0);
    EXPECT_EQ(MLIGetLanguageCount(instance), 0);
    EXPECT_EQ(MLIGetText(instance, u"a"), nullptr);
    EXPECT_EQ(MLISetText(instance, u"a", u"b"), 0);
    // Having nothing to write counts as success, unlike saving after Close or through a null
    // instance.
    EXPECT_EQ(MLISave(instance), 1);

    MLIClose(instance);

    // After Close even the language name is null, where an open instance answers an out-of-range
    // index with an empty name.
    CLanguageInstance closed;
    closed.Init(empty.Pattern().c_str());
    closed.Close();
    EXPECT_EQ(closed.GetLanguageName(0), nullptr);
    EXPECT_EQ(closed.LoadLanguageRes(0), 0);
    EXPECT_EQ(closed.Save(), 0);

    EXPECT_EQ(MLIGetLanguageCount(nullptr), 0);
    EXPECT_EQ(MLIGetText(nullptr, u"a"), nullptr);
    EXPECT_EQ(MLISetAttribute(nullptr, u"a", u"b", u"c"), 0);
    EXPECT_EQ(MLISave(nullptr), 0);
    MLIClose(nullptr);
}

TEST(LanguageInstance, CopiesAreIndependent)
{
    LanguageFolder folder;
    folder.Add("a.dat", LanguageXml("English", "<a>A</a>"));
    CLanguageInstance original;
    ASSERT_EQ(original.Init(folder.Pattern().c_str()), 1);
    // If the two shared one tree, the change made through the copy would show in the original.
    CLanguageInstance copy(original);
    copy.SetText(u"a", u"Copy");
    EXPECT_EQ(S(original.GetText(u"a")), "A");
    EXPECT_EQ(S(copy.GetText(u"a")), "Copy");
    // The text Copy was never saved, so assignment has to carry the tree in memory and not read
    // the file again.
    original = copy;
    EXPECT_EQ(S(original.GetText(u"a")), "Copy");
}

} // namespace

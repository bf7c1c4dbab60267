// The global language: finding the language files, switching languages, and
// texts, sections, images and attributes by key.
#include "Phrasery.h"
#include "PhraseryTestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace phrasery_test;

namespace {

// The global language is one state shared by the whole process, and MLInit appends to it. It is
// therefore closed both before and after each test, or the counts would include entries of another
// one.
class GlobalLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MLClose();
        // Of the six files only two qualify. Their prefixes b and c put English before Deutsch,
        // which shows that the order follows the file names and not the language names.
        folder.Add("b-english.dat",
                   LanguageXml("English", "<Info_Title>Reelpress</Info_Title><Empty/>"
                                          "<Start hint=\"Go\">Start</Start>"
                                          "<Menu><Open tip=\"Opens\">Open...</Open></Menu>"));
        folder.Add("c-deutsch.dat", LanguageXml("Deutsch", "<Info_Title>Reelpress DE</Info_Title>"));
        // This name sorts first, so if a file without a language name were accepted, it would
        // become the current one and Info_Title would read Nameless.
        folder.Add("a-nameless.dat", LanguageXml("", "<Info_Title>Nameless</Info_Title>"));
        // Three further ways to be left out: XML that breaks off, a different root element, and a
        // good file that the *.dat pattern does not match.
        folder.Add("d-broken.dat", "<LanguageResource name=\"Broken\"><Text>");
        folder.Add("e-other.dat", "<Other name=\"Other\"/>");
        folder.Add("notes.txt", LanguageXml("Text", ""));
    }
    void TearDown() override { MLClose(); }

    LanguageFolder folder;
};

TEST_F(GlobalLanguageTest, OnlyNamedLanguageFilesAreListedInNameOrderAndTheFirstIsCurrent)
{
    ASSERT_EQ(MLInit(folder.Pattern().c_str()), 2);
    EXPECT_EQ(MLGetLanguageCount(), 2);
    EXPECT_EQ(S(MLGetLanguageName(0)), "English");
    EXPECT_EQ(S(MLGetLanguageName(1)), "Deutsch");
    // An index outside the list on either side reads as an empty name.
    EXPECT_EQ(S(MLGetLanguageName(2)), "");
    EXPECT_EQ(S(MLGetLanguageName(-1)), "");
    EXPECT_EQ(S(MLGetText(u"Info_Title")), "Reelpress");
}

TEST_F(GlobalLanguageTest, TextsSectionsImagesAndAttributesByKey)
{
    ASSERT_EQ(MLInit(folder.Pattern().c_str()), 2);
    EXPECT_EQ(S(MLGetText(u"Start")), "Start");
    EXPECT_EQ(S(MLGetTextEx(u"Menu", u"Open")), "Open...");
    EXPECT_EQ(S(MLGetImage(u"Logo")), "English.png");
    EXPECT_EQ(S(MLGetAttribute(u"Start", u"hint")), "Go");
    EXPECT_EQ(S(MLGetAttributeEx(u"Menu", u"Open", u"tip")), "Opens");
    EXPECT_EQ(S(CLanguage::GetText(u"Start")), "Start");
    EXPECT_EQ(S(CLanguage::GetTextEx(u"Menu", u"Open")), "Open...");
}

TEST_F(GlobalLanguageTest, MissingKeysAnswerAsDocumented)
{
    ASSERT_EQ(MLInit(folder.Pattern().c_str()), 2);
    // A missing key and a key with an empty text look the same here. With a section the missing
    // key gives null instead.
    EXPECT_EQ(S(MLGetText(u"Nothing")), "");
    EXPECT_EQ(S(MLGetText(u"Empty")), "");
    EXPECT_EQ(MLGetTextEx(u"NoSection", u"Open"), nullptr);
    EXPECT_EQ(MLGetTextEx(u"Menu", u"Nothing"), nullptr);
    EXPECT_EQ(S(MLGetImage(u"Nothing")), "");
    EXPECT_EQ(S(MLGetAttribute(u"Nothing", u"hint")), "");
    EXPECT_EQ(S(MLGetAttribute(u"Start", u"nothing")), "");
    EXPECT_EQ(MLGetAttributeEx(u"NoSection", u"Open", u"tip"), nullptr);
    // The element exists and only the attribute is missing, hence empty and not null.
    EXPECT_EQ(S(MLGetAttributeEx(u"Menu", u"Open", u"nothing")), "");
}

TEST_F(GlobalLanguageTest, SwitchingByIndexAndByExactName)
{
    ASSERT_EQ(MLInit(folder.Pattern().c_str()), 2);
    EXPECT_EQ(MLLoadLanguageRes(1), 1);
    EXPECT_EQ(S(MLGetText(u"Info_Title")), "Reelpress DE");
    EXPECT_EQ(MLLoadLanguageResByName(u"English"), 1);
    EXPECT_EQ(S(MLGetText(u"Info_Title")), "Reelpress");

    // Names must match in case and in full length, so neither a lowercase form nor a prefix finds
    // Deutsch.
    EXPECT_EQ(MLLoadLanguageResByName(u"deutsch"), 0);
    EXPECT_EQ(MLLoadLanguageResByName(u"Deutsc"), 0);
    EXPECT_EQ(MLLoadLanguageRes(2), 0);
    EXPECT_EQ(MLLoadLanguageRes(-1), 0);
    // The four refused calls have left the language chosen before them in place.
    EXPECT_EQ(S(MLGetText(u"Info_Title")), "Reelpress");
}

TEST_F(GlobalLanguageTest, AFileThatNoLongerLoadsKeepsTheCurrentLanguage)
{
    ASSERT_EQ(MLInit(folder.Pattern().c_str()), 2);
    // The file is spoiled after the search, so Deutsch is still listed. The switch fails because
    // it reads the file anew.
    folder.Add("c-deutsch.dat", "not xml");
    EXPECT_EQ(MLLoadLanguageResByName(u"Deutsch"), 0);
    EXPECT_EQ(S(MLGetText(u"Info_Title")), "Reelpress");
}

TEST_F(GlobalLanguageTest, NothingFound)
{
    // With nothing loaded, plain lookups still give empty texts, while an instance without entries
    // gives null.
    EXPECT_EQ(MLInit(folder.Pattern("*.none").c_str()), 0);
    EXPECT_EQ(S(MLGetText(u"Info_Title")), "");
    EXPECT_EQ(S(MLGetLanguageName(0)), "");
    EXPECT_EQ(MLGetTextEx(u"Menu", u"Open"), nullptr);
}

TEST_F(GlobalLanguageTest, ASecondSearchAppendsAndCloseEmptiesEverything)
{
    ASSERT_EQ(MLInit(folder.Pattern().c_str()), 2);
    // The same files are listed again without a check for duplicates: English, Deutsch, English,
    // Deutsch. Index 3 is thus the second Deutsch.
    EXPECT_EQ(MLInit(folder.Pattern().c_str()), 4);
    EXPECT_EQ(S(MLGetLanguageName(3)), "Deutsch");
    MLClose();
    EXPECT_EQ(MLGetLanguageCount(), 0);
    EXPECT_EQ(S(MLGetText(u"Info_Title")), "");
}

TEST_F(GlobalLanguageTest, BackslashesInThePatternSeparateFolders)
{
    std::string pattern = folder.Pattern().empty() ? "" : win::ToUtf8(folder.Pattern());
    // The whole path is rewritten, not just the part before the wildcard, and must still find the
    // same two files.
    std::replace(pattern.begin(), pattern.end(), '/', '\\');
    EXPECT_EQ(MLInit(U(pattern).c_str()), 2);
}

// The language file shipped beside the program.
TEST(ShippedLanguage, EnglishHoldsTheProgramsTexts)
{
    // No fixture runs here, so the test clears the shared state itself before and after.
    MLClose();
    auto pattern = U((testsupport::programDir() / "Languages" / "*.dat").string());
    ASSERT_GE(MLInit(pattern.c_str()), 1);
    ASSERT_EQ(MLLoadLanguageResByName(u"English"), 1);
    for (const char16_t* key : {u"Info_Title", u"INF_NotDVDDriver", u"BTN_Start_Caption", u"BTN_OK_Caption"})
        EXPECT_NE(S(MLGetText(key)), "") << S(key);
    // Every key has a text.
    CLanguageInstance instance;
    // The instance is not switched, so the walk covers the first language found.
    ASSERT_GE(instance.Init(pattern.c_str()), 1);
    const WCHAR* key = nullptr;
    int count = 0;
    // The count is index and result in one. The walk ends on null, past the last key; an empty
    // text does not end it but fails the check. A key that holds child elements would fail as
    // well, since its own text is empty.
    for (const WCHAR* text; (text = instance.GetTextByIndex(count, &key)) != nullptr; ++count)
        EXPECT_NE(S(text), "") << S(key);
    EXPECT_GT(count, 200);
    MLClose();
}

} // namespace

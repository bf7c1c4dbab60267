// Edit masks as text work: formatting values, typing, deleting and pasting
// through the mask, and finding required positions left empty.
#include "EditMask.h"

#include <gtest/gtest.h>

namespace {

const QString kTime = "!99:99:99;1;0";

TEST(EditMask, TheTimeMaskShowsColonsAndBlanksAndKeepsLiteralsInTheValue)
{
    const TEditMask m(kTime);
    EXPECT_EQ(m.Length(), 8);
    EXPECT_TRUE(m.SaveLiterals());
    EXPECT_EQ(m.Blank(), QChar('0'));
    EXPECT_EQ(m.BlankText(), "00:00:00");
    EXPECT_EQ(m.FormatValue("01:23:45"), "01:23:45");
    EXPECT_EQ(m.FormatValue("012345"), "01:23:45") << "literals left out of the value are put in";
    EXPECT_EQ(m.ValueOf("01:23:45"), "01:23:45");
    EXPECT_EQ(m.FirstMissing("01:00:00"), -1) << "9 is an optional digit: nothing is required";
}

TEST(EditMask, ParsesFieldsCaseAndEscapes)
{
    struct Case {
        const char* mask;
        const char* value;
        const char* shown;
        const char* text;
    };
    const Case cases[] = {
        {"000-0000;0;_", "5551234", "555-1234", "5551234"},   // literals not saved
        {">LL<ll;1;_", "abCD", "ABcd", "ABcd"},              // case conversion
        {"\\A00;1;*", "A42", "A42", "A42"},                  // an escaped mask letter is a literal
        {"00;1;*", "4x", "4*", "4*"},                         // what does not fit stays blank
        {"00:00;0;_", "12:34", "12:34", "1234"},              // literals in the value still fit
        {"aa\\;0;1;_", "x1;9", "x1;9", "x1;9"},               // an escaped separator
    };
    for (const Case& c : cases) {
        const TEditMask m(c.mask);
        const QString shown = m.FormatValue(c.value);
        EXPECT_EQ(shown, c.shown) << c.mask;
        EXPECT_EQ(m.ValueOf(shown), c.text) << c.mask;
    }
}

TEST(EditMask, TypingFillsEditablePositionsAndSkipsLiterals)
{
    const TEditMask m(kTime);
    QString shown = m.BlankText();
    int caret = 0;
    for (QChar c : QString("012345")) {
        const auto e = m.Type(shown, caret, caret, c);
        ASSERT_TRUE(e.accepted) << c.toLatin1();
        shown = e.text;
        caret = e.caret;
    }
    EXPECT_EQ(shown, "01:23:45");
    EXPECT_EQ(caret, 8);
    EXPECT_FALSE(m.Type(shown, 0, 0, 'x').accepted) << "a letter in a digit position";
    EXPECT_FALSE(m.Type(shown, 8, 8, '1').accepted) << "no room after the end";
    const auto over = m.Type("01:23:45", 2, 2, '9');  // on the colon: the next digit
    EXPECT_EQ(over.text, "01:93:45");
    EXPECT_EQ(over.caret, 4);
}

TEST(EditMask, BackspaceDeleteAndSelectionsBlankOnlyEditablePositions)
{
    const TEditMask m(kTime);
    auto b = m.Backspace("01:23:45", 3, 3);  // after the colon: the digit before it
    EXPECT_EQ(b.text, "00:23:45");
    EXPECT_EQ(b.caret, 1);
    auto d = m.Delete("01:23:45", 2, 2);  // on the colon: the digit after it
    EXPECT_EQ(d.text, "01:03:45");
    EXPECT_EQ(d.caret, 2);
    auto s = m.Delete("01:23:45", 1, 7);
    EXPECT_EQ(s.text, "00:00:05") << "literals stay";
    EXPECT_FALSE(m.Backspace("01:23:45", 0, 0).accepted);
}

TEST(EditMask, PasteGoesThroughTheMask)
{
    const TEditMask m(kTime);
    EXPECT_EQ(m.Paste("00:00:00", 0, 0, "12:34:56").text, "12:34:56") << "pasted literals line up";
    EXPECT_EQ(m.Paste("00:00:00", 0, 0, "1a2b3").text, "12:30:00") << "what fits nowhere is left out";
    EXPECT_EQ(m.Paste("00:00:00", 3, 3, "99").text, "00:99:00");
    EXPECT_FALSE(m.Paste("00:00:00", 0, 0, "xyz").accepted);
}

TEST(EditMask, RequiredPositionsLeftBlankAreFound)
{
    const TEditMask m("!00:00:00;1;_");
    EXPECT_EQ(m.FirstMissing("12:__:__"), 3);
    EXPECT_EQ(m.FirstMissing("12:34:5_"), 7);
    EXPECT_EQ(m.FirstMissing("12:34:56"), -1);
    EXPECT_EQ(m.Conform("1x:34:56tail"), "1_:34:56") << "a shown text brought back into the mask";
}

} // namespace

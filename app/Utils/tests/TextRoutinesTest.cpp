/*
 * Tests the text helpers, most of them with tables of inputs and expected results, so a new case
 * is usually one more row. The rows fix the edge behaviour as well as the common one: empty texts,
 * missing delimiters, parts that are not numbers and the largest values. Failing table rows print
 * their input.
 */
#include "TextRoutines.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatSecondsHMSTest, WritesHoursMinutesSecondsOfTwoDigitsAtLeast)
{
    struct Case {
        uint32_t seconds;
        const char* text;
    };
    // The last row is the largest uint32_t: 1193046 hours are 4294965600 seconds, and the 1695
    // left over make 28 minutes and 15 seconds.
    const Case cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {3723, "01:02:03"},
        {99 * 3600 + 59 * 60 + 59, "99:59:59"},
        {100 * 3600, "100:00:00"},  // hours are not limited
        {4294967295u, "1193046:28:15"},
    };
    for (const Case& c : cases) {
        // Both functions must give the same text for every row, including the hours of more than
        // two digits.
        EXPECT_EQ(FormatSecondsHMS(c.seconds), c.text) << c.seconds;
        EXPECT_EQ(FormatSecondsHMSPadded(c.seconds), c.text) << c.seconds;
    }
}

TEST(ParseTimeTextTest, ReadsHoursThenMinutesThenSeconds)
{
    struct Case {
        const char* text;
        int64_t seconds;
    };
    // Parts are read from the left, and the last one counts as seconds: "5:30" is 5 * 3600 + 30.
    // In "x:1:2" the hours count 0 and 60 + 2 remain; in "1:2:3:4" the seconds part is "3:4",
    // which counts 0.
    const Case cases[] = {
        {"01:02:03", 3723},
        {"5:30", 18030},  // one ":" reads as hours and seconds
        {"45", 45},
        {"", 0},
        {"x:1:2", 62},    // a part that is not a number counts 0
        {"1:2:3:4", 3600 + 120},  // the rest after the minutes is not a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTimeText(c.text), c.seconds) << c.text;
}

TEST(PadCaptionTest, CentresShortTextsInSevenCharacters)
{
    struct Case {
        const char* text;
        const char* padded;
    };
    // The blanks missing to seven are shared out, the larger half in front: "OK" lacks five and
    // gets three before and two after, "Titles" lacks one and gets it in front.
    const Case cases[] = {
        {"Chapter", "Chapter"},   // seven letters stay
        {"Chapters", "Chapters"},
        {"", "       "},
        {"OK", "   OK  "},        // odd blank in front
        {"Menu", "  Menu "},
        {"Titles", " Titles"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadCaption(c.text), c.padded) << c.text;
}

TEST(PathPartsTest, SplitAtTheLastDelimiter)
{
    struct Case {
        const char* delimiters;
        const char* text;
        const char* before;
        const char* after;
    };
    // Each character of the delimiter text counts by itself, so "\\/" splits at whichever of the
    // two comes last. The delimiter belongs to neither part, and one at the very end leaves the
    // second part empty.
    const Case cases[] = {
        {"\\", "C:\\Videos\\clip.avi", "C:\\Videos", "clip.avi"},
        {"\\", "clip.avi", "", ""},  // no delimiter: both empty
        {"/", "/home/u/a.iso", "/home/u", "a.iso"},
        {"/", "/a/b/", "/a/b", ""},
        {"\\/", "a\\b/c", "a\\b", "c"},
        {"", "a/b", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyBeforeLastDelimiter(c.delimiters, c.text), c.before) << c.text;
        EXPECT_EQ(CopyAfterLastDelimiter(c.delimiters, c.text), c.after) << c.text;
    }
}

TEST(VersionTextTest, FullAndShortForms)
{
    // A version is four 16-bit numbers in one value, the first in the highest bits: 2, 1, 3 and 45
    // here.
    const uint64_t version = uint64_t(2) << 48 | uint64_t(1) << 32 | uint64_t(3) << 16 | 45;
    EXPECT_EQ(VersionNumberText(version), "2.1.3.45");
    EXPECT_EQ(ShortVersionText(VersionNumberText(version)), "2.1.3");
    EXPECT_EQ(VersionNumberText(0xFFFF'FFFF'FFFF'FFFFull), "65535.65535.65535.65535");
    // The short form needs all four parts; a text with fewer gives an empty result, not the text
    // itself.
    EXPECT_EQ(ShortVersionText("2.1"), "");
    EXPECT_EQ(ShortVersionText("2.1.3"), "");
    EXPECT_EQ(ShortVersionText(""), "");
}

TEST(SmallTextsTest, BlanksToZerosAndDriveLetters)
{
    EXPECT_EQ(SpacesToZeros(" 1 2 "), "01020");
    // The drive is the first character with ":" added, so an empty text leaves the ":" alone.
    EXPECT_EQ(DriveFromComboText("E [DVD-RW]"), "E:");
    EXPECT_EQ(DriveFromComboText(""), ":");
}

} // namespace

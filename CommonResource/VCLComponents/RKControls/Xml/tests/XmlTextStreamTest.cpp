// The text stream: line breaks and indentation, line counting, undo, byte
// order marks, code pages and the switch of code page while reading.
#include "XmlTestUtil.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

// The code page is only the starting choice; a byte order mark in the bytes can override it.
IntfPtr<TXMLTextStream> Reader(std::string bytes, uint16_t codePage = XML_CP_UTF8)
{
    return IntfPtr<TXMLTextStream>(new TXMLTextStream(std::move(bytes), codePage));
}

// Reads from the stream's current position to its end. It collects UTF-16 units, so a character
// such as U+1F600 adds two.
std::u16string ReadAll(TXMLTextStream* stream)
{
    std::u16string text;
    char16_t c;
    while (stream->ReadChar(c))
        text.push_back(c);
    return text;
}

// Bytes written in UTF-8 without the byte-order mark.
std::string LineBreak(uint8_t format, int incs, int decs, bool forced)
{
    IntfPtr<TXMLTextStream> stream(new TXMLTextStream(XML_CP_UTF8));
    stream->SetOutputFormat(format);
    for (int i = 0; i < incs; ++i)
        stream->IncIndent();
    for (int i = 0; i < decs; ++i)
        stream->DecIndent();
    stream->WriteLineBreak(forced);
    stream->Flush();
    // Cuts off the three bytes of the UTF-8 mark. The mark must be there even if no line break was
    // written, since substr throws when the string is shorter than three bytes.
    return stream->WrittenBytes().substr(3);
}

TEST(XmlTextStream, LineBreaksFollowFormatAndLevel)
{
    // The level starts at -1, so three increments give level 2 and four spaces, two per level.
    // Level 0 writes a break only when forced, but the mark left by stepping back from level 1
    // writes one unforced. Format 0 writes none even when forced.
    const struct {
        uint8_t format;
        int incs, decs;
        bool forced;
        const char* written;
    } cases[] = {
        {2, 3, 0, false, "\r\n    "}, // level 2
        {2, 2, 1, false, "\r\n"},     // back at the top-level mark
        {2, 1, 0, false, ""},         // level 0
        {2, 1, 0, true, "\r\n"},
        {1, 3, 0, false, "\r\n"},
        {0, 3, 0, true, ""},
        {2, 0, 0, true, "\r\n"},      // level -1 at creation
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineBreak(c.format, c.incs, c.decs, c.forced), c.written)
            << int(c.format) << " " << c.incs << " " << c.decs << " " << c.forced;
}

TEST(XmlTextStream, IndentLevelMarksTheTopLevel)
{
    IntfPtr<TXMLTextStream> stream(new TXMLTextStream(XML_CP_UTF8));
    EXPECT_EQ(stream->GetIndentLevel(), -1);
    stream->IncIndent();
    stream->IncIndent();
    stream->DecIndent();
    // Stepping down from 1 gives the mark instead of 0, and the next increment goes from the mark
    // to 1 as it would from 0.
    EXPECT_EQ(stream->GetIndentLevel(), XML_INDENT_TOP_LEVEL);
    stream->IncIndent();
    EXPECT_EQ(stream->GetIndentLevel(), 1);
}

TEST(XmlTextStream, CountsLinesAndPositions)
{
    auto stream = Reader("a\nb");
    char16_t c;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(stream->ReadChar(c));
    EXPECT_EQ(c, u'b');
    EXPECT_EQ(stream->GetLineNumber(), 1);
    EXPECT_EQ(stream->GetLinePosition(), 1);
    EXPECT_FALSE(stream->ReadChar(c));
}

TEST(XmlTextStream, UndoGivesTheCharacterBackOnce)
{
    auto stream = Reader("xy");
    char16_t c;
    ASSERT_TRUE(stream->ReadChar(c));
    stream->UndoRead();
    EXPECT_EQ(stream->GetPosition(), 0);
    ASSERT_TRUE(stream->ReadChar(c));
    EXPECT_EQ(c, u'x');
    // The undone character is counted once: reading, undoing and reading again leaves the position
    // at 1, not 2.
    EXPECT_EQ(stream->GetLinePosition(), 1);
    ASSERT_TRUE(stream->ReadChar(c));
    EXPECT_EQ(c, u'y');
    EXPECT_EQ(stream->GetPosition(), 2);
}

TEST(XmlTextStream, UndoBeforeAnyReadRaisesInternalError)
{
    auto stream = Reader("x");
    // Stands outside the try block because UndoRead itself must not throw; the error is due at the
    // next ReadChar.
    stream->UndoRead();
    char16_t c;
    try {
        stream->ReadChar(c);
        FAIL();
    } catch (const EXMLException& e) {
        EXPECT_EQ(e.ParseErrorCode, 23);
        EXPECT_STREQ(e.what(), "Internal error: Only one undo level is supported");
    }
}

TEST(XmlTextStream, ReadCharsTellsWhetherAllWereRead)
{
    std::u16string word;
    EXPECT_TRUE(Reader("OCTYPE x")->ReadChars(word, 6));
    EXPECT_EQ(word, u"OCTYPE");
    EXPECT_FALSE(Reader("OCT")->ReadChars(word, 6));
    // The word has the requested length even after a short read, so callers must go by the return
    // value and not by the size.
    EXPECT_EQ(word.size(), 6u);
}

TEST(XmlTextStream, OutputBufferCollectsAndIsTaken)
{
    auto stream = Reader("");
    for (char16_t c : std::u16string(300, u'q'))
        stream->AppendChar(c);
    EXPECT_EQ(stream->GetOutputLength(), 300);
    EXPECT_EQ(stream->TakeOutput().size(), 300u);
    EXPECT_EQ(stream->GetOutputLength(), 0);
    // Taking the output empties the buffer but leaves the taken text readable as the previous
    // output.
    EXPECT_EQ(stream->GetPreviousOutput().size(), 300u);
}

TEST(XmlTextStream, ByteOrderMarksChooseTheEncoding)
{
    // A mark wins over the given code page: EF BB BF turns 1252 into 65001, while the same C3 A9
    // without a mark stays two characters. The UTF-16 rows pass their length because the zero
    // bytes would otherwise end the string.
    const struct {
        std::string bytes;
        uint16_t given, codePage;
        std::u16string text;
    } cases[] = {
        {std::string("\xFF\xFE" "a\0b\0", 6), 65001, 1200, u"ab"},
        {std::string("\xFE\xFF\0a\0b", 6), 65001, 1201, u"ab"},
        {"\xEF\xBB\xBF\xC3\xA9", 1252, 65001, u"\u00E9"},
        {"\xC3\xA9", 1252, 1252, u"\u00C3\u00A9"},
        {"\xFF", 65001, 65001, u"\uFFFD"}, // one byte: no mark
    };
    for (const auto& c : cases) {
        auto stream = Reader(c.bytes, c.given);
        EXPECT_EQ(stream->GetCodePage(), c.codePage);
        EXPECT_EQ(ReadAll(stream.get()), c.text);
    }
}

TEST(XmlTextStream, DecodesCodePagesThroughTheirTables)
{
    // The three Japanese rows hold the same character: 50220 has 24 22 between escape sequences,
    // 51932 has the same bytes with the high bit set, A4 A2. The escapes yield no characters of
    // their own. In the last row each bad byte gives its own U+FFFD.
    const struct {
        uint16_t codePage;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {1252, "\x80 \xE9", u"\u20AC \u00E9"},
        {1251, "\xC0\xFF", u"\u0410\u044F"},
        {28595, "\xB0", u"\u0410"},
        {28597, "\xE1", u"\u03B1"},
        {932, "a\x82\xA0z", u"a\u3042z"},
        {51932, "\xA4\xA2", u"\u3042"},
        {50220, "x\x1B$B$\"\x1B(By", u"x\u3042y"},
        {65001, "\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {65001, "a\xC0\xAF" "b", u"a\uFFFD\uFFFDb"}, // an overlong form is no character
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(Reader(c.bytes, c.codePage).get()), c.text) << c.codePage;
}

TEST(XmlTextStream, WritesEachCodePageAndReadsItBack)
{
    const struct {
        uint16_t codePage;
        std::u16string text;
    } cases[] = {
        {65001, u"<a b=\"\u00E9\">\u3042\U0001F600</a>"},
        {1200, u"<a b=\"\u00E9\">\u3042\U0001F600</a>"},
        {1252, u"<a b=\"\u00E9\">\u20AC</a>"},
        {932, u"<a b=\"\u30A2\">\u3042</a>"},
        {51932, u"<a b=\"\u30A2\">\u3042</a>"},
        {50220, u"<a b=\"\u30A2\">\u3042</a>"},
    };
    for (const auto& c : cases) {
        IntfPtr<TXMLTextStream> out(new TXMLTextStream(c.codePage));
        out->WriteString(c.text);
        out->Flush();
        // The expected text has no U+FEFF, so a mark written at the start must be used up by the
        // reader and not returned as a character.
        EXPECT_EQ(ReadAll(Reader(out->WrittenBytes(), c.codePage).get()), c.text) << c.codePage;
    }
}

TEST(XmlTextStream, CharacterTheCodePageLacksIsAnError)
{
    IntfPtr<TXMLTextStream> out(new TXMLTextStream(1252));
    try {
        // The a can be written, U+3042 has no place in windows-1252. The error must come from
        // WriteString itself, as nothing is flushed here.
        out->WriteString(u"a\u3042");
        FAIL();
    } catch (const EXMLException& e) {
        EXPECT_EQ(e.ParseErrorCode, 130);
        EXPECT_STREQ(e.what(), "Unable to save character to windows-1252 encoding.");
    }
}

TEST(XmlTextStream, SwitchesCodePageOnlyBetweenEightBitEncodings)
{
    auto plain = Reader("\xC3\xA9\xC3\xA9");
    char16_t c;
    plain->ReadChar(c);
    EXPECT_EQ(c, u'\u00E9');
    // One character has used up the first C3 A9. The other two bytes must still be undecoded now,
    // or they could not come out as two windows-1252 characters.
    plain->SetCodePage(1252);
    EXPECT_EQ(ReadAll(plain.get()), u"\u00C3\u00A9");

    auto marked = Reader("\xEF\xBB\xBF\xC3\xA9");
    // The mark has settled the encoding, so this call has no effect; neither has the one on the
    // UTF-16 stream below, whose bytes would read wrongly with one byte per character.
    marked->SetCodePage(1252);
    EXPECT_EQ(marked->GetCodePage(), 65001);
    EXPECT_EQ(ReadAll(marked.get()), u"\u00E9");

    auto wide = Reader(std::string("a\0b\0", 4), 1200);
    wide->SetCodePage(65001);
    EXPECT_EQ(wide->GetCodePage(), 1200);
    EXPECT_EQ(ReadAll(wide.get()), u"ab");
}

TEST(XmlTextStream, LastLineIsTheLineReadSoFar)
{
    auto stream = Reader("first\nsecond");
    char16_t c;
    // Nine reads take the six characters of "first\n" and then "sec". GetLastLine must not move
    // the stream, as the next read still gives the o.
    for (int i = 0; i < 9; ++i)
        stream->ReadChar(c);
    EXPECT_EQ(stream->GetLastLine(), u"sec");
    EXPECT_TRUE(stream->ReadChar(c));
    EXPECT_EQ(c, u'o');
}

} // namespace

// Character classes, the encoding and reference tables, character references,
// escaping and line ends.
#include "XmlTestUtil.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

// A table entry is a set of bits, and the test compares it whole. Each of these values therefore
// carries the character and name character bits along with its own class.
constexpr uint8_t kLetter = XML_CC_BASECHAR | XML_CC_LETTER | XML_CC_CHAR | XML_CC_NAMECHAR;
constexpr uint8_t kIdeo = XML_CC_IDEOGRAPHIC | XML_CC_LETTER | XML_CC_CHAR | XML_CC_NAMECHAR;
constexpr uint8_t kDigit = XML_CC_DIGIT | XML_CC_CHAR | XML_CC_NAMECHAR;
constexpr uint8_t kCombining = XML_CC_COMBINING | XML_CC_CHAR | XML_CC_NAMECHAR;
constexpr uint8_t kExtender = XML_CC_EXTENDER | XML_CC_CHAR | XML_CC_NAMECHAR;
// For "-", ".", ":" and "_", which may stand in a name but belong to no narrower class. The table
// alone cannot tell which of them may start one.
constexpr uint8_t kNamePunct = XML_CC_CHAR | XML_CC_NAMECHAR;

TEST(XmlCharClasses, FollowTheCharacterProductions)
{
    // The table is filled at run time. This test makes no text stream, whose constructor would do
    // it, so the call has to come before the first lookup.
    XMLInitCharClasses();
    // Several cases sit on both sides of a range's end: 0x9FA5 is an ideograph and 0x9FA6 just a
    // character, 0xD7A3 is a letter and 0xD7A4 is not. The surrogates 0xD800 and 0xDFFF have no
    // class at all. 0x0132 is a letter in Unicode but not in the XML 1.0 productions.
    const struct {
        char16_t unit;
        uint8_t classes;
    } cases[] = {
        {0x00, 0},          {0x08, 0},          {0x09, XML_CC_CHAR}, {0x0A, XML_CC_CHAR}, {0x0B, 0},
        {0x0D, XML_CC_CHAR}, {0x20, XML_CC_CHAR}, {u'-', kNamePunct}, {u'.', kNamePunct}, {u':', kNamePunct},
        {u'_', kNamePunct}, {u'$', XML_CC_CHAR}, {u'0', kDigit},     {u'A', kLetter},     {u'z', kLetter},
        {0xB7, kExtender},  {0xD7, XML_CC_CHAR}, {0xF8, kLetter},    {0x0132, XML_CC_CHAR}, {0x0300, kCombining},
        {0x0E2F, XML_CC_CHAR}, {0x0E30, kLetter}, {0x0E46, kExtender}, {0x0F20, kDigit}, {0x2126, kLetter},
        {0x3007, kIdeo},    {0x3021, kIdeo},    {0x3029, kIdeo},     {0x302A, kCombining}, {0x4E00, kIdeo},
        {0x9FA5, kIdeo},    {0x9FA6, XML_CC_CHAR}, {0xAC00, kLetter}, {0xD7A3, kLetter}, {0xD7A4, XML_CC_CHAR},
        {0xD7FF, XML_CC_CHAR}, {0xD800, 0},     {0xDFFF, 0},         {0xE000, XML_CC_CHAR}, {0xFFFD, XML_CC_CHAR},
        {0xFFFE, 0},        {0xFFFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XMLCharClasses[c.unit], c.classes) << std::hex << unsigned(c.unit);
}

TEST(XmlCharClasses, NameStartDiffersFromLaterNameCharacters)
{
    // The second argument tells whether the character is the first of the name: "-" and "1" pass
    // only with false, while ":" and "_" pass at the start too.
    EXPECT_TRUE(XMLIsNameStart(u':', true));
    EXPECT_TRUE(XMLIsNameStart(u'_', true));
    EXPECT_FALSE(XMLIsNameStart(u'-', true));
    EXPECT_TRUE(XMLIsNameStart(u'-', false));
    EXPECT_FALSE(XMLIsNameStart(u'1', true));
    EXPECT_TRUE(XMLIsNameStart(u'1', false));
    EXPECT_TRUE(XMLIsWhiteSpace(u'\t'));
    // The no-break space is not XML white space, which is space, tab, CR and LF.
    EXPECT_FALSE(XMLIsWhiteSpace(0xA0));
}

TEST(XmlTables, EncodingNamesIgnoreAsciiCaseOnly)
{
    // Apart from case a name must match in full: "utf8" without its hyphen is not found.
    const struct {
        const char* name;
        bool found;
        uint16_t codePage;
    } cases[] = {
        {"UTF-8", true, 65001},     {"utf-16", true, 1200},      {"Windows-1252", true, 1252},
        {"ISO-8859-9", true, 28599}, {"Shift-JIS", true, 932},   {"EUC-JP", true, 51932},
        {"iso-2022-jp", true, 50220}, {"utf8", false, 7},        {"latin1", false, 7},
    };
    for (const auto& c : cases) {
        // No entry looked up here has code page 7, so the failing cases also show that a lookup
        // without a match leaves the caller's value alone.
        uint16_t cp = 7;
        EXPECT_EQ(XMLLookupCodePage(c.name, cp), c.found) << c.name;
        EXPECT_EQ(cp, c.codePage) << c.name;
    }
}

TEST(XmlTables, NamedReferencesAreCaseSensitive)
{
    // Pins the size of the table, so an entry added or dropped is noticed even when no case below
    // names it.
    EXPECT_EQ(sizeof(XMLCharRefs) / sizeof(XMLCharRefs[0]), 101u);
    const struct {
        const char* name;
        bool found;
        char16_t ch;
    } cases[] = {{"eacute", true, 233}, {"Eacute", true, 201}, {"EACUTE", false, 0}, {"nbsp", true, 160},
                 {"yuml", true, 255},   {"apos", true, 39},    {"AMP", false, 0},    {"euro", false, 0}};
    for (const auto& c : cases) {
        char16_t ch = 0;
        EXPECT_EQ(XMLLookupCharRef(c.name, ch), c.found) << c.name;
        // For a name that is not found the test makes no demand on ch.
        if (c.found) {
            EXPECT_EQ(ch, c.ch) << c.name;
        }
    }
}

// The reference decoder reads after the "&"; -1 marks an expected error.
TEST(XmlCharRefs, DecodeOrRaiseTheirCode)
{
    // Input that ends before the semicolon gives a space and no error, as for "am" and the empty
    // text. Code 36 stands for a number that is no permitted character, such as 0, 57343 (the
    // surrogate 0xDFFF) or 1114112 (0x110000). A wrong digit gives 34 in decimal and 35 in
    // hexadecimal. The "x" must be lower case, so "#X41;" fails with 19.
    const struct {
        const char* input;
        char32_t result;
        int code;
    } cases[] = {
        {"#65;", U'A', -1},          {"#x41;", U'A', -1},         {"#x110000;", 0, 36},
        {"#1114112;", 0, 36},        {"#x1F600;", 0x1F600, -1},   {"#128512;", 0x1F600, -1},
        {"#x10FFFF;", 0x10FFFF, -1}, {"#0;", 0, 36},              {"#x0;", 0, 36},
        {"#x;", 0, 36},              {"#xD800;", 0, 36},          {"#57343;", 0, 36},
        {"#x1;", 0, 36},             {"#65535;", 0xFFFF, -1},     {"eacute;", 233, -1},
        {"Eacute;", 201, -1},        {"EACUTE;", 0, 91},          {"nbsp;", 160, -1},
        {" x;", 0, 24},              {"1ab;", 0, 9},              {"#y;", 0, 19},
        {"#6a;", 0, 34},             {"#x4g;", 0, 35},            {"#X41;", 0, 19},
        {"# 1;", 0, 24},             {"#1 ;", 0, 24},             {"#x 1;", 0, 24},
        {"a b;", 0, 18},             {"am", U' ', -1},            {"#x41", U' ', -1},
        {"", U' ', -1},
    };
    for (const auto& c : cases) {
        // The decoder consumes its input, so each case gets a stream of its own.
        IntfPtr<TXMLTextStream> stream(new TXMLTextStream(std::string(c.input), XML_CP_UTF8));
        if (c.code < 0) {
            EXPECT_EQ(XMLDecodeCharRef(stream.get()), c.result) << c.input;
            continue;
        }
        try {
            XMLDecodeCharRef(stream.get());
            // Reached when nothing was thrown, where a missing error would otherwise pass unseen.
            // Unlike FAIL, it lets the remaining cases run.
            ADD_FAILURE() << c.input << " decoded without error";
        } catch (const EXMLException& e) {
            EXPECT_EQ(e.ParseErrorCode, c.code) << c.input;
            EXPECT_EQ(e.DomErrorCode, XML_DOM_INVALID_CHARACTER) << c.input;
        }
    }
}

TEST(XmlCharRefs, UndefinedEntityMessageNamesTheEntity)
{
    IntfPtr<TXMLTextStream> stream(new TXMLTextStream(std::string("EACUTE;"), XML_CP_UTF8));
    try {
        XMLDecodeCharRef(stream.get());
        FAIL();
    } catch (const EXMLException& e) {
        // The name is given as written in the input, in its own case and without the semicolon.
        EXPECT_STREQ(e.what(), "Reference to undefined entity EACUTE.");
    }
}

TEST(XmlText, EscapingTurnsEveryLineEndIntoOneReference)
{
    // A CR LF pair counts as one line end and gives one reference, while two LFs give two. The
    // apostrophe is replaced just when the flag asks for it; double quotes are replaced with
    // either setting.
    const struct {
        const char* text;
        bool apostrophe;
        const char* escaped;
    } cases[] = {
        {"a\r\nb", false, "a&#10;b"},   {"a\nb", false, "a&#10;b"},      {"a\n\nb", false, "a&#10;&#10;b"},
        {"\rx\r", false, "&#10;x&#10;"}, {"it's", false, "it's"},        {"it's", true, "it&apos;s"},
        {"<a & \"b\">", true, "&lt;a &amp; &quot;b&quot;&gt;"},        {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(N(XMLEscapeText(U(c.text), c.apostrophe)), c.escaped) << c.text;
}

TEST(XmlText, LineEndsNormaliseExpandAndTrim)
{
    // A lone CR becomes a LF just as a CR LF pair does, also at the end of the text.
    EXPECT_EQ(N(XMLNormalizeLineEnds(u"a\rb\r\nc\nd\r")), "a\nb\nc\nd\n");
    EXPECT_EQ(N(XMLExpandLineEnds(u"a\nb\n")), "a\r\nb\r\n");
    // Expansion puts a CR before a LF without looking at what precedes it, so an existing pair
    // comes out as CR CR LF. Text should hold bare LFs before it is expanded.
    EXPECT_EQ(N(XMLExpandLineEnds(u"a\r\nb")), "a\r\r\nb");
    EXPECT_EQ(N(XMLExpandLineEnds(u"plain")), "plain");
    // White space is taken from both ends; the two spaces inside stay.
    EXPECT_EQ(N(XMLTrimText(u" \t x  y\r\n")), "x  y");
    EXPECT_EQ(N(XMLTrimText(u" \r\n\t ")), "");
}

TEST(XmlText, NamesCompareWithCaseIgnored)
{
    EXPECT_TRUE(XMLSameName(u"Forms", u"fORMS"));
    // Case is ignored beyond ASCII too, here for accented Latin and Greek letters.
    EXPECT_TRUE(XMLSameName(U("ÄÖÜ-Élan"), U("äöü-élan")));
    EXPECT_TRUE(XMLSameName(U("ΣΟΦΊΑ"), U("σοφία")));
    EXPECT_FALSE(XMLSameName(u"Form", u"Forms"));
    // Hyphen and underscore stay different, as ignoring case does not touch punctuation.
    EXPECT_FALSE(XMLSameName(u"a-b", u"a_b"));
}

} // namespace

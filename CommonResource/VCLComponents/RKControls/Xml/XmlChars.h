// Characters of the XML document model: the character class table, the
// encoding and named-reference tables, character references, escaping and
// line ends, name comparison and UTF conversions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class IXMLTextStream;

// Class bits of XMLCharClasses.
constexpr uint8_t XML_CC_BASECHAR = 0x01;
constexpr uint8_t XML_CC_COMBINING = 0x02;
constexpr uint8_t XML_CC_DIGIT = 0x04;
constexpr uint8_t XML_CC_IDEOGRAPHIC = 0x08;
constexpr uint8_t XML_CC_LETTER = 0x10;
constexpr uint8_t XML_CC_EXTENDER = 0x20;
constexpr uint8_t XML_CC_CHAR = 0x40;
constexpr uint8_t XML_CC_NAMECHAR = 0x80;

// One byte of class bits per UTF-16 unit, expanded from the run table when
// the program starts.
extern uint8_t XMLCharClasses[65536];

// One run of the compiled class table.
struct TXMLCharRun {
    uint8_t Classes;
    uint8_t Reserved;
    int16_t Count;
};
static_assert(sizeof(TXMLCharRun) == 4);

// Expands the run table into XMLCharClasses (done once; later calls return at once).
void XMLInitCharClasses();

inline bool XMLIsLetter(char16_t c) { return XMLCharClasses[c] & XML_CC_LETTER; }
inline bool XMLIsChar(char16_t c) { return XMLCharClasses[c] & XML_CC_CHAR; }
inline bool XMLIsNameChar(char16_t c) { return XMLCharClasses[c] & XML_CC_NAMECHAR; }
inline bool XMLIsWhiteSpace(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }
inline bool XMLIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// First character of a name: Letter, "_" or ":"; later characters: NameChar.
inline bool XMLIsNameStart(char16_t c, bool first)
{
    return first ? (XMLIsLetter(c) || c == u'_' || c == u':') : XMLIsNameChar(c);
}

struct TCodePage {
    uint16_t CodePage;
    const char* Name;
};
constexpr int XML_CODE_PAGE_COUNT = 23;
extern const TCodePage XMLCodePages[XML_CODE_PAGE_COUNT];

struct TCharRef {
    char16_t Char;
    const char* Name;
};
constexpr int XML_CHAR_REF_COUNT = 101;
extern const TCharRef XMLCharRefs[XML_CHAR_REF_COUNT];

// The code page of an encoding name (ASCII case ignored); false and codePage
// untouched when the table lacks it.
bool XMLLookupCodePage(std::string_view name, uint16_t& codePage);
// The table name of a code page; empty when the table lacks it.
std::string XMLCodePageName(uint16_t codePage);
// The character of a named reference (case-sensitive); false when unknown.
bool XMLLookupCharRef(std::string_view name, char16_t& ch);

// Reads a reference whose "&" was already consumed, up to and including its
// ";", and answers its character (above U+FFFF for a supplementary one).
// Syntax errors raise EXMLException; an input that ends inside the reference
// answers a space.
char32_t XMLDecodeCharRef(IXMLTextStream* stream);

// Appends a character as one UTF-16 unit or a surrogate pair.
void XMLAppendCodePoint(std::u16string& text, char32_t ch);

std::u16string XMLEscapeText(std::u16string_view text, bool escapeApostrophe);
std::u16string XMLNormalizeLineEnds(std::u16string_view text);
std::u16string XMLExpandLineEnds(std::u16string_view text);
std::u16string XMLTrimText(std::u16string_view text);

// Name comparison of the model: case ignored.
bool XMLSameName(std::u16string_view a, std::u16string_view b);
std::u16string XMLLowerCase(std::u16string_view text);

std::string XMLToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string XMLFromUtf8(std::string_view text);
// ASCII lower case of 8-bit text.
std::string XMLAsciiLower(std::string_view text);

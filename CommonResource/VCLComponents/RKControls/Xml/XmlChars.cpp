/*
 * Supplies the character-level rules on which XML parsing and writing rest. A run-length table is
 * expanded once at start-up into one byte of class bits per UTF-16 unit, and the name and
 * reference checks read that array. References are decoded by pulling units from a text stream:
 * the first unit selects the numeric or the named path, and bad syntax leaves by exception. The
 * remaining functions are stateless conversions that return new strings.
 */
#include "XmlChars.h"

#include "XmlException.h"
#include "XmlIntf.h"

#include <QString>
#include <QStringView>

#include <mutex>

// Zero until the run table is expanded, so class queries made before that answer false for every
// character.
uint8_t XMLCharClasses[65536];

namespace {

// Runs carry no start position: each begins where the previous one ended, from unit 0 on. A
// changed count therefore shifts the classes of all later characters.
const TXMLCharRun kCharRuns[] = {
#include "XmlCharRuns.inc"
};
static_assert(sizeof(kCharRuns) / sizeof(kCharRuns[0]) == XML_CHAR_RUN_COUNT);

// Constant-initialised, so it is usable even when a static constructor in another source file
// calls XMLInitCharClasses first.
std::once_flag gCharClassesBuilt;

// Expands the table during static initialisation. The order between source files is not fixed, so
// a static constructor elsewhere that needs the classes must call XMLInitCharClasses itself.
struct CharClassInit {
    CharClassInit() { XMLInitCharClasses(); }
} gCharClassInit;

} // namespace

void XMLInitCharClasses()
{
    std::call_once(gCharClassesBuilt, [] {
        unsigned unit = 0;
        for (const TXMLCharRun& run : kCharRuns) {
            // Counts of 9 and 2 would fill units 0 to 8 and then 9 to 10. The bound on unit keeps
            // an overlong table from writing past the array.
            for (int i = 0; i < run.Count && unit < 65536; ++i)
                XMLCharClasses[unit++] = run.Classes;
        }
    });
}

// Names must be in lower case here, because the lookup lowers just the name it is asked for.
const TCodePage XMLCodePages[XML_CODE_PAGE_COUNT] = {
    {932, "shift-jis"},     {1200, "utf-16"},       {1250, "windows-1250"}, {1251, "windows-1251"},
    {1252, "windows-1252"}, {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"},
    {1256, "windows-1256"}, {1257, "windows-1257"}, {1258, "windows-1258"}, {28591, "iso-8859-1"},
    {28592, "iso-8859-2"},  {28593, "iso-8859-3"},  {28594, "iso-8859-4"},  {28595, "iso-8859-5"},
    {28596, "iso-8859-6"},  {28597, "iso-8859-7"},  {28598, "iso-8859-8"},  {28599, "iso-8859-9"},
    {50220, "iso-2022-jp"}, {51932, "euc-jp"},      {65001, "utf-8"},
};

// The five predefined XML entities, then 160 to 255 without a gap: 5 + 96 = 101 rows. Case
// matters: Agrave is 192, agrave is 224.
const TCharRef XMLCharRefs[XML_CHAR_REF_COUNT] = {
    {34, "quot"},    {38, "amp"},     {39, "apos"},    {60, "lt"},      {62, "gt"},
    {160, "nbsp"},   {161, "iexcl"},  {162, "cent"},   {163, "pound"},  {164, "curren"},
    {165, "yen"},    {166, "brvbar"}, {167, "sect"},   {168, "uml"},    {169, "copy"},
    {170, "ordf"},   {171, "laquo"},  {172, "not"},    {173, "shy"},    {174, "reg"},
    {175, "macr"},   {176, "deg"},    {177, "plusmn"}, {178, "sup2"},   {179, "sup3"},
    {180, "acute"},  {181, "micro"},  {182, "para"},   {183, "middot"}, {184, "cedil"},
    {185, "sup1"},   {186, "ordm"},   {187, "raquo"},  {188, "frac14"}, {189, "frac12"},
    {190, "frac34"}, {191, "iquest"}, {192, "Agrave"}, {193, "Aacute"}, {194, "Acirc"},
    {195, "Atilde"}, {196, "Auml"},   {197, "Aring"},  {198, "AElig"},  {199, "Ccedil"},
    {200, "Egrave"}, {201, "Eacute"}, {202, "Ecirc"},  {203, "Euml"},   {204, "Igrave"},
    {205, "Iacute"}, {206, "Icirc"},  {207, "Iuml"},   {208, "ETH"},    {209, "Ntilde"},
    {210, "Ograve"}, {211, "Oacute"}, {212, "Ocirc"},  {213, "Otilde"}, {214, "Ouml"},
    {215, "times"},  {216, "Oslash"}, {217, "Ugrave"}, {218, "Uacute"}, {219, "Ucirc"},
    {220, "Uuml"},   {221, "Yacute"}, {222, "THORN"},  {223, "szlig"},  {224, "agrave"},
    {225, "aacute"}, {226, "acirc"},  {227, "atilde"}, {228, "auml"},   {229, "aring"},
    {230, "aelig"},  {231, "ccedil"}, {232, "egrave"}, {233, "eacute"}, {234, "ecirc"},
    {235, "euml"},   {236, "igrave"}, {237, "iacute"}, {238, "icirc"},  {239, "iuml"},
    {240, "eth"},    {241, "ntilde"}, {242, "ograve"}, {243, "oacute"}, {244, "ocirc"},
    {245, "otilde"}, {246, "ouml"},   {247, "divide"}, {248, "oslash"}, {249, "ugrave"},
    {250, "uacute"}, {251, "ucirc"},  {252, "uuml"},   {253, "yacute"}, {254, "thorn"},
    {255, "yuml"},
};

// Changes A to Z alone and ignores the locale; bytes of multi-byte characters pass through
// unchanged.
std::string XMLAsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool XMLLookupCodePage(std::string_view name, uint16_t& codePage)
{
    std::string lower = XMLAsciiLower(name);
    for (const TCodePage& row : XMLCodePages) {
        if (lower == row.Name) {
            codePage = row.CodePage;
            return true;
        }
    }
    return false;
}

std::string XMLCodePageName(uint16_t codePage)
{
    for (const TCodePage& row : XMLCodePages)
        if (row.CodePage == codePage)
            return row.Name;
    return {};
}

bool XMLLookupCharRef(std::string_view name, char16_t& ch)
{
    for (const TCharRef& row : XMLCharRefs) {
        if (name == row.Name) {
            ch = row.Char;
            return true;
        }
    }
    return false;
}

// U+1F600 leaves 0xF600 after the subtraction and is stored as D83D DE00. The caller must keep ch
// at or below U+10FFFF.
void XMLAppendCodePoint(std::u16string& text, char32_t ch)
{
    if (ch > 0xFFFF) {
        ch -= 0x10000;
        text.push_back(char16_t(0xD800 + (ch >> 10)));
        text.push_back(char16_t(0xDC00 + (ch & 0x3FF)));
    } else {
        text.push_back(char16_t(ch));
    }
}

namespace {

// Never returns, so the code after a call may rely on the failed condition being excluded.
[[noreturn]] void RefError(int32_t code, std::initializer_list<std::u16string_view> args = {})
{
    throw EXMLException(code, XML_DOM_INVALID_CHARACTER, args);
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

bool IsSurrogate(char32_t v) { return v >= 0xD800 && v <= 0xDFFF; }

// After "&#": a decimal or hexadecimal value up to ";". Values 0, lone
// surrogates and values above U+10FFFF are refused.
char32_t DecodeNumericRef(IXMLTextStream* stream)
{
    constexpr char32_t kSpace = 32;
    char16_t c;
    if (!stream->ReadChar(c))
        return kSpace;
    if (XMLIsWhiteSpace(c))
        RefError(24);
    // Only a small x marks hexadecimal; "&#X41;" fails the digit check and raises 19.
    const bool hex = c == u'x';
    if (!hex && !XMLIsDigit(c))
        RefError(19);
    // A decimal reference has already read its first digit, a hexadecimal one just its marker. So
    // "&#;" raises 19 above, while "&#x;" ends with value 0 and raises 36 below.
    char32_t value = hex ? 0 : char32_t(c - u'0');
    for (;;) {
        if (!stream->ReadChar(c))
            return kSpace;
        if (XMLIsWhiteSpace(c))
            RefError(24);
        if (c == u';')
            break;
        int digit = hex ? HexDigit(c) : (XMLIsDigit(c) ? c - u'0' : -1);
        if (digit < 0)
            RefError(hex ? 35 : 34);
        // "&#x41;" goes 0, 4, 65.
        value = value * (hex ? 16 : 10) + char32_t(digit);
        // Tested after every digit, so the value can't overflow 32 bits however many digits
        // follow.
        if (value > 0x10FFFF)
            RefError(36);
    }
    if (value == 0 || IsSurrogate(value))
        RefError(36);
    // The class table covers 16-bit units, hence the bound before the cast.
    if (hex && value <= 0xFFFF && !XMLIsChar(char16_t(value)))
        RefError(36);
    return value;
}

} // namespace

// Dispatches on the unit after "&": "#" leads to the numeric decoder, a name start to the table.
// For "&lt;" the loop collects "lt" and the lookup gives 60.
char32_t XMLDecodeCharRef(IXMLTextStream* stream)
{
    constexpr char32_t kSpace = 32;
    char16_t c;
    if (!stream->ReadChar(c))
        return kSpace;
    if (XMLIsWhiteSpace(c))
        RefError(24);
    if (c == u'#')
        return DecodeNumericRef(stream);
    if (!XMLIsNameStart(c, true))
        RefError(9);
    std::u16string name(1, c);
    for (;;) {
        if (!stream->ReadChar(c))
            return kSpace;
        if (c == u';')
            break;
        if (!XMLIsNameChar(c))
            RefError(18);
        name.push_back(c);
    }
    // Table names are ASCII, so a name with other characters simply finds no row and raises 91
    // with the name as argument.
    char16_t ch;
    if (!XMLLookupCharRef(XMLToUtf8(name), ch))
        RefError(91, {name});
    return ch;
}

// Escapes text that is not escaped yet; a second pass would turn "&lt;" into "&amp;lt;".
std::u16string XMLEscapeText(std::u16string_view text, bool escapeApostrophe)
{
    std::u16string out;
    out.reserve(text.size() + text.size() / 10);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            if (escapeApostrophe)
                out += u"&apos;";
            else
                out.push_back(c);
            break;
        case u'\r':
            // CR LF counts as one line break: skipping the LF makes "a\r\nb" into "a&#10;b" with a
            // single reference.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"&#10;";
            break;
        case u'\n':
            out += u"&#10;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Turns CR LF and a lone CR into LF: "a\r\nb\rc" becomes "a\nb\nc".
std::u16string XMLNormalizeLineEnds(std::u16string_view text)
{
    if (text.find(u'\r') == std::u16string_view::npos)
        return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out.push_back(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Expects normalised text: a CR LF already present would become CR CR LF.
std::u16string XMLExpandLineEnds(std::u16string_view text)
{
    if (text.find(u'\n') == std::u16string_view::npos)
        return std::u16string(text);
    std::u16string out;
    out.reserve(text.size() + 16);
    for (char16_t c : text) {
        if (c == u'\n')
            out.push_back(u'\r');
        out.push_back(c);
    }
    return out;
}

std::u16string XMLTrimText(std::u16string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && XMLIsWhiteSpace(text[b]))
        ++b;
    // Stops at b, so text of white space alone gives an empty string.
    while (e > b && XMLIsWhiteSpace(text[e - 1]))
        --e;
    return std::u16string(text.substr(b, e - b));
}

// Compares ASCII names in place and hands over to Qt's case-insensitive comparison at the first
// differing pair that contains a non-ASCII unit. Names of different length are never equal.
bool XMLSameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    bool ascii = true;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // Equal units are accepted whatever their range, so identical non-ASCII names never reach
        // Qt.
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80) {
            ascii = false;
            break;
        }
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    if (ascii)
        return true;
    return QStringView(a.data(), qsizetype(a.size()))
               .compare(QStringView(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

std::u16string XMLLowerCase(std::u16string_view text)
{
    QString lower = QStringView(text.data(), qsizetype(text.size())).toString().toLower();
    // QString holds UTF-16, so the cast changes just the type of the units.
    return std::u16string(reinterpret_cast<const char16_t*>(lower.utf16()), size_t(lower.size()));
}

std::string XMLToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A complete pair is joined and its second half skipped: D83D DE00 gives U+1F600. A half
        // without its partner becomes U+FFFD, since UTF-8 can't express surrogates.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // The size of the code point sets the number of bytes: U+00E9 takes two, C3 A9.
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

/*
 * Turns bytes into UTF-16 units and back for the XML text streams. A reading stream settles its
 * code page from a byte order mark or the caller's value and then decodes unit by unit; a writing
 * stream appends encoded bytes to its buffer. UTF-8 and UTF-16 are handled by hand, other code
 * pages through iconv, either as a 256-entry table or with a converter that stays open. A writer
 * that uses a converter must be finished after its last write.
 */
#include "XmlCodec.h"

#include "XmlChars.h"
#include "XmlException.h"

#include <cerrno>
#include <iconv.h>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsUtf16(uint16_t cp) { return cp == XML_CP_UTF16LE || cp == XML_CP_UTF16BE; }

// Code pages in which one byte can't be decoded alone. One missing from this list is read through
// the byte table, so a new multi-byte code page has to be added here.
bool IsMultiByte(uint16_t cp)
{
    switch (cp) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 20932:
    case 50220:
    case 50221:
    case 50222:
    case 51932:
    case 51949:
    case 54936:
    case 1258: // Vietnamese: iconv may hold a letter back for a combining mark
        return true;
    default:
        return false;
    }
}

// One UTF-8 sequence at p (n bytes available): the code point and the bytes
// it takes; an invalid or cut sequence is U+FFFD for its first byte.
size_t DecodeUtf8(const unsigned char* p, size_t n, char32_t& cp)
{
    unsigned char b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    size_t len;
    char32_t min;
    // The lead byte gives the length, the first payload bits and the smallest value that needs
    // this length.
    if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        cp = kReplacement;
        return 1;
    }
    // Consuming one byte lets decoding resume at the next: a cut E2 82 gives two U+FFFD, one per
    // byte.
    if (n < len) {
        cp = kReplacement;
        return 1;
    }
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            cp = kReplacement;
            return 1;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode and encoded surrogates. C0 80 decodes to 0,
    // below the minimum 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = kReplacement;
        return 1;
    }
    return len;
}

void AppendUtf8(std::string& out, std::u16string_view text)
{
    char buf[4096];
    char* p = buf;
    for (size_t i = 0; i < text.size(); ++i) {
        // Flushes unless four bytes are free, the longest sequence one round can write.
        if (p > buf + sizeof(buf) - 4) {
            out.append(buf, size_t(p - buf));
            p = buf;
        }
        char32_t c = text[i];
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement; // a lone surrogate has no UTF-8 form
        }
        // The branches write everything but the last byte, which they share: U+20AC puts E2 82
        // here and AC below.
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = char(0x80 | (c & 0x3F));
    }
    out.append(buf, size_t(p - buf));
}

} // namespace

std::u16string XMLFromUtf8(std::string_view text)
{
    std::u16string out;
    // Enough for any input, as no sequence gives more units than it has bytes.
    out.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        i += DecodeUtf8(p + i, text.size() - i, cp);
        XMLAppendCodePoint(out, cp);
    }
    return out;
}

// Maps a code page number to the name iconv knows: 28605 becomes ISO-8859-15, 1250 falls through
// to CP1250. Several numbers may share one name.
std::string XMLIconvName(uint16_t codePage)
{
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage >= 28600 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    switch (codePage) {
    case 932:
        return "CP932";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 20932:
    case 51932:
        return "EUC-JP";
    case 50220:
    case 50221:
    case 50222:
        return "ISO-2022-JP";
    case 51949:
        return "EUC-KR";
    case 54936:
        return "GB18030";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// Takes over the bytes; startPos is the position that the first of them has for SetPosition. A
// byte order mark overrides the given code page and also blocks later changes through SetCodePage.
TCodePageTextStream::TCodePageTextStream(std::string bytes, int64_t startPos, uint16_t codePage)
    : FBytes(std::move(bytes)), FStart(startPos)
{
    const auto* b = reinterpret_cast<const unsigned char*>(FBytes.data());
    if (FBytes.size() > 1) {
        if (b[0] == 0xFF && b[1] == 0xFE) {
            codePage = XML_CP_UTF16LE, FPos = 2, FFixedByMark = true;
        } else if (b[0] == 0xFE && b[1] == 0xFF) {
            codePage = XML_CP_UTF16BE, FPos = 2, FFixedByMark = true;
        } else if (FBytes.size() > 2 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            codePage = XML_CP_UTF8, FPos = 3, FFixedByMark = true;
        }
    }
    SelectDecoder(codePage);
}

// Opens a stream for writing. UTF-16 output starts with a byte order mark, UTF-8 output does so on
// request; code page 0 means UTF-8.
TCodePageTextStream::TCodePageTextStream(uint16_t codePage, bool utf8Bom) : FWriting(true)
{
    if (codePage == 0)
        codePage = XML_CP_UTF8;
    FCodePage = codePage;
    if (codePage == XML_CP_UTF16LE) {
        FKind = Kind::Utf16LE;
        FBytes = "\xFF\xFE";
    } else if (codePage == XML_CP_UTF16BE) {
        FKind = Kind::Utf16BE;
        FBytes = "\xFE\xFF";
    } else if (codePage == XML_CP_UTF8) {
        FKind = Kind::Utf8;
        if (utf8Bom)
            FBytes = "\xEF\xBB\xBF";
    } else {
        // Used for 8-bit code pages too, because the byte table serves reading alone.
        FKind = Kind::MultiByte;
        OpenConverter(false);
    }
}

TCodePageTextStream::~TCodePageTextStream() { CloseConverter(); }

void TCodePageTextStream::CloseConverter()
{
    if (FConverter)
        iconv_close(static_cast<iconv_t>(FConverter));
    // Cleared so that a repeated close, as from the destructor, does nothing.
    FConverter = nullptr;
}

void TCodePageTextStream::OpenConverter(bool toUnicode)
{
    CloseConverter();
    std::string name = XMLIconvName(FCodePage);
    // Naming the byte order keeps iconv from adding a mark and matches char16_t in memory on a
    // little-endian machine, which the pointer casts rely on.
    iconv_t cd = toUnicode ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
    // iconv_open reports failure as -1, not null. FConverter is still null at the throw, so there
    // is nothing to close.
    if (cd == iconv_t(-1))
        throw EXMLException(68, XML_DOM_INVALID_CHARACTER);
    FConverter = cd;
}

// Starts decoding afresh: a queued unit and the old converter belong to the previous code page and
// are dropped.
void TCodePageTextStream::SelectDecoder(uint16_t codePage)
{
    if (codePage == 0)
        codePage = XML_CP_UTF8;
    FCodePage = codePage;
    FPendingCount = 0;
    CloseConverter();
    if (codePage == XML_CP_UTF8) {
        FKind = Kind::Utf8;
    } else if (codePage == XML_CP_UTF16LE) {
        FKind = Kind::Utf16LE;
    } else if (codePage == XML_CP_UTF16BE) {
        FKind = Kind::Utf16BE;
    } else if (IsMultiByte(codePage)) {
        FKind = Kind::MultiByte;
        OpenConverter(true);
    } else {
        // An 8-bit code page: one table lookup per byte; bytes the code page
        // leaves undefined stand for the character of the same number.
        FKind = Kind::SingleByte;
        OpenConverter(true);
        auto cd = static_cast<iconv_t>(FConverter);
        for (int i = 0; i < 256; ++i) {
            char in = char(i);
            char16_t out[2] = {char16_t(i), 0};
            char* ip = &in;
            size_t il = 1;
            char* op = reinterpret_cast<char*>(out);
            size_t ol = sizeof(out);
            // Returns the converter to its initial state, so a refused byte can't affect the next
            // one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Accepts exactly one unit, which leaves 2 of the 4 output bytes. If iconv refuses
            // byte 0x81, its entry is U+0081.
            if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || ol != sizeof(out) - 2)
                out[0] = char16_t(i);
            FSingleByte[size_t(i)] = out[0];
        }
        // The table is complete, so reading needs no converter any more.
        CloseConverter();
    }
}

void TCodePageTextStream::SetCodePage(uint16_t codePage)
{
    if (FWriting || FFixedByMark || codePage == FCodePage)
        return;
    // Text read so far in one unit size can't continue in the other, so a switch to or from UTF-16
    // is ignored.
    if (IsUtf16(FCodePage) || IsUtf16(codePage))
        return;
    SelectDecoder(codePage);
}

// With a start of 100, position 130 sets FPos to 30; positions outside the buffer are clamped to
// its ends.
void TCodePageTextStream::SetPosition(int64_t position)
{
    int64_t rel = position - FStart;
    if (rel < 0)
        rel = 0;
    FPos = size_t(std::min<int64_t>(rel, int64_t(FBytes.size())));
    // The queued unit and the converter's shift state belong to the old place and would corrupt
    // the first character read at the new one.
    FPendingCount = 0;
    if (FConverter)
        iconv(static_cast<iconv_t>(FConverter), nullptr, nullptr, nullptr, nullptr);
}

// Delivers one UTF-16 unit per call; 0 means the end of the input. Units queued by an earlier call
// come before new bytes.
int TCodePageTextStream::Read(char16_t& unit)
{
    if (FPendingCount > 0) {
        unit = FPending[0];
        FPending[0] = FPending[1];
        --FPendingCount;
        return 2;
    }
    const size_t left = FBytes.size() - FPos;
    if (left == 0)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data()) + FPos;
    switch (FKind) {
    case Kind::Utf8: {
        if (p[0] < 0x80) {
            unit = p[0];
            ++FPos;
            return 1;
        }
        char32_t cp;
        size_t n = DecodeUtf8(p, left, cp);
        FPos += n;
        // The high surrogate goes out now and the low one waits for the next call: F0 9F 98 80
        // gives D83D, then DE00.
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            unit = char16_t(0xD800 + (cp >> 10));
            FPending[0] = char16_t(0xDC00 + (cp & 0x3FF));
            FPendingCount = 1;
        } else {
            unit = char16_t(cp);
        }
        return int(n);
    }
    case Kind::Utf16LE:
    case Kind::Utf16BE:
        // A single byte left over can't form a unit and ends the input.
        if (left < 2)
            return 0;
        unit = FKind == Kind::Utf16LE ? char16_t(p[0] | (p[1] << 8)) : char16_t((p[0] << 8) | p[1]);
        FPos += 2;
        return 2;
    case Kind::SingleByte:
        unit = FSingleByte[p[0]];
        ++FPos;
        return 1;
    case Kind::MultiByte:
        return ReadMultiByte(unit);
    }
    return 0;
}

// Converts the shortest run of bytes that makes a character; shift sequences
// of a stateful code page give no character and are passed over.
int TCodePageTextStream::ReadMultiByte(char16_t& unit)
{
    auto cd = static_cast<iconv_t>(FConverter);
    const size_t startPos = FPos;
    while (FPos < FBytes.size()) {
        const size_t left = FBytes.size() - FPos;
        bool done = false;
        // Offers one byte more each round: in code page 932, 82 alone is incomplete and 82 A0
        // gives U+3042.
        for (size_t n = 1; n <= std::min<size_t>(left, 8) && !done; ++n) {
            char* ip = FBytes.data() + FPos;
            size_t il = n;
            char16_t out[4];
            char* op = reinterpret_cast<char*>(out);
            size_t ol = sizeof(out);
            size_t r = iconv(cd, &ip, &il, &op, &ol);
            if (r == size_t(-1) && errno == EINVAL)
                continue; // incomplete: try one more byte
            if (r == size_t(-1)) {
                // After an invalid sequence the converter is reset and one byte is given up, so
                // the next call tries from the byte after it.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                unit = kReplacement;
                FPos += 1;
                return int(FPos - startPos);
            }
            FPos += n;
            size_t units = (sizeof(out) - ol) / 2;
            // ESC $ B in ISO-2022-JP gives no units but changes the converter's state. The outer
            // loop goes on behind it, and the returned count includes its bytes.
            if (units == 0) {
                done = true; // a shift sequence
                continue;
            }
            unit = out[0];
            // Read has emptied the queue before this call, so up to two more units fit.
            for (size_t i = 1; i < units && i <= 2; ++i)
                FPending[FPendingCount++] = out[i];
            return int(FPos - startPos);
        }
        if (!done) {
            // Cut at the end of the input, or nothing converts: one byte is lost.
            unit = kReplacement;
            FPos += 1;
            return int(FPos - startPos);
        }
    }
    return 0;
}

// Appends to the buffer. A surrogate pair must not be split between two calls: in UTF-8 each half
// would become U+FFFD.
void TCodePageTextStream::Write(std::u16string_view text)
{
    switch (FKind) {
    case Kind::Utf8:
        AppendUtf8(FBytes, text);
        break;
    case Kind::Utf16LE:
        for (char16_t c : text) {
            // Written byte by byte, so the result doesn't depend on the machine's byte order:
            // U+20AC becomes AC 20.
            FBytes.push_back(char(c & 0xFF));
            FBytes.push_back(char(c >> 8));
        }
        break;
    case Kind::Utf16BE:
        for (char16_t c : text) {
            FBytes.push_back(char(c >> 8));
            FBytes.push_back(char(c & 0xFF));
        }
        break;
    default:
        WriteConverted(text);
    }
}

void TCodePageTextStream::WriteConverted(std::u16string_view text)
{
    auto cd = static_cast<iconv_t>(FConverter);
    // iconv's parameter isn't const, though the input is not modified.
    auto* ip = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    size_t il = text.size() * 2;
    while (il > 0) {
        char buf[1024];
        char* op = buf;
        size_t ol = sizeof(buf);
        // Moves ip and il past what was converted, so after E2BIG, a full buffer, the next round
        // continues there.
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        FBytes.append(buf, size_t(op - buf));
        // A character that the code page lacks raises 130 with the code page's name. Bytes
        // converted before it are already in the buffer.
        if (r == size_t(-1) && errno != E2BIG) {
            std::string name = XMLCodePageName(FCodePage);
            if (name.empty())
                name = XMLIconvName(FCodePage);
            throw EXMLException(130, XML_DOM_INVALID_CHARACTER, {XMLFromUtf8(name)});
        }
    }
}

// Call it after the last Write. A null input makes iconv emit what returns a stateful code page to
// its initial state, such as ESC ( B in ISO-2022-JP. Streams without a converter have nothing to
// flush.
void TCodePageTextStream::Finish()
{
    if (!FWriting || !FConverter)
        return;
    char buf[64];
    char* op = buf;
    size_t ol = sizeof(buf);
    iconv(static_cast<iconv_t>(FConverter), nullptr, nullptr, &op, &ol);
    FBytes.append(buf, size_t(op - buf));
}

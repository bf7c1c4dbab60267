/*
 * Finds the encoding of a document's bytes and converts them to UTF-8 with iconv. Detect picks the
 * encoding name and the number of leading bytes to drop, and Convert does the work for both entry
 * points. Text already in UTF-8 takes the same path, so its malformed sequences are caught here
 * and not left to the parser.
 */
#include "DocumentBytes.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <iconv.h>

namespace msxml {

namespace {

struct Detected {
    std::string encoding;
    size_t skip = 0;
};

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    // substr stops at the end of the text, so bytes shorter than the prefix just compare unequal.
    return bytes.substr(0, prefix.size()) == prefix;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The value of encoding="..." in a leading declaration; empty when none.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (!StartsWith(bytes, "<?xml"))
        return {};
    // With no "?>" the find gives npos and the whole text is searched.
    std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    // 8 is the length of "encoding"; blanks may stand on either side of the equals sign.
    at = declaration.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string_view::npos || declaration[at] != '=')
        return {};
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    // The value ends at the same kind of quote that opened it.
    size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos)
        return {};
    return std::string(declaration.substr(at + 1, end - at - 1));
}

Detected Detect(std::string_view bytes)
{
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return {"UTF-8", 3};
    if (StartsWith(bytes, "\xFF\xFE"))
        return {"UTF-16LE", 2};
    if (StartsWith(bytes, "\xFE\xFF"))
        return {"UTF-16BE", 2};
    // The length is given because the literal holds a zero byte, at which a plain string_view
    // would stop.
    if (StartsWith(bytes, std::string_view("<\0", 2)))
        return {"UTF-16LE", 0};
    if (StartsWith(bytes, std::string_view("\0<", 2)))
        return {"UTF-16BE", 0};
    std::string declared = DeclaredEncoding(bytes);
    std::string upper = Upper(declared);
    // An 8-bit text cannot be UTF-16 whatever it says of itself.
    if (declared.empty() || upper == "UTF-16" || upper == "UCS-2" || upper == "UNICODE")
        return {"UTF-8", 0};
    return {declared, 0};
}

bool Convert(std::string_view bytes, const std::string& from, std::string& utf8, LoadError& error)
{
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == iconv_t(-1)) {
        error = {68, "System does not support the specified encoding: " + from};
        return false;
    }
    utf8.clear();
    utf8.reserve(bytes.size() + bytes.size() / 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[16384];
    bool ok = true;
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof(buffer);
        size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, size_t(out - buffer));
        // E2BIG only means that the buffer is full: its bytes are already appended, and the next
        // pass goes on from where in now points.
        if (result != size_t(-1) || errno == E2BIG)
            continue;
        size_t offset = bytes.size() - inLeft;
        // EINVAL marks a sequence cut off by the end of the input, any other error one that is
        // invalid where it stands.
        if (errno == EINVAL)
            error = {25, "End of file reached in invalid state for current encoding."};
        else
            error = {13, "Bytes at offset " + std::to_string(offset) + " are not text in " + from + "."};
        ok = false;
        break;
    }
    iconv_close(cd);
    return ok;
}

} // namespace

bool DecodeDocumentBytes(std::string_view bytes, std::string& utf8, LoadError& error)
{
    Detected detected = Detect(bytes);
    return Convert(bytes.substr(detected.skip), detected.encoding, utf8, error);
}

bool DecodeUtf16Text(std::u16string_view text, std::string& utf8, LoadError& error)
{
    // The text's memory is handed on as UTF-16LE, which holds only on a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    if (StartsWith(bytes, "\xFF\xFE"))
        bytes.remove_prefix(2);
    return Convert(bytes, "UTF-16LE", utf8, error);
}

} // namespace msxml

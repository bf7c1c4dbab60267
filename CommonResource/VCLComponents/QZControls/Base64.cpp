/*
 * Converts bytes to Base64 text and back. Encoding packs three bytes into a 24-bit number and cuts
 * it into four table indexes; decoding maps characters back through Value and collects their six
 * bits until a byte is complete.
 */
#include "Base64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string Base64Encode(std::string_view bytes, bool stripPadding)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes above 0x7F from sign-extending over their neighbours. "Man" gives
        // 0x4D616E, indexes 19, 22, 5 and 46, hence "TWFu".
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    // One byte left gives two characters and two pads ("M" is "TQ=="), two bytes give three and
    // one ("Ma" is "TWE=").
    if (rest > 0) {
        unsigned v = (unsigned char)bytes[i] << 16 | (rest == 2 ? (unsigned char)bytes[i + 1] << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    if (stripPadding)
        while (!out.empty() && out.back() == '=')
            out.pop_back();
    return out;
}

bool Base64Decode(std::string_view text, std::string& bytes)
{
    bytes.clear();
    unsigned acc = 0;
    int bits = 0, padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int v = Value(c);
        if (v < 0 || padding > 0)
            return false;
        // Bits already written out drift off the top of acc; only the lowest "bits" bits still
        // count.
        acc = (acc << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += char((acc >> bits) & 0xFF);
        }
    }
    // A single character left over from a group of four leaves 6 bits, too few for a byte, and
    // fails; two leave 4 and three leave 2.
    return bits < 6 && padding <= 2;
}

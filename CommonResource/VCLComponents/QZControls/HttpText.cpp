/*
 * Trims and lower-cases 8-bit header text; bytes are compared as unsigned, so those from 0x80 up
 * are not taken for blanks.
 */
#include "HttpText.h"

#include <cctype>

namespace httptext {

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (unsigned char)s[b] <= ' ')
        ++b;
    while (e > b && (unsigned char)s[e - 1] <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower((unsigned char)c));
    return out;
}

} // namespace httptext

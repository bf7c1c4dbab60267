// Reading numbers out of the value texts of template settings and page XML,
// the way a "%d,%d,%d,%d" scan reads them: numbers are taken in order until
// one does not parse; the ones after it are left as they were.
#pragma once
#include <cstdint>
#include <string>

namespace valuescan {

// Reads up to count comma-separated integers into out; returns how many were read.
inline int ScanInts(const std::u16string& text, int* const* out, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != u',')
                return i;
            ++at;
        }
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\r' || text[at] == u'\n'))
            ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
            negative = text[at++] == u'-';
        if (at >= text.size() || text[at] < u'0' || text[at] > u'9')
            return i;
        int64_t value = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            if (value < 0x7FFFFFFF)
                value = value * 10 + (text[at] - u'0');
            ++at;
        }
        if (value > 0x7FFFFFFF)
            value = 0x7FFFFFFF;
        *out[i] = int(negative ? -value : value);
    }
    return count;
}

// A leading decimal integer (after blanks, with an optional sign); 0 when
// the text does not begin with one.
inline long long LeadingInt(const std::u16string& text)
{
    int value = 0;
    int* target[] = {&value};
    ScanInts(text, target, 1);
    return value;
}

// The same for an unsigned 32-bit value written with "%u".
inline uint32_t LeadingUnsigned(const std::u16string& text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\r' || text[at] == u'\n'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    uint64_t value = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        value = value * 10 + (text[at++] - u'0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
    }
    return uint32_t(negative ? uint32_t(0) - uint32_t(value) : uint32_t(value));
}

} // namespace valuescan

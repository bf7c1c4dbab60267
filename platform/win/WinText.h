// UTF-16 text (WCHAR = char16_t) and the conversions and small string routines
// our code uses at library boundaries.
#pragma once
#include "WinTypes.h"

#include <cstdarg>
#include <string>
#include <string_view>

namespace win {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// Length of a zero-terminated UTF-16 string; 0 for null.
size_t StrLen(const WCHAR* s);
// A view of a zero-terminated UTF-16 string; empty for null.
std::u16string_view View(const WCHAR* s);

// Comparison ignoring case (simple case folding of the basic planes), as the
// system's name lookups do: <0, 0, >0.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string ToUpper(std::u16string_view s);
std::u16string ToLower(std::u16string_view s);

// The common string getter convention: returns the length needed including the
// terminating zero; copies (terminated) only when capacity suffices; a null
// buffer asks only for the length.
int CopyOut(std::u16string_view text, WCHAR* buffer, int capacity);
// Reads a text through a getter of that convention, get(buffer, capacity).
template <typename Getter>
std::u16string CopyIn(Getter get)
{
    const int needed = get(nullptr, 0);
    if (needed <= 1)
        return {};
    std::u16string text(size_t(needed), u'\0');
    if (get(reinterpret_cast<WCHAR*>(text.data()), needed) != needed)
        return {};
    text.pop_back();
    return text;
}

// printf-style formatting into UTF-16 from a UTF-8 format and arguments; the
// format is always our own text, never one read from a file.
std::u16string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same into 8-bit text, from a list of arguments.
std::string FormatV(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

} // namespace win

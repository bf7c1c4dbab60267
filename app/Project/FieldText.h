// Texts in the fixed UTF-16 fields of the project records: copied in with
// their terminator and never past the field, read back up to the first zero
// or the field's end.
#pragma once
#include "WinTypes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// Copies the text and its terminator into the field, the rest zeroed. A text
// that does not fit with its terminator is refused: the field is left empty
// and the answer is false.
template <size_t N>
bool PutFieldText(WCHAR (&field)[N], std::u16string_view text)
{
    std::memset(field, 0, sizeof field);
    if (text.size() >= N)
        return false;
    std::copy(text.begin(), text.end(), field);
    return true;
}

// The field's text: up to its first zero, at most the whole field.
template <size_t N>
std::u16string_view FieldText(const WCHAR (&field)[N])
{
    return std::u16string_view(field, size_t(std::find(field, field + N, u'\0') - field));
}

// Small text routines of the HTTP code: header values and names.
#pragma once
#include <string>
#include <string_view>

namespace httptext {
// Without leading and trailing blanks and control characters.
std::string Trim(std::string_view s);
// ASCII letters in lower case.
std::string Lower(std::string_view s);
} // namespace httptext

// Trace lines of the web client and the live update, written as debug output
// of the log. Formats are always our own texts; outside texts (URLs, header
// values) are only ever arguments, and addresses are written without their
// query strings.
#pragma once
#include <string>
#include <string_view>

namespace qztrace {
void Output(const char* text);
void Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The address without its query string or fragment, for trace lines.
std::string WithoutQuery(std::string_view url);
} // namespace qztrace

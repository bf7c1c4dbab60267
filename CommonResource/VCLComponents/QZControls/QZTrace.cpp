#include "QZTrace.h"

#include "QZLog.h"
#include "WinText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qztrace {

void Output(const char* text) { QZOutput(win::ToUtf16(text).c_str()); }

void Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = win::FormatV(fmt, args);
    va_end(args);
    Output(text.c_str());
}

std::string WithoutQuery(std::string_view url)
{
    size_t cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}

} // namespace qztrace

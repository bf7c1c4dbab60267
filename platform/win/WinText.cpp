/*
 * Converts between UTF-8 and UTF-16 and does case work by passing text through QString, while
 * lengths, buffer copies and printf-style formatting are done by hand. Format builds its text as
 * UTF-8 with FormatV and widens it at the end.
 */
#include "WinText.h"

#include <QString>
#include <cstdarg>
#include <cstdio>

namespace win {

std::u16string ToUtf16(std::string_view utf8)
{
    QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // The length comes from the QString, so zero characters inside the text are kept.
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

std::string ToUtf8(std::u16string_view utf16)
{
    QByteArray bytes = QString::fromUtf16(utf16.data(), qsizetype(utf16.size())).toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

size_t StrLen(const WCHAR* s)
{
    if (!s)
        return 0;
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

std::u16string_view View(const WCHAR* s)
{
    return s ? std::u16string_view(s, StrLen(s)) : std::u16string_view();
}

namespace {
QString AsQString(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}
std::u16string FromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}
} // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    return QString::compare(AsQString(a), AsQString(b), Qt::CaseInsensitive);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // Different lengths settle the answer without a comparison.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::u16string ToUpper(std::u16string_view s)
{
    return FromQString(AsQString(s).toUpper());
}

std::u16string ToLower(std::u16string_view s)
{
    return FromQString(AsQString(s).toLower());
}

int CopyOut(std::u16string_view text, WCHAR* buffer, int capacity)
{
    int needed = int(text.size()) + 1;
    // "abc" needs 4; with a capacity of 3 the buffer is left untouched and 4 is returned.
    if (!buffer || capacity < needed)
        return needed;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return needed;
}

std::string FormatV(const char* fmt, va_list args)
{
    va_list copy;
    // The measuring pass uses up its argument list, so it runs on a copy and args stays fresh for
    // the writing pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A formatting error gives a negative count and so an empty text.
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), size_t(n) + 1, fmt, args);
    return text;
}

std::u16string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    va_end(args);
    return ToUtf16(text);
}

} // namespace win

/*
 * Compares keywords, reads integers and Booleans, and takes file names apart, all from UTF-16
 * views that are never changed. TryStrToInt is the base of the two readers with a default: they
 * turn its failure into the caller's value. The extension and folder functions scan a name from
 * its end and stop at the first separator they meet. SafeSkinRelative answers a refused name with
 * an empty string, so its result has to be tested before it is joined to a folder.
 */
#include "SkinText.h"

#include <QStringList>

namespace {

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

} // namespace

bool SameTextAscii(std::u16string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast through unsigned char keeps bytes above 127 from being sign-extended where char
        // is signed.
        if (Lower(a[i]) != Lower(char16_t(static_cast<unsigned char>(b[i]))))
            return false;
    }
    return true;
}

bool SameText(std::u16string_view a, std::u16string_view b)
{
    return ToQString(a).compare(ToQString(b), Qt::CaseInsensitive) == 0;
}

bool TryStrToInt(std::u16string_view text, int32_t& value)
{
    size_t i = 0;
    bool negative = false;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = Lower(text[i]);
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        if (d < 0)
            return false;
        v = v * base + d;
        // Tested after each digit, so v is at most 2^32 - 1 before the next multiplication and
        // cannot wrap, however long the text is.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    // Hexadecimal is taken as a 32-bit pattern: "$FFFFFFFF" gives -1, while decimal "4294967295"
    // fails here.
    if (base == 10 && v > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    value = negative ? int32_t(-int64_t(v)) : int32_t(uint32_t(v));
    return true;
}

int32_t StrToIntDef(std::u16string_view text, int32_t def)
{
    int32_t v = 0;
    return TryStrToInt(text, v) ? v : def;
}

bool StrToBoolDef(std::u16string_view text, bool def)
{
    if (SameTextAscii(text, "True"))
        return true;
    if (SameTextAscii(text, "False"))
        return false;
    int32_t v = 0;
    return TryStrToInt(text, v) ? v != 0 : def;
}

std::u16string ExtractExt(std::u16string_view name)
{
    for (size_t i = name.size(); i-- > 0;) {
        const char16_t c = name[i];
        if (c == u'\\' || c == u'/' || c == u':')
            return {};
        if (c == u'.')
            return std::u16string(name.substr(i + 1));
    }
    return {};
}

std::u16string ExtractFolder(std::u16string_view name)
{
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':')
            return std::u16string(name.substr(0, i + 1));
    }
    return {};
}

std::u16string SafeSkinRelative(std::u16string_view name)
{
    QString s = ToQString(name);
    s.replace(u'\\', u'/');
    if (s.isEmpty() || s.startsWith(u'/') || s.contains(u':'))
        return {};
    const QStringList steps = s.split(u'/', Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        // Refused even where the path would come back inside, as in "a/../b".
        if (step == u"..")
            return {};
    }
    QStringList kept;
    for (const QString& step : steps) {
        // Dropping "." turns "a\.\b" into "a/b"; a name of "." alone ends up empty, just like a
        // refused one.
        if (step != u".")
            kept << step;
    }
    return FromQString(kept.join(u'/'));
}

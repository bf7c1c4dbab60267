#include "IniUtils.h"

#include "WinProfile.h"
#include "WinText.h"

#include <QDate>
#include <QLocale>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr DWORD kValueBuffer = 4096;
constexpr size_t kAnsiValueLimit = 2047;
constexpr DWORD kSectionBuffer = 16384;

[[noreturn]] void RaiseWriteError(const std::u16string& fileName)
{
    throw Exception(Format("Unable to write to %s", win::ToUtf8(fileName).c_str()));
}

// UTF-8 text cut to at most limit bytes without splitting a character.
std::string CutUtf8(std::string text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// The key names of a section, or with section null the section names.
std::vector<std::u16string> NameList(const std::u16string& fileName, const char16_t* section)
{
    std::vector<WCHAR> buffer(kSectionBuffer, 0);
    const DWORD n = GetPrivateProfileStringW(section, nullptr, u"", buffer.data(), kSectionBuffer, fileName.c_str());
    std::vector<std::u16string> names;
    size_t start = 0;
    while (start < n && buffer[start] != 0) {
        std::u16string name(buffer.data() + start);
        start += name.size() + 1;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::u16string> KeyNames(const std::u16string& fileName, const std::u16string& section)
{
    return NameList(fileName, section.c_str());
}

// ---- date-time text ----

bool ReadNumber(const std::string& s, size_t& pos, int& value, int& digits)
{
    value = 0;
    digits = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        if (digits < 9)
            value = value * 10 + (s[pos] - '0');
        ++digits;
        ++pos;
    }
    return digits > 0;
}

void SkipBlanks(const std::string& s, size_t& pos)
{
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
}

// "hh:nn[:ss[.zzz]]" with an optional AM/PM mark, up to the end of the text.
bool ParseTime(const std::string& s, size_t pos, bool strict, TDateTime& time)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    int msec = 0;
    int digits = 0;
    for (;;) {
        if (!ReadNumber(s, pos, parts[count], digits) || (strict && digits != 2))
            return false;
        ++count;
        if (count < 3 && pos < s.size() && s[pos] == ':') {
            ++pos;
            continue;
        }
        break;
    }
    if (count == 3 && pos < s.size() && s[pos] == '.') {
        ++pos;
        if (!ReadNumber(s, pos, msec, digits) || digits > 3)
            return false;
        for (int d = digits; d < 3; ++d)
            msec *= 10;
    }
    if (count < 2 && strict)
        return false;
    SkipBlanks(s, pos);
    if (!strict && pos < s.size()) {
        QString mark = QString::fromUtf8(s.substr(pos)).trimmed().toUpper();
        const QLocale locale;
        const bool pm = mark == "PM" || mark == locale.pmText().toUpper();
        const bool am = mark == "AM" || mark == locale.amText().toUpper();
        if (!pm && !am)
            return false;
        if (parts[0] < 1 || parts[0] > 12)
            return false;
        parts[0] = parts[0] % 12 + (pm ? 12 : 0);
        pos = s.size();
    }
    return pos == s.size() && TryEncodeTime(parts[0], parts[1], parts[2], msec, time);
}

// The stored form: "yyyy-mm-dd" and an optional time.
bool ParseFixed(const std::string& s, TDateTime& value)
{
    int y, m, d, digits;
    size_t pos = 0;
    if (!ReadNumber(s, pos, y, digits) || digits != 4 || pos >= s.size() || s[pos++] != '-')
        return false;
    if (!ReadNumber(s, pos, m, digits) || digits != 2 || pos >= s.size() || s[pos++] != '-')
        return false;
    if (!ReadNumber(s, pos, d, digits) || digits != 2)
        return false;
    TDateTime date, time = 0;
    if (!TryEncodeDate(y, m, d, date))
        return false;
    if (pos < s.size()) {
        if (s[pos] != ' ' && s[pos] != 'T')
            return false;
        if (!ParseTime(s, pos + 1, true, time))
            return false;
    }
    value = date + time;
    return true;
}

// Years of two digits fall within fifty years of now.
int ExpandYear(int year, int digits)
{
    if (digits > 2)
        return year;
    const time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
    const int century = local.tm_year + 1900 - 50;
    year += century / 100 * 100;
    if (year < century)
        year += 100;
    return year;
}

// The locale's short date form: three numbers in the locale's order,
// separated by the locale's separator (or any non-digit), then a time.
bool ParseLocale(const std::string& s, TDateTime& value)
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    const int yAt = format.indexOf(QLatin1Char('y'));
    const int mAt = format.indexOf(QLatin1Char('M'));
    const int dAt = format.indexOf(QLatin1Char('d'));
    if (yAt < 0 || mAt < 0 || dAt < 0)
        return false;
    int numbers[3];
    int digits[3];
    size_t pos = 0;
    SkipBlanks(s, pos);
    for (int i = 0; i < 3; ++i) {
        if (!ReadNumber(s, pos, numbers[i], digits[i]))
            return false;
        if (i < 2) {
            if (pos >= s.size() || s[pos] == ' ' || s[pos] == ':')
                return false;
            ++pos;
            if (pos < s.size() && s[pos] == ' ')
                ++pos;
        }
    }
    // A short date format may end with a separator ("14.07.21." is not read).
    int y = 0, m = 0, d = 0, yDigits = 0;
    const int order[3] = {yAt, mAt, dAt};
    for (int i = 0; i < 3; ++i) {
        int rank = 0;
        for (int j = 0; j < 3; ++j)
            rank += order[j] < order[i];
        if (i == 0) {
            y = numbers[rank];
            yDigits = digits[rank];
        } else if (i == 1) {
            m = numbers[rank];
        } else {
            d = numbers[rank];
        }
    }
    TDateTime date, time = 0;
    if (!TryEncodeDate(ExpandYear(y, yDigits), m, d, date))
        return false;
    SkipBlanks(s, pos);
    if (pos < s.size() && !ParseTime(s, pos, false, time))
        return false;
    value = date + time;
    return true;
}

} // namespace

bool TryStrToInt(const std::string& text, int32_t& value)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    if (pos >= text.size())
        return false;
    uint64_t result = 0;
    if (text[pos] == '$') {
        ++pos;
        if (pos >= text.size() || text.size() - pos > 8)
            return false;
        for (; pos < text.size(); ++pos) {
            const char c = text[pos];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            result = result * 16 + uint64_t(digit);
        }
        const uint32_t bits = uint32_t(result);
        value = negative ? int32_t(0u - bits) : int32_t(bits);
        return true;
    }
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + uint64_t(c - '0');
        if (result > 0x80000000ull)
            return false;
    }
    if (!negative && result > 0x7FFFFFFFull)
        return false;
    value = negative ? int32_t(-int64_t(result)) : int32_t(result);
    return true;
}

std::string DateTimeToIniText(TDateTime value)
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(value, y, m, d, h, n, s, ms);
    char text[32];
    if (h == 0 && n == 0 && s == 0 && ms == 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
    return text;
}

bool TryIniTextToDateTime(const std::string& text, TDateTime& value)
{
    return ParseFixed(text, value) || ParseLocale(text, value);
}

std::u16string IniReadString(const std::u16string& fileName, const std::u16string& section,
                             const std::u16string& key, const std::u16string& defaultValue)
{
    std::vector<WCHAR> buffer(kValueBuffer, 0);
    const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                             kValueBuffer, fileName.c_str());
    return std::u16string(buffer.data(), n);
}

std::string IniReadStringA(const std::u16string& fileName, const std::string& section, const std::string& key,
                           const std::string& defaultValue)
{
    return IniTextToAnsi(IniReadString(fileName, win::ToUtf16(section), win::ToUtf16(key), win::ToUtf16(defaultValue)));
}

int32_t IniReadInteger(const std::u16string& fileName, const std::u16string& section, const std::u16string& key,
                       int32_t defaultValue)
{
    return IniTextToInteger(IniReadString(fileName, section, key, u""), defaultValue);
}

TDateTime IniReadDateTime(const std::u16string& fileName, const std::u16string& section,
                          const std::u16string& key, TDateTime defaultValue)
{
    return IniTextToDateTime(IniReadString(fileName, section, key, u""), defaultValue);
}

std::string IniTextToAnsi(const std::u16string& stored)
{
    return CutUtf8(win::ToUtf8(stored), kAnsiValueLimit);
}

int32_t IniTextToInteger(const std::u16string& stored, int32_t defaultValue)
{
    std::string text = win::ToUtf8(stored);
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    int32_t value;
    return TryStrToInt(text, value) ? value : defaultValue;
}

TDateTime IniTextToDateTime(const std::u16string& stored, TDateTime defaultValue)
{
    const std::string text = win::ToUtf8(stored);
    TDateTime value;
    if (text.empty() || !TryIniTextToDateTime(text, value))
        return defaultValue;
    return value;
}

bool IniValueExists(const std::u16string& fileName, const std::u16string& section, const std::u16string& key)
{
    for (const std::u16string& name : KeyNames(fileName, section)) {
        if (win::EqualsNoCase(name, key))
            return true;
    }
    return false;
}

void IniReadSection(const std::u16string& fileName, const std::u16string& section,
                    std::vector<std::u16string>& keys)
{
    keys = KeyNames(fileName, section);
}

void IniReadSectionNames(const std::u16string& fileName, std::vector<std::u16string>& sections)
{
    sections = NameList(fileName, nullptr);
}

void IniReadSectionA(const std::u16string& fileName, const std::string& section, std::vector<std::string>& keys)
{
    keys.clear();
    for (const std::u16string& name : KeyNames(fileName, win::ToUtf16(section)))
        keys.push_back(win::ToUtf8(name));
}

void IniWriteString(const std::u16string& fileName, const std::u16string& section, const std::u16string& key,
                    const std::u16string& value)
{
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), fileName.c_str()))
        RaiseWriteError(fileName);
}

void IniWriteStringA(const std::u16string& fileName, const std::string& section, const std::string& key,
                     const std::string& value)
{
    IniWriteString(fileName, win::ToUtf16(section), win::ToUtf16(key), win::ToUtf16(value));
}

void IniWriteBool(const std::u16string& fileName, const std::u16string& section, const std::u16string& key,
                  bool value)
{
    IniWriteString(fileName, section, key, value ? u"1" : u"0");
}

void IniWriteDateTime(const std::u16string& fileName, const std::u16string& section, const std::u16string& key,
                      TDateTime value)
{
    IniWriteString(fileName, section, key, win::ToUtf16(DateTimeToIniText(value)));
}

void IniEraseSection(const std::u16string& fileName, const std::u16string& section)
{
    if (!WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, fileName.c_str()))
        RaiseWriteError(fileName);
}

void IniUpdateFile(const std::u16string& fileName)
{
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName.c_str());
}

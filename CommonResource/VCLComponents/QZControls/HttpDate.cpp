/*
 * Turns HTTP date text into local date-times and writes date-times as HTTP text. ParseHttpDate
 * eats its text from the left, field by field, until what is left is at most a zone, and hands the
 * resulting UTC time to UtcToLocal. Both zone conversions go through Unix seconds and the C
 * library, so its zone rules for that instant apply. A parse result of 0 means that no date could
 * be read.
 */
#include "HttpDate.h"

#include "HttpText.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <strings.h>

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// 1970-01-01 as a date-time, taken from the date encoder itself.
double UnixEpoch()
{
    static const double epoch = EncodeDate(1970, 1, 1);
    return epoch;
}

void TrimLeft(std::string& s)
{
    size_t b = 0;
    while (b < s.size() && s[b] == ' ')
        ++b;
    s.erase(0, b);
}

// Takes the text up to the separator (all of it when there is none) and
// removes it with the separator and the spaces after it.
std::string TakeField(std::string& s, char separator)
{
    size_t at = s.find(separator);
    std::string field = s.substr(0, at);
    s.erase(0, at == std::string::npos ? s.size() : at + 1);
    TrimLeft(s);
    return field;
}

bool ReadNumber(const std::string& text, int& value)
{
    // Nine digits at most keep the sum inside an int. A bad character fails after value may have
    // changed ("12x" leaves 12), so callers set their default again on false.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (!isdigit((unsigned char)c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

int MonthOf(const std::string& name)
{
    if (name.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (strncasecmp(name.c_str(), kMonths[i], 3) == 0)
            return i + 1;
    return 0;
}

bool IsWeekday(std::string_view s)
{
    if (s.size() < 3)
        return false;
    for (const char* d : kDays)
        if (strncasecmp(s.data(), d, 3) == 0)
            return true;
    return false;
}

TDateTime FromUnix(double seconds) { return seconds / 86400.0 + UnixEpoch(); }

} // namespace

TDateTime LocalToUtc(TDateTime local)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(local, y, mo, d, h, mi, s, ms);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // -1 lets mktime decide whether summer time held at that date.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    return FromUnix(double(t) + ms / 1000.0);
}

TDateTime UtcToLocal(TDateTime utc)
{
    double seconds = (utc - UnixEpoch()) * 86400.0;
    // A double may hold a whole second a hair too low. Half a millisecond is added before rounding
    // down, so 99.9998 becomes second 100 with 0 ms, not second 99.
    double whole = std::floor(seconds + 0.0005);
    time_t t = time_t(whole);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return 0;
    int ms = int(std::lround((seconds - whole) * 1000.0));
    if (ms < 0)
        ms = 0;
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                          ms > 999 ? 999 : ms);
}

TDateTime LocalZoneOffset()
{
    time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return double(tm.tm_gmtoff) / 86400.0;
}

TDateTime ParseHttpDate(std::string_view input)
{
    std::string s = httptext::Trim(input);
    if (s.empty())
        return 0;
    if (IsWeekday(s)) {
        // "Sun,06 Nov" gets its missing space, as the weekday is cut off at the first space.
        if (s.size() > 4 && s[3] == ',' && s[4] != ' ')
            s.insert(4, " ");
        size_t space = s.find(' ');
        if (space == std::string::npos)
            return 0;
        s.erase(0, space);
        TrimLeft(s);
    }
    // "06-Nov-94 08:49:37" has its dash at 2, before the space at 9, and splits at dashes; in "06
    // Nov 1994 08:49:37 -0500" the dash belongs to the zone.
    size_t dash = s.find('-', 1), firstSpace = s.find(' ');
    char separator = dash != std::string::npos && dash < firstSpace ? '-' : ' ';

    int day = 1, month;
    std::string first = TakeField(s, separator);
    if (MonthOf(first) != 0) {
        month = MonthOf(first);
        if (!ReadNumber(TakeField(s, separator), day))
            day = 1;
    } else {
        if (!ReadNumber(first, day))
            day = 1;
        month = MonthOf(TakeField(s, separator));
    }
    if (month == 0)
        return 0;

    // For "Nov 6 08:49:37 1994" the word here is the time: its colon makes ReadNumber fail, the
    // next field gives 1994, and the time is put back in front for the code below.
    int year;
    std::string word = TakeField(s, ' ');
    if (!ReadNumber(word, year)) {
        // asctime: the time comes before the year.
        if (!ReadNumber(TakeField(s, ' '), year))
            return 0;
        s = word + (s.empty() ? "" : " " + s);
    }
    // Two-digit years from 80 on are 19xx, the others 20xx: 94 is 1994, 79 is 2079.
    if (year < 80)
        year += 2000;
    else if (year < 100)
        year += 1900;

    bool am = false, pm = false;
    if (size_t at = s.find("AM"); at != std::string::npos) {
        am = true;
        s.erase(at);
    } else if (size_t at = s.find("PM"); at != std::string::npos) {
        pm = true;
        s.erase(at);
    }
    int hour = 0, minute = 0, second = 0;
    if (s.find(':') != std::string::npos) {
        std::string time = TakeField(s, ' ');
        if (!ReadNumber(TakeField(time, ':'), hour))
            hour = 0;
        if (!ReadNumber(TakeField(time, ':'), minute))
            minute = 0;
        if (!ReadNumber(TakeField(time, ':'), second))
            second = 0;
        // 12 AM is hour 0, 12 PM stays 12 and 1 PM becomes 13.
        if (am && hour == 12)
            hour = 0;
        if (pm && hour < 12)
            hour += 12;
    }
    TrimLeft(s);

    TDateTime date, time;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return 0;
    TDateTime utc = date + time;
    // A zone ahead of UTC is subtracted: +0130 is 90 / 1440 = 0.0625 of a day. Text without a
    // sign, such as GMT, leaves the time as UTC.
    if (s.size() > 4 && (s[0] == '+' || s[0] == '-')) {
        int zh, zm;
        if (ReadNumber(s.substr(1, 2), zh) && ReadNumber(s.substr(3, 2), zm)) {
            double offset = (zh * 60 + zm) / 1440.0;
            utc -= s[0] == '+' ? offset : -offset;
        }
    }
    return UtcToLocal(utc);
}

std::string FormatHttpDate(TDateTime utc)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(utc, y, mo, d, h, mi, s, ms);
    // 1970-01-01 was a Thursday.
    long long days = (long long)std::floor(utc) - (long long)UnixEpoch();
    // Day 0 gives 4, Thursday. The second modulo keeps days before 1970 in range: -5 gives -1,
    // then 6, Saturday.
    int weekday = int(((days + 4) % 7 + 7) % 7);
    char text[64];
    snprintf(text, sizeof text, "%s, %.2d %s %.4d %.2d:%.2d:%.2d GMT", kDays[weekday], d, kMonths[mo - 1], y, h, mi, s);
    return text;
}

std::string FormatHttpDateFromLocal(TDateTime local) { return FormatHttpDate(LocalToUtc(local)); }

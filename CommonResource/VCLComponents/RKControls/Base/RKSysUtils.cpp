/*
 * Converts between calendar dates, TDateTime values and milliseconds, and turns system errors into
 * exceptions with a formatted message. Dates go through a day number that DateDelta shifts to the
 * TDateTime origin. Below 0 a TDateTime carries its fraction away from zero although the time of
 * day still runs forward, so the conversions handle whole days and time of day apart.
 */
#include "WinText.h"
#include "RKSysUtils.h"

#include "WinFile.h"
#include "WinSystem.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sys/time.h>
#include <vector>

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = win::FormatV(fmt, args);
    va_end(args);
    return text;
}

void RaiseLastOSError(uint32_t code)
{
    throw EOSError(Format("System Error.  Code: %u.\r\n%s", win::ErrorKind(code), win::SystemErrorText(code).c_str()), code);
}

void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

namespace {

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 0001-01-01 to the given date.
int64_t DaysFromCivil(int year, int month, int day)
{
    int64_t days = day - 1;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    // Full years before this one give 365 days each plus their leap days. For 1899-12-30: 29 + 334
    // + 692770 + 474 - 18 + 4 = 693593, which is DateDelta.
    const int64_t y = year - 1;
    return days + y * 365 + y / 4 - y / 100 + y / 400;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    // 400-year cycles of 146097 days, then 100-, 4- and 1-year steps.
    int64_t y400 = days / 146097;
    days %= 146097;
    int64_t y100 = days / 36524;
    // The last day of a cycle divides out to a fifth century that does not exist: day 146096 gives
    // 4, is held at 3, and ends as 0400-12-31. y1 below needs the same limit.
    if (y100 == 4)
        y100 = 3;
    days -= y100 * 36524;
    int64_t y4 = days / 1461;
    days %= 1461;
    int64_t y1 = days / 365;
    if (y1 == 4)
        y1 = 3;
    days -= y1 * 365;
    year = int(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    month = 1;
    while (days >= DaysInMonth(year, month)) {
        days -= DaysInMonth(year, month);
        ++month;
    }
    day = int(days) + 1;
}

} // namespace

int64_t DateTimeToMSecs(TDateTime value)
{
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    // A value of -1.25 is day -1 plus a quarter day forward: 1899-12-29 06:00.
    return (int64_t(whole) + DateDelta) * MSecsPerDay + int64_t(std::llround(fraction * MSecsPerDay));
}

TDateTime MSecsToDateTime(int64_t msecs)
{
    // Rounds down for negative input too, so rest stays from 0 to MSecsPerDay - 1.
    const int64_t days = (msecs >= 0 ? msecs / MSecsPerDay : -((-msecs + MSecsPerDay - 1) / MSecsPerDay)) - DateDelta;
    const int64_t rest = msecs - (days + DateDelta) * MSecsPerDay;
    const double fraction = double(rest) / MSecsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    // The month is checked before DaysInMonth, which indexes its table with it. On false, date is
    // left as it was.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    date = double(DaysFromCivil(year, month, day) - DateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        return false;
    time = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError("Invalid argument to date encode");
    return d;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime t;
    if (!TryEncodeTime(hour, minute, second, msec, t))
        throw EConvertError("Invalid argument to time encode");
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, minute, second, msec);
    // Below 0 the time is subtracted: day -1 and time 0.25 make -1.25, the form DateTimeToMSecs
    // reads back.
    return d >= 0 ? d + t : d - t;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec)
{
    // Rounding to whole milliseconds first keeps a fraction just under a full second from showing
    // as the second before.
    const int64_t ms = DateTimeToMSecs(value);
    CivilFromDays(ms / MSecsPerDay, year, month, day);
    int64_t rest = ms % MSecsPerDay;
    msec = int(rest % 1000);
    rest /= 1000;
    second = int(rest % 60);
    rest /= 60;
    minute = int(rest % 60);
    hour = int(rest / 60);
}

TDateTime Now()
{
    timeval tv {};
    gettimeofday(&tv, nullptr);
    tm local {};
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    // tm counts years from 1900 and months from 0; the microseconds are cut to milliseconds.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, int(tv.tv_usec / 1000));
}

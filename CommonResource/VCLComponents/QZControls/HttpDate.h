// HTTP dates: reading the RFC 1123, RFC 850 and asctime forms into local
// date-times, and writing the RFC 1123 form. Conversions between local time
// and UTC use the zone rules in force at the instant converted, so a date in
// summer converts with the summer offset even when read in winter.
#pragma once
#include "RKSysUtils.h"

#include <string>
#include <string_view>

// Local date-time of an HTTP date; 0 when empty or unreadable.
TDateTime ParseHttpDate(std::string_view text);
// "Sun, 06 Nov 1994 08:49:37 GMT" for a UTC date-time.
std::string FormatHttpDate(TDateTime utc);
// The same instant as a local date-time, written in UTC.
std::string FormatHttpDateFromLocal(TDateTime local);
// Local time minus UTC now, as a fraction of a day (negative west of UTC).
TDateTime LocalZoneOffset();
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);

/*
 * Converts between plain values and short texts: times, versions, captions and pieces of paths.
 * The functions keep no state and return new values. The program's short version text is made in
 * steps: its file's version number is read, written out in full and then cut.
 */
#include "TextRoutines.h"

#include "IniUtils.h"
#include "RKSysUtils.h"
#include "WideFileUtils.h"
#include "WinSystem.h"

#include <algorithm>
#include <cstdlib>

std::string FormatSecondsHMS(uint32_t seconds)
{
    // 3725 seconds give 01:02:05; only minutes and seconds wrap at 60.
    return Format("%.2u:%.2u:%.2u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string FormatSecondsHMSPadded(uint32_t seconds)
{
    auto twoDigits = [](uint32_t v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); };
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

namespace {

// A number part of a time text; 0 when it is not a number.
int64_t TimePart(const std::string& text)
{
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : 0;
}

// Takes the part before the first ":" off the text, when there is one.
int64_t TakeTimePart(std::string& text)
{
    // Without a colon the text stays whole, so that the caller can still read it as the seconds.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return 0;
    const int64_t value = TimePart(text.substr(0, colon));
    text.erase(0, colon + 1);
    return value;
}

} // namespace

int64_t ParseTimeText(const std::string& text)
{
    // "5:30" gives 5 hours, 0 minutes because no second colon is left, and 30 seconds: 18030.
    std::string rest = text;
    const int64_t hours = TakeTimePart(rest);
    const int64_t minutes = TakeTimePart(rest);
    return hours * 3600 + minutes * 60 + TimePart(rest);
}

std::string SpacesToZeros(const std::string& text)
{
    std::string out = text;
    std::replace(out.begin(), out.end(), ' ', '0');
    return out;
}

std::string PadCaption(const std::string& text)
{
    if (text.size() >= 7)
        return text;
    // "OK" lacks five characters: three blanks go in front, two behind.
    const size_t blanks = 7 - text.size();
    return std::string(blanks - blanks / 2, ' ') + text + std::string(blanks / 2, ' ');
}

std::string DriveFromComboText(const std::string& text)
{
    return text.substr(0, 1) + ":";
}

std::string VersionNumberText(uint64_t version)
{
    return Format("%d.%d.%d.%d", int(version >> 48 & 0xFFFF), int(version >> 32 & 0xFFFF),
                  int(version >> 16 & 0xFFFF), int(version & 0xFFFF));
}

std::string VersionNumberToText(const std::u16string& fileName)
{
    return VersionNumberText(GetFileVersionNumber(fileName));
}

std::string ShortVersionText(const std::string& fullVersion)
{
    size_t from = 0;
    size_t dot = std::string::npos;
    for (int i = 0; i < 3; ++i) {
        dot = fullVersion.find('.', from);
        if (dot == std::string::npos)
            return {};
        from = dot + 1;
    }
    return fullVersion.substr(0, dot);
}

std::string GetProgramFullVersionText()
{
    return VersionNumberToText(win::ProgramPath().u16string());
}

std::string GetProgramVersionText()
{
    return ShortVersionText(GetProgramFullVersionText());
}

std::string CopyBeforeLastDelimiter(const std::string& delimiters, const std::string& text)
{
    const size_t pos = text.find_last_of(delimiters);
    return delimiters.empty() || pos == std::string::npos ? std::string() : text.substr(0, pos);
}

std::string CopyAfterLastDelimiter(const std::string& delimiters, const std::string& text)
{
    // Any one character of delimiters counts: "a/b.c" with "/." gives "c". The test for npos
    // matters here, since npos + 1 is 0 and would return the whole text.
    const size_t pos = text.find_last_of(delimiters);
    return delimiters.empty() || pos == std::string::npos ? std::string() : text.substr(pos + 1);
}

// Small text routines: lengths in hours, minutes and seconds, captions,
// version texts and the parts of a path around its last delimiter.
#pragma once
#include <cstdint>
#include <string>

// Whole seconds as "hh:mm:ss", each part at least two digits, the hours
// not limited ("100:00:00").
std::string FormatSecondsHMS(uint32_t seconds);
// The same text, built part by part.
std::string FormatSecondsHMSPadded(uint32_t seconds);
// "h:m:s" read back; with one ":" the text reads as hours and seconds. A
// part that is not a number counts 0.
int64_t ParseTimeText(const std::string& text);
std::string SpacesToZeros(const std::string& text);
// Texts shorter than seven characters get blanks on both sides up to
// seven, the odd one in front.
std::string PadCaption(const std::string& text);
// The first character of a drive list entry followed by ":".
std::string DriveFromComboText(const std::string& text);

// A version number (major in the top 16 bits down to build in the lowest)
// as "major.minor.release.build".
std::string VersionNumberText(uint64_t version);
// A file's version as VersionNumberText; "0.0.0.0" without one.
std::string VersionNumberToText(const std::u16string& fileName);
// A full version text cut before its third "."; empty with fewer dots.
std::string ShortVersionText(const std::string& fullVersion);
// The program's version: major.minor.release, and all four numbers.
std::string GetProgramVersionText();
std::string GetProgramFullVersionText();

// The text before (after) the last character that is one of delimiters;
// empty when there is none.
std::string CopyBeforeLastDelimiter(const std::string& delimiters, const std::string& text);
std::string CopyAfterLastDelimiter(const std::string& delimiters, const std::string& text);

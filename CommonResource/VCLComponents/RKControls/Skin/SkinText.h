// Text helpers of the skin reader: integers, Booleans and keywords as the
// skin files write them, and the skin folder's path rules.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// ASCII comparison without regard to case.
bool SameTextAscii(std::u16string_view a, std::string_view b);
bool SameText(std::u16string_view a, std::u16string_view b);

// Decimal or "$" / "0x" hexadecimal with an optional sign; false when
// malformed or empty.
bool TryStrToInt(std::u16string_view text, int32_t& value);
int32_t StrToIntDef(std::u16string_view text, int32_t def);
// "True"/"False" in any case, or an integer (0 false); def otherwise.
bool StrToBoolDef(std::u16string_view text, bool def);

inline QString ToQString(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
inline std::u16string FromQString(const QString& s) { return s.toStdU16String(); }

// The extension of a name without its dot: the text after the last "."
// provided no "\" , "/" or ":" follows it; empty otherwise.
std::u16string ExtractExt(std::u16string_view name);
// The folder part of a name with its trailing separator ("" for a bare name).
std::u16string ExtractFolder(std::u16string_view name);

// A name relative to the skin folder, with "/" separators, or empty when the
// name would leave the folder: absolute, with a drive, or with a ".." step.
std::u16string SafeSkinRelative(std::u16string_view name);

// Settings in INI files, one profile call per value and no cache of our own.
// Every function takes the file name first; reads answer the default when
// the file, section or key is missing or the value does not convert; a
// refused write raises Exception "Unable to write to %s" with the file name.
//
// Stored forms: Booleans "0" and "1"; integers as decimal text, or
// hexadecimal after "0x"/"0X" (three characters or more) or "$"; date-times
// as "yyyy-mm-dd hh:nn:ss" (the date alone at midnight), read back also from
// the user's locale form.
#pragma once
#include "RKSysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

// At most 4095 characters.
std::u16string IniReadString(const std::u16string& fileName, const std::u16string& section,
                             const std::u16string& key, const std::u16string& defaultValue);
// At most 2047 bytes (cut at a character boundary).
std::string IniReadStringA(const std::u16string& fileName, const std::string& section, const std::string& key,
                           const std::string& defaultValue);
int32_t IniReadInteger(const std::u16string& fileName, const std::u16string& section,
                       const std::u16string& key, int32_t defaultValue);
TDateTime IniReadDateTime(const std::u16string& fileName, const std::u16string& section,
                          const std::u16string& key, TDateTime defaultValue);
// Whether the key is among the key names of the section, case aside.
bool IniValueExists(const std::u16string& fileName, const std::u16string& section, const std::u16string& key);
// The key names of a section (as much as 16384 characters hold).
void IniReadSection(const std::u16string& fileName, const std::u16string& section,
                    std::vector<std::u16string>& keys);
void IniReadSectionA(const std::u16string& fileName, const std::string& section, std::vector<std::string>& keys);
// The names of the file's sections, in file order.
void IniReadSectionNames(const std::u16string& fileName, std::vector<std::u16string>& sections);

void IniWriteString(const std::u16string& fileName, const std::u16string& section, const std::u16string& key,
                    const std::u16string& value);
void IniWriteStringA(const std::u16string& fileName, const std::string& section, const std::string& key,
                     const std::string& value);
void IniWriteBool(const std::u16string& fileName, const std::u16string& section, const std::u16string& key,
                  bool value);
void IniWriteDateTime(const std::u16string& fileName, const std::u16string& section, const std::u16string& key,
                      TDateTime value);
void IniEraseSection(const std::u16string& fileName, const std::u16string& section);
// Asks the profile functions to write out what they hold of the file.
void IniUpdateFile(const std::u16string& fileName);

// The conversions behind the store, for its own use and its tests.
// A stored value read as the A, integer and date-time reads read it.
std::string IniTextToAnsi(const std::u16string& stored);
int32_t IniTextToInteger(const std::u16string& stored, int32_t defaultValue);
TDateTime IniTextToDateTime(const std::u16string& stored, TDateTime defaultValue);
// Optional blanks and sign, then decimal digits or "$" and up to eight
// hexadecimal digits (which may wrap to a negative value).
bool TryStrToInt(const std::string& text, int32_t& value);
// The stored form of a date-time.
std::string DateTimeToIniText(TDateTime value);
// The stored form, else the locale's short date and time forms.
bool TryIniTextToDateTime(const std::string& text, TDateTime& value);

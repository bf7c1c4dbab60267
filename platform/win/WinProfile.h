// INI profile functions with the Windows behaviour: section and key names
// compared without case, the default when absent, every write straight to the
// file, comments and blank lines kept when the file is rewritten. Files are
// read as UTF-16 when they begin with its byte-order mark, else as UTF-8, and
// written back in the encoding they had (UTF-8 for a new file).
#pragma once
#include "WinTypes.h"

// section null: the section names; key null: the key names of the section
// (each zero-terminated, the list ended by a second zero). Returns the number
// of characters copied, not counting the final zero.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                               LPWSTR buffer, DWORD size, LPCWSTR fileName);
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// "key=value" lines of a section, each zero-terminated, ended by a second zero.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
// key null erases the section; value null erases the key.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
// Replaces a section's keys by "key=value\0...\0\0"; null data erases it.
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR data, LPCWSTR fileName);

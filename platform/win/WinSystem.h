// Process-level services: tick counts, last-error codes, rounding helpers,
// unique temporary files, the documents folder and module paths.
#pragma once
#include "WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <string>

DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD GetLastError();
void SetLastError(DWORD code);
void Sleep(DWORD ms);
DWORD GetCurrentThreadId();

// (a * b) / c rounded half away from zero with a 64-bit intermediate; -1 when c is 0.
int MulDiv(int a, int b, int c);

namespace win {

// Rounds half to even, as the platform's float-to-integer conversions do.
long long RoundHalfEven(double v);

// Creates a new empty file with a unique, unpredictable name in dir (the
// system's temporary folder when empty); returns its path, empty on failure.
std::filesystem::path MakeTempFile(const std::filesystem::path& dir = {},
                                   const std::string& prefix = "reel");
// Creates a new empty directory with a unique name; empty on failure.
std::filesystem::path MakeTempDir(const std::filesystem::path& dir = {},
                                  const std::string& prefix = "reel");
std::filesystem::path TempFolder();

// Memory that can be had without swapping, in bytes (free memory and the
// caches the system can drop); 0 when not known.
uint64_t AvailableMemory();

// The cores this process may run on (its CPU affinity, which taskset or a
// container may narrow below the machine's count); at least 1.
int CoresGiven();

// The user's home: $HOME where it names a folder by its whole path, else
// the account's own from the user database, else (an account without one,
// or whose home is missing) a folder of this process's own that only the
// user can open. Never a folder all users share, where another user could
// make the settings and documents folders first.
std::filesystem::path HomeFolder();

// The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents).
std::filesystem::path DocumentsFolder();

// The running program's file and the file of the module holding an address
// (a shared library finds its own folder with a pointer to one of its functions).
std::filesystem::path ProgramPath();
std::filesystem::path ModulePath(const void* addressInModule);

} // namespace win

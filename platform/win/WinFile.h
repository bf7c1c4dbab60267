// Files with the Windows behaviour our code relies on: handles from
// CreateFileW with access and sharing rules (sharing is enforced between
// every opener that goes through this layer, by advisory locks), searches
// with wildcards, attributes, file times, temporary names, module paths,
// moving, the command line, ShellExecuteW and fixed file versions.
//
// Paths are POSIX paths and are passed through as given. Failures set the
// last-error code (GetLastError) to the Windows code of the cause; a cause
// the system gave (an errno) travels in the code with it (win::ErrorKind,
// win::SystemErrorText).
#pragma once
#include "WinTypes.h"

#include <string>

using HMODULE = void*;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// A file handle is never 0; failures answer this value.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(intptr_t(-1));

// 100-nanosecond intervals since 1601-01-01 (UTC unless said otherwise).
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAW) == 592);

// Opens or creates a file. Sharing: an opener that writes, or that lets no
// one else read, holds the file exclusively; any other holds it shared; a
// conflicting open fails with ERROR_SHARING_VIOLATION. A directory cannot be
// opened (ERROR_ACCESS_DENIED).
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, void* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Closes a file handle from CreateFileW.
BOOL CloseFileHandle(HANDLE file);
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped);
BOOL SetFilePointerEx(HANDLE file, LONGLONG distance, LONGLONG* newPosition, DWORD moveMethod);
BOOL GetFileSizeEx(HANDLE file, LONGLONG* size);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
// Creation time cannot be set on this system and is left as it is.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

// Attributes: directory; hidden for names beginning with "."; read-only when
// no one may write the file; archive for every other file.
DWORD GetFileAttributesW(LPCWSTR fileName);

// Searches a folder for names matching the pattern's last component ("*" and
// "?" wildcards, "*.*" matching every name, "." and ".." included), in name
// order. The handle is closed with FindClose.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);

// newName null (or empty) deletes the file. Without MOVEFILE_REPLACE_EXISTING
// an existing target fails with ERROR_ALREADY_EXISTS; across file systems the
// file is copied when MOVEFILE_COPY_ALLOWED is given.
BOOL MoveFileExW(LPCWSTR existingName, LPCWSTR newName, DWORD flags);

// The temporary folder with a trailing "/"; the length copied, or the length
// needed (with the terminating zero) when the buffer is too small.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
// unique 0: creates an empty file with a unique, unpredictable name in path
// (the name starts with up to three characters of prefix) and answers a
// non-zero number; otherwise only forms the name from prefix and unique in
// hexadecimal with ".tmp". buffer holds MAX_PATH characters; 0 on failure.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR buffer);
// module null: the program's file; otherwise the file of the module holding
// that address. The length copied; cut to size - 1 with
// ERROR_INSUFFICIENT_BUFFER when the buffer is too small; 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// The program's command line: its arguments separated by blanks, an argument
// holding blanks or control characters, or empty, in double quotes.
LPCWSTR GetCommandLineW();

FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
// MS-DOS date (day | month << 5 | (year - 1980) << 9) and time (seconds / 2 |
// minute << 5 | hour << 11); fails outside 1980-2107.
BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime);

constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_PNF = 3;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_NOASSOC = 31;
// operation null or "open": an executable file is started with the parameters
// (split by the command-line rules, never through a shell) in the directory;
// any other file, folder or address is handed to the desktop's opener
// (xdg-open). Above 32 means started; nothing is waited for.
INT_PTR ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                      LPCWSTR directory, INT showCommand);

// Fixed file versions. A program or library states its version with
// REEL_FILE_VERSION(major, minor, release, build) in one of its sources; the
// version block is then found in its file.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature; // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

#define REEL_FILE_VERSION(a, b, c, d)                                                    \
    extern "C" __attribute__((section(".reel_version"), used, visibility("hidden")))     \
    const VS_FIXEDFILEINFO reel_file_version_block = {                                   \
        0xFEEF04BDu, 0x00010000u, (DWORD(a) << 16) | DWORD(b), (DWORD(c) << 16) | DWORD(d), \
        (DWORD(a) << 16) | DWORD(b), (DWORD(c) << 16) | DWORD(d), 0x3Fu, 0, 0x40004u, 1, 0, 0, 0}

// The size of the version block of a file, 0 (ERROR_RESOURCE_TYPE_NOT_FOUND)
// when it has none. handle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, void* data);
// subBlock "\\" gives the VS_FIXEDFILEINFO of a block from GetFileVersionInfoW.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length);

namespace win {

// The code of a failure the system reported with an errno: the Windows
// code of its kind (ERROR_ACCESS_DENIED, ...) in the low 16 bits, the
// errno above them.
DWORD SystemError(DWORD kind, int err);
// The code for an errno value (SystemError with the kind that fits it);
// path, when given, tells a missing file from a missing folder.
DWORD ErrorFromErrno(int err, const std::string& path = {});
// The kind of failure a code names, the Windows code callers compare
// (ERROR_DISK_FULL, ...), whether or not the system's errno travels with it.
DWORD ErrorKind(DWORD code);
// The words for an error code: the system's own (strerror, as a sentence)
// where the code carries its errno, else the Windows text of the code.
std::string SystemErrorText(DWORD code);

} // namespace win

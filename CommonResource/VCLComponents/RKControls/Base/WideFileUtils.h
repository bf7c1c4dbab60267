// File, path, command-line and version functions on UTF-16 strings, and the
// platform flags fixed at start-up. "ANSI" text here is UTF-8.
#pragma once
#include "RKSysUtils.h"
#include "WinFile.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// Platform flags: the values of a current system.
extern const bool IsWinNT;
extern const bool IsWinXPOrLater;
extern const bool IsWinVista;

// ---- System call wrappers ----
HANDLE WideCreateFile(const std::u16string& fileName, DWORD desiredAccess, DWORD shareMode,
                      void* security, DWORD creationDisposition, DWORD flagsAndAttributes,
                      HANDLE templateFile);
HANDLE WideFindFirstFile(const std::u16string& pattern, WIN32_FIND_DATAW& data);
BOOL WideFindNextFile(HANDLE find, WIN32_FIND_DATAW& data);
// Empty names are passed as null (an empty new name deletes); the result is
// not reported.
void WideMoveFileEx(const std::u16string& existingName, const std::u16string& newName, DWORD flags);
DWORD WideFileGetAttr(const std::u16string& fileName);
std::u16string WideGetTempPath();
// unique 0 creates an empty file with a unique, unpredictable name; empty on
// failure.
std::u16string WideGetTempFileName(const std::u16string& path, const std::u16string& prefix, UINT unique);
// The file of the program (module null) or of the module holding an address;
// empty on failure.
std::u16string WideGetModuleFileName(HMODULE module);
// Empty strings are passed as null; above 32 means success.
INT_PTR WideShellExecute(HWND window, const std::u16string& operation, const std::u16string& file,
                         const std::u16string& parameters, const std::u16string& directory, INT showCommand);
BOOL WideGetFileVersionInfo(const std::u16string& fileName, DWORD handle, DWORD length, void* data);
DWORD WideGetFileVersionInfoSize(const std::u16string& fileName, DWORD* handle);

// ---- File functions ----
constexpr DWORD faReadOnly = 0x01;
constexpr DWORD faHidden = 0x02;
constexpr DWORD faSysFile = 0x04;
constexpr DWORD faDirectory = 0x10;
constexpr DWORD faArchive = 0x20;
constexpr DWORD faAnyFile = 0x3F;

// A file created or emptied: read and write, no sharing; INVALID_HANDLE_VALUE
// on failure.
HANDLE WideFileCreate(const std::u16string& fileName);
// An existing file; access from mode bits 0-1 (0 read, 1 write, 2 both),
// sharing from bits 4-7 ($00 and $10 none, $20 read, $30 write, $40 both).
// Other modes fail with ERROR_INVALID_PARAMETER.
HANDLE WideFileOpen(const std::u16string& fileName, uint16_t mode);
bool WideFileExists(const std::u16string& fileName);
bool WideDirectoryExists(const std::u16string& fileName);
// True exactly when an existing file cannot be opened for reading with read
// sharing.
bool IsFileLocked(const std::u16string& fileName);

struct TSearchRecW {
    int32_t DosTime = 0;   // local last-write time in MS-DOS form, date high
    int64_t FileSize = 0;
    int32_t Attributes = 0;
    std::u16string FileName;
    DWORD ExcludeMask = 0;
    HANDLE SearchHandle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW FindRecord {};
};

// 0 with the first entry matching pattern and attributes; hidden, system
// and directory entries only when attr asks for them. Otherwise the system's
// error code (ERROR_NO_MORE_FILES when entries exist but none qualifies).
int WideFindFirst(const std::u16string& pattern, int attr, TSearchRecW& rec);
void WideFindClose(TSearchRecW& rec);

// File time (UTC) to local date-time; 0 when it cannot be converted.
TDateTime FileTimeToDateTime(const FILETIME& fileTime);
// Local date-time to file time (UTC); both halves 0 when it cannot be converted.
FILETIME DateTimeToFileTime(TDateTime value);
// False for a missing path or a directory.
bool GetFileTimes(const std::string& fileName, TDateTime& creation, TDateTime& lastAccess,
                  TDateTime& lastWrite);
// A null time stays as it is. False when the file cannot be opened for
// writing or the times cannot be set.
bool WideSetFileTimes(const std::u16string& fileName, const TDateTime* creation,
                      const TDateTime* lastAccess, const TDateTime* lastWrite);
// The fixed file version, most significant word pair high; 0 without one.
uint64_t GetFileVersionNumber(const std::u16string& fileName);

// ---- Path functions (positions count from 1) ----
int WideLastDelimiter(const std::u16string& delimiters, const std::u16string& text);
std::u16string WideIncludeTrailingBackslash(const std::u16string& text);
// Up to and including the last "\" or ":".
std::u16string WideExtractFilePath(const std::u16string& fileName);
// The same without that final "\" unless it follows ":" or another "\".
std::u16string WideExtractFileDir(const std::u16string& fileName);
// After the last "\", ":" or "/".
std::u16string WideExtractFileName(const std::u16string& fileName);
// From the last "." when it comes after the last "\" and ":".
std::u16string WideExtractFileExt(const std::u16string& fileName);
std::u16string WideChangeFileExt(const std::u16string& fileName, const std::u16string& extension);

// Parameter index of a command line by the program's rules (see the .cpp);
// WideParamStr reads the program's own line, index 0 being its module path.
std::u16string WideParamStrOf(std::u16string_view commandLine, int index);
std::u16string WideParamStr(int index);
// The program's folder with a trailing "/".
std::u16string WideAppFolder();
// folderPath = the program's folder + subFolder; filePath = folderPath + "/"
// + fileName (the folders of this system are joined with "/").
void BuildAppSubPath(const std::u16string& subFolder, const std::u16string& fileName,
                     std::u16string& folderPath, std::u16string& filePath);
std::string BuildAppPathA(const std::string& name);
void BuildAppSubPathA(const std::string& subFolder, const std::string& name, std::string& folderPath,
                      std::string& filePath);

// printf-style formatting with a UTF-16 format; UTF-16 string arguments are
// taken as such.
namespace widefmt {
std::string ToUtf8(std::u16string_view s);
std::u16string ToUtf16(std::string_view s);
template <typename T>
T Arg(T v) { return v; }
inline std::string Arg(const std::string& s) { return s; }
inline std::string Arg(const std::u16string& s) { return ToUtf8(s); }
inline std::string Arg(const char16_t* s) { return ToUtf8(s ? std::u16string_view(s) : std::u16string_view()); }
template <typename T>
T Pass(const T& v) { return v; }
inline const char* Pass(const std::string& s) { return s.c_str(); }
} // namespace widefmt

template <typename... Args>
std::u16string WideFormatStr(const std::u16string& format, const Args&... args)
{
    const std::string fmt = widefmt::ToUtf8(format);
    return widefmt::ToUtf16([&](const auto&... converted) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        return Format(fmt.c_str(), widefmt::Pass(converted)...);
#pragma GCC diagnostic pop
    }(widefmt::Arg(args)...));
}

// The next token of text from position pos (from 1) up to a delimiter byte;
// pos moves past the delimiter. At the end: an empty token, pos unchanged.
std::string ExtractToken(const std::string& text, int& pos, std::string_view delimiters);

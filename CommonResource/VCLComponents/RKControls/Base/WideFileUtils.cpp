/*
 * Wraps system file calls for UTF-16 strings and builds file, time, path and command-line helpers
 * on them. The path functions share WideLastDelimiter, whose position, counted from 1, also serves
 * as the number of characters to keep. Command-line parameters are cut one after another by
 * NextParam, which moves a position along the line. The program's folder is derived from its
 * module path, and the functions that build paths below it start from there.
 */
#include "WideFileUtils.h"

#include "WinSystem.h"
#include "WinText.h"

#include <vector>

const bool IsWinNT = true;
const bool IsWinXPOrLater = true;
const bool IsWinVista = false;

namespace {

// The pointer is valid only while s lives unchanged, so it is meant to go straight into a call.
const WCHAR* OrNull(const std::u16string& s) { return s.empty() ? nullptr : s.c_str(); }

constexpr size_t kMaxParam = 8192;
// 1600 years of 365 days make 584000 days, and their 388 leap days bring the sum to 584388.
constexpr int64_t kMSecsTo1601 = int64_t(584388) * MSecsPerDay; // 0001-01-01 to 1601-01-01

} // namespace

std::string widefmt::ToUtf8(std::u16string_view s) { return win::ToUtf8(s); }
std::u16string widefmt::ToUtf16(std::string_view s) { return win::ToUtf16(s); }

// ---- System call wrappers ----

HANDLE WideCreateFile(const std::u16string& fileName, DWORD desiredAccess, DWORD shareMode,
                      void* security, DWORD creationDisposition, DWORD flagsAndAttributes,
                      HANDLE templateFile)
{
    return CreateFileW(fileName.c_str(), desiredAccess, shareMode, security, creationDisposition,
                       flagsAndAttributes, templateFile);
}

HANDLE WideFindFirstFile(const std::u16string& pattern, WIN32_FIND_DATAW& data)
{
    return FindFirstFileW(pattern.c_str(), &data);
}

BOOL WideFindNextFile(HANDLE find, WIN32_FIND_DATAW& data) { return FindNextFileW(find, &data); }

void WideMoveFileEx(const std::u16string& existingName, const std::u16string& newName, DWORD flags)
{
    MoveFileExW(OrNull(existingName), OrNull(newName), flags);
}

DWORD WideFileGetAttr(const std::u16string& fileName) { return GetFileAttributesW(fileName.c_str()); }

std::u16string WideGetTempPath()
{
    WCHAR buffer[262] = {};
    const DWORD n = GetTempPathW(262, buffer);
    // When the buffer is too small, GetTempPathW returns the size it needs instead of a length, so
    // a result of 262 or more means there is no usable text.
    return n == 0 || n >= 262 ? std::u16string() : std::u16string(buffer, n);
}

std::u16string WideGetTempFileName(const std::u16string& path, const std::u16string& prefix, UINT unique)
{
    WCHAR buffer[MAX_PATH + 1] = {};
    if (GetTempFileNameW(path.c_str(), prefix.c_str(), unique, buffer) == 0)
        return {};
    return std::u16string(win::View(buffer));
}

std::u16string WideGetModuleFileName(HMODULE module)
{
    WCHAR buffer[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH + 1);
    // The length is measured from the text itself; n only tells failure, which gives an empty
    // string.
    return std::u16string(buffer, n == 0 ? 0 : win::StrLen(buffer));
}

INT_PTR WideShellExecute(HWND window, const std::u16string& operation, const std::u16string& file,
                         const std::u16string& parameters, const std::u16string& directory, INT showCommand)
{
    return ShellExecuteW(window, OrNull(operation), OrNull(file), OrNull(parameters), OrNull(directory),
                         showCommand);
}

BOOL WideGetFileVersionInfo(const std::u16string& fileName, DWORD handle, DWORD length, void* data)
{
    return GetFileVersionInfoW(fileName.c_str(), handle, length, data);
}

DWORD WideGetFileVersionInfoSize(const std::u16string& fileName, DWORD* handle)
{
    return GetFileVersionInfoSizeW(fileName.c_str(), handle);
}

// ---- File functions ----

HANDLE WideFileCreate(const std::u16string& fileName)
{
    return WideCreateFile(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE WideFileOpen(const std::u16string& fileName, uint16_t mode)
{
    static const DWORD access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    static const DWORD sharing[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE};
    // Mode 0x42 gives a = 2 and s = 4: read and write access, with both kinds of sharing. The two
    // fields can reach 3 and 15, beyond the ends of the tables, so they are checked before they
    // serve as indexes. The remaining mode bits are ignored.
    const unsigned a = mode & 0x3;
    const unsigned s = (mode & 0xF0) >> 4;
    if (a > 2 || s > 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return WideCreateFile(fileName, access[a], sharing[s], nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
}

bool WideFileExists(const std::u16string& fileName)
{
    const DWORD attrs = WideFileGetAttr(fileName);
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool WideDirectoryExists(const std::u16string& fileName)
{
    const DWORD attrs = WideFileGetAttr(fileName);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
    // test a missing path would pass for a directory.
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFileLocked(const std::u16string& fileName)
{
    // An empty name, or one of blanks and control characters alone, counts as not locked and never
    // reaches the system.
    bool blank = true;
    for (char16_t c : fileName)
        blank = blank && c <= u' ';
    if (blank || !WideFileExists(fileName))
        return false;
    HANDLE h = WideCreateFile(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Any cause of failure counts as locked: missing read permission as well as a handle that
    // another program holds open for writing.
    if (h == INVALID_HANDLE_VALUE)
        return true;
    CloseFileHandle(h);
    return false;
}

int WideFindFirst(const std::u16string& pattern, int attr, TSearchRecW& rec)
{
    constexpr DWORD kSpecial = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    // Only hidden, system and directory entries can be excluded; read-only and archive ones pass
    // whatever attr says. For attr = faDirectory (0x10) the mask is 0x06, so plain folders are
    // found but hidden ones are skipped.
    rec.ExcludeMask = ~DWORD(attr) & kSpecial;
    rec.SearchHandle = WideFindFirstFile(pattern, rec.FindRecord);
    if (rec.SearchHandle == INVALID_HANDLE_VALUE)
        return int(GetLastError());
    while (rec.FindRecord.dwFileAttributes & rec.ExcludeMask) {
        if (!WideFindNextFile(rec.SearchHandle, rec.FindRecord)) {
            // The error is fetched before the search is closed, since closing may overwrite it.
            // After success the handle stays open, and the caller has to end the search with
            // WideFindClose.
            const DWORD error = GetLastError();
            WideFindClose(rec);
            return int(error);
        }
    }
    const WIN32_FIND_DATAW& f = rec.FindRecord;
    FILETIME local {};
    WORD date = 0;
    WORD time = 0;
    // If the local time cannot be worked out, date and time stay 0 and so does DosTime.
    if (FileTimeToLocalFileTime(&f.ftLastWriteTime, &local))
        FileTimeToDosDateTime(&local, &date, &time);
    rec.DosTime = int32_t((DWORD(date) << 16) | time);
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // Halves of 1 and 5 give 4294967301 bytes.
    rec.FileSize = int64_t((uint64_t(f.nFileSizeHigh) << 32) | f.nFileSizeLow);
    rec.Attributes = int32_t(f.dwFileAttributes);
    rec.FileName = std::u16string(win::View(f.cFileName));
    return 0;
}

void WideFindClose(TSearchRecW& rec)
{
    if (rec.SearchHandle != INVALID_HANDLE_VALUE) {
        FindClose(rec.SearchHandle);
        // Resetting the handle lets a second call do nothing instead of closing the same search
        // twice.
        rec.SearchHandle = INVALID_HANDLE_VALUE;
    }
}

TDateTime FileTimeToDateTime(const FILETIME& fileTime)
{
    FILETIME local {};
    if (!FileTimeToLocalFileTime(&fileTime, &local))
        return 0;
    const int64_t ticks = int64_t((uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime);
    if (ticks < 0)
        return 0;
    // File times count units of 100 nanoseconds from 1601, 10000 to the millisecond; what is left
    // below a millisecond is dropped. One day is 864000000000 ticks, or 86400000 milliseconds,
    // before the shift to year 1.
    return MSecsToDateTime(ticks / 10000 + kMSecsTo1601);
}

// The range test is written as a negation so that NaN, for which both comparisons are false, is
// turned away before any integer arithmetic.
FILETIME DateTimeToFileTime(TDateTime value)
{
    // 0001-01-01 up to 9999-12-31, as far as a date-time reaches.
    if (!(value >= -693593.0 && value < 2958466.0))
        return FILETIME{0, 0};
    // Dates from year 1 to 1600 pass the range test but lie before the start of file times, so
    // they come out negative here and yield zero halves.
    const int64_t msecs = DateTimeToMSecs(value) - kMSecsTo1601;
    if (msecs < 0)
        return FILETIME{0, 0};
    const uint64_t ticks = uint64_t(msecs) * 10000;
    const FILETIME local{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
    FILETIME utc {};
    if (!LocalFileTimeToFileTime(&local, &utc))
        return FILETIME{0, 0};
    return utc;
}

bool GetFileTimes(const std::string& fileName, TDateTime& creation, TDateTime& lastAccess,
                  TDateTime& lastWrite)
{
    WIN32_FIND_DATAW data {};
    // The directory entry supplies all three times without opening the file itself. Since this is
    // a search, a name with wildcards takes the first match. The data is a copy, so the handle can
    // be closed before it is used.
    HANDLE find = FindFirstFileW(win::ToUtf16(fileName).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    creation = FileTimeToDateTime(data.ftCreationTime);
    lastAccess = FileTimeToDateTime(data.ftLastAccessTime);
    lastWrite = FileTimeToDateTime(data.ftLastWriteTime);
    return true;
}

bool WideSetFileTimes(const std::u16string& fileName, const TDateTime* creation,
                      const TDateTime* lastAccess, const TDateTime* lastWrite)
{
    // Offering read sharing alone makes the open fail while another handle has the file open for
    // writing.
    HANDLE h = WideCreateFile(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME c {}, a {}, w {};
    if (creation)
        c = DateTimeToFileTime(*creation);
    if (lastAccess)
        a = DateTimeToFileTime(*lastAccess);
    if (lastWrite)
        w = DateTimeToFileTime(*lastWrite);
    const BOOL ok = SetFileTime(h, creation ? &c : nullptr, lastAccess ? &a : nullptr, lastWrite ? &w : nullptr);
    CloseFileHandle(h);
    return ok != FALSE;
}

uint64_t GetFileVersionNumber(const std::u16string& fileName)
{
    DWORD handle = 0;
    const DWORD size = WideGetFileVersionInfoSize(fileName, &handle);
    if (size == 0)
        return 0;
    std::vector<char> block(size);
    if (!WideGetFileVersionInfo(fileName, handle, size, block.data()))
        return 0;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    // info points into block, so the numbers must be taken out before block is destroyed.
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    return (uint64_t(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
}

// ---- Path functions ----

int WideLastDelimiter(const std::u16string& delimiters, const std::u16string& text)
{
    // For the delimiters "\" and ":" the text "C:\a\b.txt" gives 5. Keeping 5 characters leaves
    // "C:\a\", and skipping 5 leaves "b.txt"; 0 means no delimiter was found.
    for (size_t i = text.size(); i > 0; --i) {
        if (delimiters.find(text[i - 1]) != std::u16string::npos)
            return int(i);
    }
    return 0;
}

std::u16string WideIncludeTrailingBackslash(const std::u16string& text)
{
    if (!text.empty() && text.back() == u'\\')
        return text;
    // Empty text also comes here and becomes a lone "\".
    return text + u'\\';
}

std::u16string WideExtractFilePath(const std::u16string& fileName)
{
    return fileName.substr(0, size_t(WideLastDelimiter(u"\\:", fileName)));
}

std::u16string WideExtractFileDir(const std::u16string& fileName)
{
    int i = WideLastDelimiter(u"\\:", fileName);
    // "C:\a\b.txt" loses its last backslash and gives "C:\a", while "C:\b.txt" keeps it and gives
    // "C:\", because "C:" alone would mean the drive's current folder. The test i > 1 guards the
    // index i - 2 and leaves the root in "\b.txt" whole.
    if (i > 1 && fileName[size_t(i) - 1] == u'\\' && fileName[size_t(i) - 2] != u'\\'
        && fileName[size_t(i) - 2] != u':')
        --i;
    return fileName.substr(0, size_t(i));
}

std::u16string WideExtractFileName(const std::u16string& fileName)
{
    return fileName.substr(size_t(WideLastDelimiter(u"\\:/", fileName)));
}

std::u16string WideExtractFileExt(const std::u16string& fileName)
{
    // The path delimiters are searched along with the dot, so in "a.b\c" the backslash is met
    // first and the dot of the folder is not taken for an extension.
    const int i = WideLastDelimiter(u".\\:", fileName);
    if (i > 0 && fileName[size_t(i) - 1] == u'.')
        return fileName.substr(size_t(i) - 1);
    return {};
}

std::u16string WideChangeFileExt(const std::u16string& fileName, const std::u16string& extension)
{
    int i = WideLastDelimiter(u".\\:", fileName);
    // Without an extension, i is set one past the end so that the whole name is kept: "a.b\c" with
    // ".ini" becomes "a.b\c.ini". The new extension must bring its own dot, and an empty one just
    // removes the old.
    if (i == 0 || fileName[size_t(i) - 1] != u'.')
        i = int(fileName.size()) + 1;
    return fileName.substr(0, size_t(i) - 1) + extension;
}

namespace {

// Reads one parameter from pos: blanks, control characters and pairs of
// double quotes are skipped; a double quote opens a run that keeps blanks,
// the quotes themselves dropped; at most kMaxParam characters are kept, the
// rest being read from there for the next parameter.
std::u16string NextParam(std::u16string_view line, size_t& pos)
{
    const size_t n = line.size();
    for (;;) {
        while (pos < n && line[pos] != 0 && line[pos] <= u' ')
            ++pos;
        // A pair of quotes at the start is passed over, so an empty quoted argument does not count
        // as a parameter: after "" abc the answer is abc.
        if (pos + 1 < n && line[pos] == u'"' && line[pos + 1] == u'"')
            pos += 2;
        else
            break;
    }
    std::u16string param;
    // Quotes may open in the middle of a parameter: ab"c d"e gives abc de. A zero character ends
    // the parameter, and since the skipping above stops at it too, later calls get no further.
    while (pos < n && line[pos] > u' ' && param.size() < kMaxParam) {
        if (line[pos] == u'"') {
            ++pos;
            while (pos < n && line[pos] != 0 && line[pos] != u'"' && param.size() < kMaxParam)
                param += line[pos++];
            // At the limit the position stays where it is, even on a closing quote, and the next
            // parameter starts from there.
            if (param.size() >= kMaxParam)
                break;
            if (pos < n && line[pos] == u'"')
                ++pos;
        } else {
            param += line[pos++];
        }
    }
    return param;
}

} // namespace

std::u16string WideParamStrOf(std::u16string_view commandLine, int index)
{
    size_t pos = 0;
    // The first parameter is the program name, index 0. For the line prog "a b" c, index 1 gives a
    // b, index 2 gives c, and index 3 an empty string, as the first empty result ends the loop.
    std::u16string param = NextParam(commandLine, pos);
    for (int i = 1; i <= index; ++i) {
        param = NextParam(commandLine, pos);
        if (param.empty())
            break;
    }
    return param;
}

std::u16string WideParamStr(int index)
{
    // The command line holds the program name as it was typed, perhaps without a folder, so index
    // 0 asks the system for the module path.
    if (index == 0)
        return WideGetModuleFileName(nullptr);
    return WideParamStrOf(win::View(GetCommandLineW()), index);
}

std::u16string WideAppFolder()
{
    const std::u16string program = WideGetModuleFileName(nullptr);
    const size_t slash = program.rfind(u'/');
    // The slash is kept, so names can be appended directly; a path without one falls back to the
    // current folder.
    return slash == std::u16string::npos ? std::u16string(u"./") : program.substr(0, slash + 1);
}

void BuildAppSubPath(const std::u16string& subFolder, const std::u16string& fileName,
                     std::u16string& folderPath, std::u16string& filePath)
{
    folderPath = WideAppFolder() + subFolder;
    filePath = folderPath;
    // folderPath gets no slash of its own: "/opt/app/" with "data" and "x.ini" gives
    // "/opt/app/data" and "/opt/app/data/x.ini". An empty subFolder leaves the folder's slash in
    // place, and no second one is added.
    if (filePath.empty() || filePath.back() != u'/')
        filePath += u'/';
    filePath += fileName;
}

std::string BuildAppPathA(const std::string& name) { return win::ToUtf8(WideAppFolder()) + name; }

void BuildAppSubPathA(const std::string& subFolder, const std::string& name, std::string& folderPath,
                      std::string& filePath)
{
    std::u16string folder, file;
    BuildAppSubPath(win::ToUtf16(subFolder), win::ToUtf16(name), folder, file);
    folderPath = win::ToUtf8(folder);
    filePath = win::ToUtf8(file);
}

std::string ExtractToken(const std::string& text, int& pos, std::string_view delimiters)
{
    if (pos < 1)
        pos = 1;
    const int start = pos;
    const int length = int(text.size());
    // With "a,b" and a comma, the calls give "a" with pos 3, then "b" with pos 4, then an empty
    // token with pos still 4. Two delimiters in a row also give an empty token, so a caller's loop
    // must end when pos exceeds the text length, not at an empty token. A delimiter at the very
    // end is not followed by another token.
    while (pos <= length) {
        if (delimiters.find(text[size_t(pos) - 1]) != std::string_view::npos) {
            std::string token = text.substr(size_t(start) - 1, size_t(pos - start));
            ++pos;
            return token;
        }
        if (pos == length) {
            ++pos;
            return text.substr(size_t(start) - 1);
        }
        ++pos;
    }
    return {};
}

// File handles over POSIX descriptors; sharing rules through flock().
#include "WinFile.h"
#include "WinSystem.h"
#include "WinText.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Null and INVALID_HANDLE_VALUE become -1, which the POSIX calls refuse with EBADF, so most
// callers need no check of their own.
int FdOf(HANDLE h)
{
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return -1;
    return int(reinterpret_cast<intptr_t>(h) - 1);
}

// One is added so that descriptor 0 does not become the null handle: descriptor 3 travels as 4 and
// FdOf takes the one off again.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(intptr_t(fd) + 1); }

// A bare file name has no parent part and counts as present, since it lies in the current folder.
// The error_code overload keeps a failed lookup from throwing; it answers false.
bool ParentExists(const std::string& path)
{
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code ec;
    return fs::is_directory(parent, ec);
}

// The path matters only for ENOENT, which POSIX gives for a missing file and a missing folder
// alike. For "/a/b.txt" without a folder "/a" the answer is ERROR_PATH_NOT_FOUND; with it, or with
// no path given, ERROR_FILE_NOT_FOUND.
DWORD KindOfErrno(int err, const std::string& path)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return path.empty() || ParentExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    default: return ERROR_GEN_FAILURE;
    }
}

} // namespace

namespace win {

// Packs the errno into the upper 16 bits above the Windows code: ERROR_ACCESS_DENIED (5) with
// errno 13 gives 0x000D0005. An errno that is zero, negative or too large for 16 bits is left out.
DWORD SystemError(DWORD kind, int err)
{
    return err > 0 && err <= 0xFFFF ? kind | DWORD(err) << 16 : kind;
}

// Takes the errno off again. Code that compares a last error with an ERROR_ constant has to go
// through this, or 0x000D0005 would not match 5.
DWORD ErrorKind(DWORD code)
{
    return code & 0xFFFF;
}

DWORD ErrorFromErrno(int err, const std::string& path)
{
    return SystemError(KindOfErrno(err, path), err);
}

// A packed errno wins, because its text is more exact than that of the Windows code it was folded
// into. Only codes with an empty upper half reach the table.
std::string SystemErrorText(DWORD code)
{
    if (const int err = int(code >> 16))
        return std::generic_category().message(err) + ".";
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_WRITE_FAULT: return "The system cannot write to the specified device.";
    case ERROR_READ_FAULT: return "The system cannot read from the specified device.";
    case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
    case ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another process.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
    case ERROR_RESOURCE_TYPE_NOT_FOUND:
        return "The specified resource type cannot be found in the image file.";
    default: return "Unknown error " + std::to_string(code) + ".";
    }
}

} // namespace win

// Opens, then locks, then truncates, and sets the last error on success too. The unnamed
// parameters have no effect.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, void*,
                   DWORD creationDisposition, DWORD, HANDLE)
{
    const std::string path = win::ToUtf8(win::View(fileName));
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = desiredAccess & GENERIC_READ;
    const bool write = desiredAccess & GENERIC_WRITE;
    // Neither read nor write asked for still opens read-only, enough to query size and times.
    int flags = O_CLOEXEC | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    bool truncate = false;
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    // No O_TRUNC here: the file is emptied only once the lock is held, or a refused open would
    // already have wiped a file that another holder is using.
    case CREATE_ALWAYS: flags |= O_CREAT; truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    if (truncate && !write) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Must come before open(), which may create the file and so hide whether it was there. It also
    // catches folders, which open() would accept for reading.
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        SetLastError(win::SystemError(ERROR_ACCESS_DENIED, EISDIR));
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastError(win::ErrorFromErrno(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    // An open without read or write access takes no lock, so it succeeds beside an exclusive
    // holder.
    if (desiredAccess != 0) {
        // Readers that share reading take a shared lock and coexist; a writer, or a reader that
        // does not share reading, needs the file alone. FILE_SHARE_WRITE is not looked at. LOCK_NB
        // makes a conflict fail at once instead of waiting.
        const bool exclusive = write || !(shareMode & FILE_SHARE_READ);
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            ::close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        // Saved first, because close() may change errno.
        const int err = errno;
        ::close(fd);
        SetLastError(win::ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    // For these two dispositions a successful open of an existing file still reports
    // ERROR_ALREADY_EXISTS, so success is judged by the handle and not by the last error.
    const bool reportExisting =
        existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return HandleOf(fd);
}

BOOL CloseFileHandle(HANDLE file)
{
    const int fd = FdOf(file);
    if (fd < 0 || ::close(fd) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Reads on until the request is met or the file ends. The end is no error: with 30 bytes left, a
// request for 100 gets 30, then 0, and returns TRUE with a count of 30. After a failure the count
// stays 0, even if some bytes had already reached the buffer.
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void*)
{
    if (read)
        *read = 0;
    const int fd = FdOf(file);
    size_t done = 0;
    while (done < toRead) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // read() answers EBADF also for a descriptor opened only for writing, which Windows
            // callers know as access denied; the errno stays in the upper half.
            SetLastError(errno == EBADF ? win::SystemError(ERROR_ACCESS_DENIED, errno) : win::ErrorFromErrno(errno));
            return FALSE;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    if (read)
        *read = DWORD(done);
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void*)
{
    if (written)
        *written = 0;
    const int fd = FdOf(file);
    size_t done = 0;
    while (done < toWrite) {
        const ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetLastError(errno == EBADF ? win::SystemError(ERROR_ACCESS_DENIED, errno) : win::ErrorFromErrno(errno));
            // Unlike ReadFile, a failure reports what got through: if the disk fills after 4096 of
            // 10000 bytes, the count is 4096 and the return FALSE.
            if (written)
                *written = DWORD(done);
            return FALSE;
        }
        done += size_t(n);
    }
    if (written)
        *written = DWORD(done);
    return TRUE;
}

// The distance may be negative. A target before the start of the file fails with EINVAL, reported
// as ERROR_INVALID_PARAMETER, and the position does not move.
BOOL SetFilePointerEx(HANDLE file, LONGLONG distance, LONGLONG* newPosition, DWORD moveMethod)
{
    const int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(FdOf(file), off_t(distance), whence);
    if (pos < 0) {
        SetLastError(win::ErrorFromErrno(errno));
        return FALSE;
    }
    if (newPosition)
        *newPosition = pos;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LONGLONG* size)
{
    struct stat st {};
    if (::fstat(FdOf(file), &st) != 0) {
        SetLastError(win::ErrorFromErrno(errno));
        return FALSE;
    }
    *size = st.st_size;
    return TRUE;
}

// Makes the current position the file's length, so it can also grow the file: at position 100 in a
// file of 40 bytes, 60 zero bytes are added.
BOOL SetEndOfFile(HANDLE file)
{
    const int fd = FdOf(file);
    const off_t pos = ::lseek(fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(fd, pos) != 0) {
        // ftruncate() answers EINVAL or EBADF for a descriptor not open for writing, hence access
        // denied.
        SetLastError(errno == EINVAL || errno == EBADF ? win::SystemError(ERROR_ACCESS_DENIED, errno)
                                                     : win::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    if (::fsync(FdOf(file)) != 0) {
        SetLastError(win::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

namespace {

constexpr long long kUnixEpochIn100ns = 116444736000000000LL; // 1601 -> 1970

// Joined unsigned, then made signed: a value with the top bit set comes out negative, which
// FileTimeToDosDateTime refuses.
long long Ticks(const FILETIME& ft) { return static_cast<long long>((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime); }

FILETIME FromTicks(long long t)
{
    return FILETIME{DWORD(uint64_t(t) & 0xFFFFFFFFu), DWORD(uint64_t(t) >> 32)};
}

// Division rounds toward zero, but a timespec needs nanoseconds that are not negative. One tick
// before 1970 gives second 0 and rest -1, which becomes second -1 and rest 9999999, that is
// 999999900 ns.
timespec ToTimespec(const FILETIME& ft)
{
    const long long t = Ticks(ft) - kUnixEpochIn100ns;
    long long sec = t / 10000000;
    long long rest = t % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --sec;
    }
    return timespec{time_t(sec), long(rest * 100)};
}

} // namespace

// Anything below 100 ns is dropped: 250 ns count as 2 ticks.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds)
{
    return FromTicks(seconds * 10000000 + nanoseconds / 100 + kUnixEpochIn100ns);
}

// The creation time is ignored, as futimens() sets only access and modification time, in that
// order. UTIME_OMIT leaves a time alone when its pointer is null.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (lastAccess)
        times[0] = ToTimespec(*lastAccess);
    if (lastWrite)
        times[1] = ToTimespec(*lastWrite);
    if (::futimens(FdOf(file), times) != 0) {
        SetLastError(win::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH makes statx() look at the descriptor itself.
    if (::statx(FdOf(file), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        SetLastError(win::ErrorFromErrno(errno));
        return FALSE;
    }
    // Not every file system records a birth time. The status change time stands in for it then,
    // and that one moves with later changes such as a chmod.
    const auto& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    if (creation)
        *creation = FileTimeFromUnix(born.tv_sec, born.tv_nsec);
    if (lastAccess)
        *lastAccess = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    if (lastWrite)
        *lastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    return TRUE;
}

namespace {

// The local time zone's offset in 100-ns units at a UTC instant.
bool LocalOffset(long long utcTicks, long long* offset)
{
    const time_t t = time_t((utcTicks - kUnixEpochIn100ns) / 10000000);
    tm local {};
    if (!localtime_r(&t, &local))
        return false;
    *offset = static_cast<long long>(local.tm_gmtoff) * 10000000;
    return true;
}

} // namespace

// Uses the offset in force at that instant, not today's, so summer and winter times each get their
// own. Two hours east adds 72000000000 ticks.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime)
{
    long long offset = 0;
    const long long t = Ticks(*fileTime);
    if (!LocalOffset(t, &offset)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = FromTicks(t + offset);
    return TRUE;
}

// Say the zone goes from +1 to +2 at 01:00 UTC and the local time is 01:30. Taken as UTC, 01:30
// gives +2; going back two hours gives 23:30 UTC, where the offset is +1; the result is 00:30 UTC,
// which is right.
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime)
{
    const long long local = Ticks(*localFileTime);
    long long offset = 0;
    // The offset at the local instant taken as UTC, then corrected once so
    // that times near a change of offset land on the right side.
    if (!LocalOffset(local, &offset) || !LocalOffset(local - offset, &offset)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = FromTicks(local - offset);
    return TRUE;
}

// Packs the time as it stands, without a zone change; a caller that wants local time converts it
// with FileTimeToLocalFileTime first.
BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime)
{
    const long long t = Ticks(*fileTime);
    if (t < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const time_t secs = time_t((t - kUnixEpochIn100ns) / 10000000 - (t < kUnixEpochIn100ns ? 1 : 0));
    tm parts {};
    // The year has seven bits counted from 1980, so 1980 to 2107 fit; tm_year counts from 1900.
    // Seconds are halved to fit five bits, losing odd ones. 2024-03-15 13:45:30 gives the date 15
    // + (3 << 5) + (44 << 9) = 0x586F and the time 15 + (45 << 5) + (13 << 11) = 0x6DAF.
    if (!gmtime_r(&secs, &parts) || parts.tm_year < 80 || parts.tm_year > 207) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fatDate = WORD(parts.tm_mday | ((parts.tm_mon + 1) << 5) | ((parts.tm_year - 80) << 9));
    *fatTime = WORD(parts.tm_sec / 2 | (parts.tm_min << 5) | (parts.tm_hour << 11));
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName)
{
    const std::string path = win::ToUtf8(win::View(fileName));
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        // stat() is not called for an empty path, so errno would be left over from something else;
        // ENOENT takes its place.
        SetLastError(win::ErrorFromErrno(path.empty() ? ENOENT : errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attrs = 0;
    const std::string name = fs::path(path).filename().string();
    if (S_ISDIR(st.st_mode))
        attrs |= FILE_ATTRIBUTE_DIRECTORY;
    // A leading dot marks a hidden file, but "." and ".." are folder references and not hidden
    // names.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attrs |= FILE_ATTRIBUTE_HIDDEN;
    // Read-only means that nobody has a write bit: mode 0444 is, 0464 is not. Whether this process
    // may write is not asked.
    if (!S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attrs |= FILE_ATTRIBUTE_READONLY;
    if (!S_ISDIR(st.st_mode))
        attrs |= FILE_ATTRIBUTE_ARCHIVE;
    return attrs;
}

// An empty new name deletes the file. Otherwise rename() does the move, with a copy as the way
// across file systems.
BOOL MoveFileExW(LPCWSTR existingName, LPCWSTR newName, DWORD flags)
{
    const std::string from = win::ToUtf8(win::View(existingName));
    const std::string to = win::ToUtf8(win::View(newName));
    std::error_code ec;
    if (to.empty()) {
        if (!fs::remove(from, ec)) {
            // remove() answers false without an error when there was nothing to delete.
            SetLastError(ec ? win::ErrorFromErrno(ec.value(), from) : ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        return TRUE;
    }
    struct stat st {};
    // lstat() looks at a link itself, as rename() moves the link and not its target.
    if (::lstat(from.c_str(), &st) != 0) {
        SetLastError(win::ErrorFromErrno(errno, from));
        return FALSE;
    }
    // rename() replaces an existing file without asking, so the refusal has to come first.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::access(to.c_str(), F_OK) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return TRUE;
    // Only a move between file systems (EXDEV) goes on to the copy, and only if the caller allows
    // it and the source is no folder, which copy_file() cannot copy.
    if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) {
        SetLastError(win::ErrorFromErrno(errno, to));
        return FALSE;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    // The source goes only after the copy has succeeded.
    if (ec || !fs::remove(from, ec)) {
        SetLastError(win::ErrorFromErrno(ec.value(), to));
        return FALSE;
    }
    return TRUE;
}

namespace {

// Returns the length without the terminator when the text fits, else the size needed with it,
// writing nothing. "abc" with size 4 is copied and gives 3; with size 3 it gives 4.
DWORD CopyPath(const std::u16string& text, LPWSTR buffer, DWORD size)
{
    if (!buffer || size <= text.size())
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    return DWORD(text.size());
}

} // namespace

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer)
{
    std::string dir = win::TempFolder().string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return CopyPath(win::ToUtf16(dir), buffer, bufferLength);
}

// With unique 0 a file is really made; with another value only the name is put together, and
// nothing is created or checked. The buffer must hold MAX_PATH characters.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR buffer)
{
    const std::u16string prefix3(win::View(prefix).substr(0, 3));
    const fs::path dir = win::ToUtf8(win::View(path));
    std::u16string name;
    UINT answer = unique;
    if (unique == 0) {
        const fs::path made = win::MakeTempFile(dir, win::ToUtf8(prefix3));
        if (made.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        name = win::ToUtf16(made.string());
        // Zero would mean failure, so the lowest bit is set: the answer is odd, from 1 to 65535.
        answer = UINT(std::hash<std::string>{}(made.string()) & 0xFFFF) | 1;
    } else {
        char hex[16];
        // Only the low 16 bits enter the name: 0x1A2B3 with the prefix "abc" gives "abcA2B3.tmp".
        std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFF);
        name = win::ToUtf16((dir / (win::ToUtf8(prefix3) + hex + ".tmp")).string());
    }
    // MAX_PATH includes the terminator, so a name of exactly that length is refused; CopyPath
    // below then has room.
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    CopyPath(name, buffer, MAX_PATH);
    return answer;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    const fs::path file = module ? win::ModulePath(module) : win::ProgramPath();
    const std::u16string text = win::ToUtf16(file.string());
    if (text.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Must come before the branch below, where size - 1 would wrap round to a huge count.
    if (size == 0)
        return 0;
    // Unlike CopyPath, a short buffer gets the beginning of the path: 10 characters into size 10
    // leave 9 and a terminator, and the return equals the size.
    if (text.size() >= size) {
        std::memcpy(buffer, text.data(), (size - 1) * sizeof(WCHAR));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return CopyPath(text, buffer, size);
}

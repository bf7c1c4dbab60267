#include "WinOwnedNames.h"

#include "WinNewNames.h"
#include "WinSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAlnum(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A number of 1 to max digits without a leading zero, read from text at at.
bool ReadNumber(const std::string& text, size_t& at, size_t maxDigits, long long& value)
{
    const size_t from = at;
    value = 0;
    while (at < text.size() && IsDigit(text[at]) && at - from < maxDigits)
        value = value * 10 + (text[at++] - '0');
    return at > from && text[from] != '0';
}

bool IsTail(const std::string& tail, NameTail kind)
{
    switch (kind) {
    case NameTail::Random:
        return tail.size() == kRandomTailLength && std::all_of(tail.begin(), tail.end(), IsAlnum);
    case NameTail::Stamp: {
        // YYYY-MM-DD-HHMMSS, then -n (2 and up) for a next free name.
        static const char shape[] = "dddd-dd-dd-dddddd";
        const size_t length = sizeof shape - 1;
        if (tail.size() < length)
            return false;
        for (size_t i = 0; i < length; ++i)
            if (shape[i] == 'd' ? !IsDigit(tail[i]) : tail[i] != shape[i])
                return false;
        if (tail.size() == length)
            return true;
        size_t at = length + 1;
        long long n = 0;
        return tail[length] == '-' && ReadNumber(tail, at, 4, n) && at == tail.size() && n >= 2;
    }
    }
    return false;
}

bool Mine(const struct stat& st)
{
    return st.st_uid == ::geteuid();
}

std::string Why(const fs::path& path, int error)
{
    return path.string() + ": " + std::strerror(error);
}

// The entry name of the folder dirFd as a mark: its descriptor, with the
// lock taken when its maker is gone (state Gone), or -1 with the state.
int OpenMark(int dirFd, const std::string& name, bool withText, MarkState& state)
{
    state = MarkState::None;
    struct stat seen {};
    if (::fstatat(dirFd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) || !Mine(seen))
        return -1;
    // Never blocks (a FIFO put in its place), never follows a link.
    Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || st.st_ino != seen.st_ino || st.st_dev != seen.st_dev ||
        !S_ISREG(st.st_mode) || !Mine(st))
        return -1;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            state = MarkState::Live;
        return -1;
    }
    // Read under the lock: a maker writes the text only once it holds the
    // lock, so a mark taken in the moment between its making and its locking
    // is empty and no mark. A block locked itself holds its data once it has
    // a size.
    if (withText) {
        const size_t length = sizeof kOwnerMarkText - 1;
        char text[sizeof kOwnerMarkText] = {};
        if (st.st_size != off_t(length) || ::pread(fd.get(), text, length + 1, 0) != ssize_t(length) ||
            std::memcmp(text, kOwnerMarkText, length) != 0)
            return -1;
    } else if (st.st_size == 0) {
        return -1;
    }
    state = MarkState::Gone;
    return fd.release();
}

// The names in the folder open as fd but "." and ".."; false (errno telling
// why) when it cannot be read.
bool Names(int fd, std::vector<std::string>& names)
{
    Fd listing(::dup(fd));
    DIR* dir = listing.get() >= 0 ? ::fdopendir(listing.get()) : nullptr;
    if (!dir)
        return false;
    listing.release();
    ::rewinddir(dir); // the offset is fd's too: a folder held open is read again from its start
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    ::closedir(dir);
    return true;
}

// Removes what the folder open as fd holds, the entry skip of its top level
// aside; what another user owns stays (and is told). True when all went.
bool EmptyFolder(int fd, const fs::path& at, const char* skip, std::vector<std::string>& failures)
{
    std::vector<std::string> names;
    if (!Names(fd, names)) {
        failures.push_back(Why(at, errno));
        return false;
    }
    bool all = true;
    for (const std::string& name : names) {
        if (skip && name == skip)
            continue;
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (!Mine(st)) {
            failures.push_back((at / name).string() + ": it belongs to another user");
            all = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            Fd inner(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.get() < 0 || !EmptyFolder(inner.get(), at / name, nullptr, failures)) {
                if (inner.get() < 0)
                    failures.push_back(Why(at / name, errno));
                all = false;
                continue;
            }
        }
        if (::unlinkat(fd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
            failures.push_back(Why(at / name, errno));
            all = false;
        }
    }
    return all;
}

// The folder entry name of dirFd (a folder of the user's, reached without a
// link) when it holds the mark of a maker that is gone: removed with all it
// holds, the mark last, while its lock is held.
void RemoveMarkedFolder(int dirFd, const fs::path& folder, const std::string& name, const struct stat* keep,
                        SweepResult& result)
{
    Fd inner(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (inner.get() < 0 || ::fstat(inner.get(), &st) != 0 || !Mine(st))
        return;
    if (keep && keep->st_dev == st.st_dev && keep->st_ino == st.st_ino)
        return;
    MarkState state;
    const Fd mark(OpenMark(inner.get(), kOwnerMarkName, true, state));
    if (state != MarkState::Gone)
        return;
    const fs::path path = folder / name;
    if (!EmptyFolder(inner.get(), path, kOwnerMarkName, result.failures))
        return; // the mark stays: a later start tries again
    if (::unlinkat(inner.get(), kOwnerMarkName, 0) != 0 || ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
        result.failures.push_back(Why(path, errno));
        return;
    }
    result.removed.push_back(path);
}

void RemoveLockedFile(int dirFd, const fs::path& folder, const std::string& name, SweepResult& result)
{
    MarkState state;
    const Fd block(OpenMark(dirFd, name, false, state));
    if (state != MarkState::Gone)
        return;
    if (::unlinkat(dirFd, name.c_str(), 0) != 0)
        result.failures.push_back(Why(folder / name, errno));
    else
        result.removed.push_back(folder / name);
}

} // namespace

std::string OwnedPrefix(const std::string& prefix, int owner)
{
    return prefix + "-" + std::to_string(owner > 0 ? owner : int(::getpid())) + "-";
}

bool IsOwnedName(const std::string& name, const std::string& prefix, NameTail tail)
{
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '-')
        return false;
    size_t at = prefix.size() + 1;
    long long id = 0;
    if (!ReadNumber(name, at, 10, id) || id > 0x7FFFFFFF || at >= name.size() || name[at] != '-')
        return false;
    return IsTail(name.substr(at + 1), tail);
}

std::string RandomTail()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kLetters = sizeof letters - 1;
    std::string tail;
    while (tail.size() < kRandomTailLength) {
        unsigned char bytes[16];
        const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
        if (got < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "getrandom");
        // Bytes above the last whole round of letters are dropped: every
        // letter is as likely as every other.
        for (ssize_t i = 0; i < got && tail.size() < kRandomTailLength; ++i)
            if (bytes[i] < 256 / kLetters * kLetters)
                tail += letters[bytes[i] % kLetters];
    }
    return tail;
}

std::string NameHolder(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? NameHolder(st) : std::string();
}

std::string NameHolderAndMode(const struct stat& st)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return NameHolder(st) + " with mode " + mode;
}

Fd::~Fd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int Fd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::string NameHolder(const struct stat& st)
{
    const char* kind = S_ISREG(st.st_mode)   ? "a file"
                       : S_ISDIR(st.st_mode) ? "a folder"
                       : S_ISLNK(st.st_mode) ? "a link"
                                             : "an entry";
    std::string user = "unknown";
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        user = found->pw_name;
    return std::string(kind) + " of user " + user + " (" + std::to_string(st.st_uid) + ")";
}

// ---- OwnerMark -----------------------------------------------------------------------

namespace {

// The new file open as fd, the entry name of the folder dirFd, becomes a
// mark: locked, then given its text. The descriptor is closed and the file
// removed when that fails.
bool Adopt(int fd, int dirFd, const std::string& name)
{
    ssize_t written = -1;
    int error = 0;
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) {
            error = errno;
            break;
        }
    if (error == 0) {
        const size_t length = sizeof kOwnerMarkText - 1;
        written = ::write(fd, kOwnerMarkText, length);
        if (written != ssize_t(length))
            error = written < 0 ? errno : ENOSPC;
    }
    if (error == 0)
        return true;
    ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
    errno = error;
    return false;
}

} // namespace

OwnerMark::~OwnerMark()
{
    Release();
}

OwnerMark::OwnerMark(OwnerMark&& other) noexcept
{
    *this = std::move(other);
}

OwnerMark& OwnerMark::operator=(OwnerMark&& other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
        other.path_.clear();
    }
    return *this;
}

bool OwnerMark::Make(const fs::path& path)
{
    return MakeAt(AT_FDCWD, path.string(), path);
}

bool OwnerMark::MakeAt(int dirFd, const std::string& name, const fs::path& path)
{
    Release();
    const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || !Adopt(fd, dirFd, name))
        return false;
    fd_ = fd;
    path_ = path;
    return true;
}

bool OwnerMark::Lock(int fd)
{
    Release();
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
    fd_ = fd;
    return true;
}

void OwnerMark::Remove()
{
    if (fd_ >= 0 && !path_.empty())
        ::unlink(path_.c_str());
    Release();
}

void OwnerMark::Release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

// ---- OwnedFolder ---------------------------------------------------------------------

OwnedFolder::~OwnedFolder()
{
    Remove();
}

OwnedFolder::OwnedFolder(OwnedFolder&& other) noexcept
{
    *this = std::move(other);
}

OwnedFolder& OwnedFolder::operator=(OwnedFolder&& other) noexcept
{
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        mark_ = std::move(other.mark_);
        other.path_.clear();
        other.fd_ = -1;
    }
    return *this;
}

bool OwnedFolder::MakeTemp(const fs::path& dir, const std::string& prefix, int owner)
{
    Remove();
    const fs::path in = dir.empty() ? TempFolder() : dir;
    const Fd folder(::open(in.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 && MakeTempAt(folder.get(), in, prefix, owner);
}

bool OwnedFolder::MakeTempAt(int dirFd, const fs::path& dir, const std::string& prefix, int owner)
{
    Remove();
    std::string name;
    for (;;) {
        name = OwnedPrefix(prefix, owner) + RandomTail();
        if (::mkdirat(dirFd, name.c_str(), 0700) == 0)
            break;
        if (errno != EEXIST)
            return false;
    }
    // Looked at through its own handle from now on; in a folder others may
    // write to, what lies at the name may be theirs by now, and is refused.
    Fd folder(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0 || !Mine(st) || (st.st_mode & 077) != 0) {
        if (folder.get() >= 0)
            errno = EPERM;
        return false;
    }
    if (!mark_.MakeAt(folder.get(), kOwnerMarkName, dir / name / kOwnerMarkName)) {
        const int error = errno;
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
        errno = error;
        return false;
    }
    path_ = dir / name;
    fd_ = folder.release();
    return true;
}

fs::path OwnedFolder::HandlePath() const
{
    if (fd_ < 0)
        return path_;
    // /proc counts this process by the id of its own pid namespace, which
    // need not be getpid()'s.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self", ec);
    const fs::path handle = fs::path("/proc") / self / "fd" / std::to_string(fd_);
    struct stat seen {}, held {};
    if (ec || ::stat(handle.c_str(), &seen) != 0 || ::fstat(fd_, &held) != 0 || seen.st_dev != held.st_dev ||
        seen.st_ino != held.st_ino)
        return path_;
    return handle;
}

int OwnedFolder::RemoveFiles()
{
    std::vector<std::string> names;
    if (fd_ < 0 || !Names(fd_, names))
        return 0;
    int removed = 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (name != kOwnerMarkName && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(st.st_mode) && ::unlinkat(fd_, name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

void OwnedFolder::Remove()
{
    if (path_.empty())
        return;
    std::vector<std::string> failures;
    if (fd_ >= 0 && EmptyFolder(fd_, path_, kOwnerMarkName, failures)) {
        ::unlinkat(fd_, kOwnerMarkName, 0);
        ::rmdir(path_.c_str());
    }
    mark_.Release();
    Forget();
}

void OwnedFolder::Release()
{
    mark_.Release();
    Forget();
}

void OwnedFolder::Keep(const fs::path& at)
{
    if (path_.empty())
        return;
    // The handle follows the folder to its new name.
    if (fd_ >= 0)
        ::unlinkat(fd_, kOwnerMarkName, 0);
    else
        ::unlink((at / kOwnerMarkName).c_str());
    mark_.Release();
    Forget();
}

void OwnedFolder::Forget()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

// ---- looking at marks and sweeping ---------------------------------------------------

void SweepResult::Add(const SweepResult& other)
{
    removed.insert(removed.end(), other.removed.begin(), other.removed.end());
    failures.insert(failures.end(), other.failures.begin(), other.failures.end());
}

MarkState ProbeMark(const fs::path& file)
{
    const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
    Fd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return MarkState::None;
    MarkState state;
    const Fd mark(OpenMark(folder.get(), file.filename().string(), true, state));
    return state;
}

SweepResult RemoveLeftovers(const fs::path& folder, const std::string& prefix, NameTail tail, const fs::path& keep,
                            bool lockedItself)
{
    SweepResult result;
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return result;
    struct stat kept {};
    const bool keeping = !keep.empty() && ::stat(keep.c_str(), &kept) == 0;
    std::vector<std::string> names;
    Names(dir.get(), names);
    for (const std::string& name : names) {
        struct stat st {};
        if (!IsOwnedName(name, prefix, tail) || ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !Mine(st))
            continue;
        if (lockedItself && S_ISREG(st.st_mode))
            RemoveLockedFile(dir.get(), folder, name, result);
        else if (!lockedItself && S_ISDIR(st.st_mode))
            RemoveMarkedFolder(dir.get(), folder, name, keeping ? &kept : nullptr, result);
    }
    return result;
}

} // namespace win

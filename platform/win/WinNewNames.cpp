#include "WinNewNames.h"

#include "WinOwnedNames.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// rename that never replaces what is there: EEXIST when path is taken.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a second name for a file (made only
    // where none is), then the first one goes; a folder takes the place of
    // an empty folder made new for it (rename never goes through a link
    // that might take that place meanwhile: it fails).
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0)
            return -1;
        ::unlink(from.c_str());
        return 0;
    }
    if (::mkdir(to.c_str(), 0700) != 0)
        return -1;
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    const int error = errno;
    ::rmdir(to.c_str());
    errno = error;
    return -1;
}

// A regular file of the user's: one the user may agree to replace.
bool IsOwnRegularFile(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

std::filesystem::path RandomName(const std::filesystem::path& path, bool keepExtension)
{
    const std::filesystem::path name = path.filename();
    const std::string tail = "-" + RandomTail();
    if (!keepExtension || !name.has_extension())
        return path.parent_path() / (name.string() + tail);
    return path.parent_path() / (name.stem().string() + tail + name.extension().string());
}

std::filesystem::path MoveToNewName(const std::filesystem::path& from, const std::filesystem::path& path,
                                    bool replaceFile, std::string* heldBy)
{
    if (heldBy)
        heldBy->clear();
    if (RenameNoReplace(from, path) == 0)
        return path;
    if (errno != EEXIST)
        return {};
    // rename takes the place of a link, never writing through it; a regular
    // file at the name is replaced in one step when asked.
    if (replaceFile && IsOwnRegularFile(path) && std::rename(from.c_str(), path.c_str()) == 0)
        return path;
    if (heldBy)
        *heldBy = NameHolder(path);
    for (;;) {
        const std::filesystem::path name = RandomName(path, true);
        if (RenameNoReplace(from, name) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
}

int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, int mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    int error = 0;
    for (size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(path.c_str());
    return error;
}

} // namespace win

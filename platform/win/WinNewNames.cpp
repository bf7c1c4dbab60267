#include "WinNewNames.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Enough for every second of a busy hour to find its own name.
constexpr int kMostNames = 1000;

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

bool IsRegularFile(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::filesystem::path NumberedName(const std::filesystem::path& path, int n, bool keepExtension)
{
    if (n < 2)
        return path;
    const std::filesystem::path name = path.filename();
    const std::string number = "-" + std::to_string(n);
    if (!keepExtension || !name.has_extension())
        return path.parent_path() / (name.string() + number);
    return path.parent_path() / (name.stem().string() + number + name.extension().string());
}

std::filesystem::path MakeNewFolder(const std::filesystem::path& path)
{
    for (int n = 1; n <= kMostNames; ++n) {
        const std::filesystem::path name = NumberedName(path, n, false);
        if (::mkdir(name.c_str(), 0777) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

std::filesystem::path MoveToNewName(const std::filesystem::path& from, const std::filesystem::path& path,
                                    bool replaceFile)
{
    for (int n = 1; n <= kMostNames; ++n) {
        const std::filesystem::path name = NumberedName(path, n, true);
        if (RenameNoReplace(from, name) == 0)
            return name;
        if (errno != EEXIST)
            return {};
        // rename takes the place of a link, never writing through it; a
        // regular file at the name is replaced in one step when asked.
        if (n == 1 && replaceFile && IsRegularFile(name) && std::rename(from.c_str(), name.c_str()) == 0)
            return name;
    }
    errno = EEXIST;
    return {};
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

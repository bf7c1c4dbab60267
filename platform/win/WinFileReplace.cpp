/*
 * Replaces a file by way of a temporary neighbour and clears away neighbours left by earlier runs.
 * A write first sweeps the leftovers of its own target, then creates the temporary file, lets the
 * caller fill it, optionally syncs it, copies the permissions and renames it. Sweep and creation
 * share one prefix, which is how a leftover is recognised. Failure reasons travel through errno or
 * an error_code and end up in the last-error code.
 */
#include "WinFileReplace.h"

#include "WinFile.h"
#include "WinSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win {

namespace {

bool FlushToDisk(const fs::path& file)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Runs before the rename, so the target does not show up with the temporary file's own mode. A
// failure here is ignored and the replacement goes on.
void TakePermissions(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read;
    fs::file_status status = fs::status(from, ec);
    if (!ec && fs::exists(status))
        perms = status.permissions();
    fs::permissions(to, perms, fs::perm_options::replace, ec);
}

// A little before this program started, as the file clock counts (the
// library is loaded with the program; file times may lag the clock by a
// tick): temporary files older than this are left over from an earlier run.
const fs::file_time_type kStarted = fs::file_time_type::clock::now() - std::chrono::seconds(2);

// "docs/report.txt" gives ".report.txt.", to which six characters are added.
std::string TemporaryPrefix(const fs::path& path)
{
    return "." + path.filename().string() + ".";
}

bool IsTemporaryOf(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    // The cast matters: isalnum is undefined for negative char values, which UTF-8 bytes can be.
    return std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

} // namespace

int RemoveStaleTemporaries(const fs::path& folder, const std::string& prefix)
{
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // entryError is tested last because a failed last_write_time returns the earliest time,
        // which would pass as stale.
        if (!IsTemporaryOf(it->path().filename().string(), prefix) || !it->is_regular_file(entryError) ||
            it->last_write_time(entryError) >= kStarted || entryError)
            continue;
        if (fs::remove(it->path(), entryError))
            ++removed;
    }
    return removed;
}

int RemoveStaleReplacements(const fs::path& path)
{
    return RemoveStaleTemporaries(path.parent_path().empty() ? fs::path(".") : path.parent_path(),
                                  TemporaryPrefix(path));
}

bool WriteFileReplacing(const fs::path& path, const std::function<bool(const fs::path&)>& write, bool flush)
{
    RemoveStaleReplacements(path);
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // Cleared so that an errno from earlier work is not reported as the cause.
    errno = 0;
    fs::path temporary = MakeTempFile(folder, TemporaryPrefix(path));
    if (temporary.empty()) {
        // The file's own path: a folder that is not there is told as such.
        SetLastError(ErrorFromErrno(errno, path.string()));
        return false;
    }
    std::error_code ec;
    errno = 0;
    // write must have handed its buffered data to the system before returning, since fsync cannot
    // reach a stream's own buffer.
    bool ok = write(temporary) && (!flush || FlushToDisk(temporary));
    int failure = ok ? 0 : errno;
    if (ok) {
        TakePermissions(path, temporary);
        fs::rename(temporary, path, ec);
        ok = !ec;
        failure = ec.value();
    }
    if (!ok) {
        // The cause is already saved in failure, because this call overwrites ec.
        fs::remove(temporary, ec);
        SetLastError(ErrorFromErrno(failure));
    }
    return ok;
}

} // namespace win

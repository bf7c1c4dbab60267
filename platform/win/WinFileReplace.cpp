#include "WinFileReplace.h"

#include "WinSystem.h"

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

} // namespace

bool WriteFileReplacing(const fs::path& path, const std::function<bool(const fs::path&)>& write)
{
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    fs::path temporary = MakeTempFile(folder, "." + path.filename().string() + ".");
    if (temporary.empty())
        return false;
    std::error_code ec;
    bool ok = write(temporary) && FlushToDisk(temporary);
    if (ok) {
        TakePermissions(path, temporary);
        fs::rename(temporary, path, ec);
        ok = !ec;
    }
    if (!ok)
        fs::remove(temporary, ec);
    return ok;
}

} // namespace win

#include "WinOwnedNames.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

std::string OwnedPrefix(const std::string& prefix, int owner)
{
    return prefix + "-" + std::to_string(owner > 0 ? owner : int(::getpid())) + "-";
}

int OwnerOf(const std::string& name, const std::string& prefix)
{
    const std::string head = prefix + "-";
    if (name.compare(0, head.size(), head) != 0)
        return 0;
    size_t at = head.size();
    long long pid = 0;
    const size_t digits = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && pid <= 0x7FFFFFFF)
        pid = pid * 10 + (name[at++] - '0');
    if (at == digits || at >= name.size() || name[at] != '-' || pid <= 0 || pid > 0x7FFFFFFF)
        return 0;
    return int(pid);
}

bool ProcessGone(int pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    // Alive or a zombie: the state follows the command's closing parenthesis.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

int RemoveLeftoversOfGoneProcesses(const std::filesystem::path& folder, const std::string& prefix,
                                   const std::filesystem::path& keep)
{
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const int owner = OwnerOf(it->path().filename().string(), prefix);
        struct stat st {};
        if (owner == 0 || ::lstat(it->path().c_str(), &st) != 0 || st.st_uid != ::geteuid() || !ProcessGone(owner))
            continue;
        std::error_code same;
        if (!keep.empty() && fs::equivalent(it->path(), keep, same))
            continue;
        std::error_code entryError;
        if (fs::remove_all(it->path(), entryError) > 0 && !entryError)
            ++removed;
    }
    return removed;
}

} // namespace win

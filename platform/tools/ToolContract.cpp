#include "ToolContract.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace toolcontract {

namespace {
std::string LockPath(const std::string& blockName)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = runtime && *runtime ? runtime : "/tmp";
    return dir + "/reel-" + std::to_string(getuid()) + "-" + blockName + ".lock";
}
} // namespace

HandOverLock::HandOverLock(const std::string& blockName)
{
    fd_ = open(LockPath(blockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return;
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
}

HandOverLock::~HandOverLock()
{
    if (fd_ >= 0)
        close(fd_); // releases the lock
}

} // namespace toolcontract

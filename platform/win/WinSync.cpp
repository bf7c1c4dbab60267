#include "WinSync.h"

#include "WinSystem.h"
#include "WinText.h"

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace win {

Event::Event(bool manualReset, bool initialState) : manual_(manualReset), state_(initialState) {}

void Event::Set()
{
    {
        std::lock_guard lock(mutex_);
        state_ = true;
    }
    if (manual_)
        cond_.notify_all();
    else
        cond_.notify_one();
}

void Event::Reset()
{
    std::lock_guard lock(mutex_);
    state_ = false;
}

bool Event::IsSet() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

DWORD Event::Wait(DWORD timeoutMs)
{
    std::unique_lock lock(mutex_);
    auto ready = [this] { return state_; };
    if (timeoutMs == INFINITE)
        cond_.wait(lock, ready);
    else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return WAIT_TIMEOUT;
    if (!manual_)
        state_ = false;
    return WAIT_OBJECT_0;
}

namespace {
// The lock file of a named mutex: one per user, in the runtime folder.
std::string LockPath(const std::u16string& name)
{
    std::string safe;
    for (char c : ToUtf8(name))
        safe += (std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == '.') ? c : '_';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = runtime && *runtime ? runtime : TempFolder().string();
    return dir + "/reel-mutex-" + std::to_string(getuid()) + "-" + safe + ".lock";
}
} // namespace

NamedMutex::NamedMutex(const std::u16string& name)
{
    fd_ = open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        alreadyExists_ = true;
        close(fd_);
        fd_ = -1;
    }
}

NamedMutex::~NamedMutex()
{
    Release();
}

void NamedMutex::Release()
{
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }
}

} // namespace win

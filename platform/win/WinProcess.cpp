#include "WinProcess.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace win {

Process::~Process()
{
    // A started process is always reaped so that no zombie is left behind.
    if (pid_ > 0 && !ended_)
        Wait(INFINITE);
}

bool Process::Start(const std::vector<std::string>& argv, const std::string& outputFile,
                    int stdoutFd, bool ownGroup)
{
    if (argv.empty() || pid_ > 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        if (!outputFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, outputFile.c_str(),
                                             O_WRONLY | O_CREAT | O_APPEND, 0600);
    } else if (!outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;  // why, for the caller's message
        return false;
    }
    pid_ = pid;
    ended_ = false;
    ownGroup_ = ownGroup;
    exitCode_ = -1;
    termSignal_ = 0;
    return true;
}

DWORD Process::Wait(DWORD timeoutMs)
{
    if (pid_ <= 0)
        return WAIT_FAILED;
    if (ended_)
        return WAIT_OBJECT_0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, timeoutMs == INFINITE ? 0 : WNOHANG);
        if (r == pid_) {
            ended_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return WAIT_OBJECT_0;
        }
        if (r < 0 && errno != EINTR) {
            ended_ = true;
            exitCode_ = -1;
            return WAIT_FAILED;
        }
        if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        if (timeoutMs != INFINITE)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Process::Kill()
{
    if (pid_ > 0 && !ended_)
        kill(pid_, SIGKILL);
}

void Process::Stop(DWORD graceMs)
{
    if (pid_ <= 0 || ended_)
        return;
    const pid_t target = ownGroup_ ? -pid_ : pid_;
    kill(target, SIGTERM);
    if (Wait(graceMs) != WAIT_OBJECT_0) {
        kill(target, SIGKILL);
        Wait(INFINITE);
    }
}

int RunProcess(const std::vector<std::string>& argv, const std::string& outputFile)
{
    Process p;
    if (!p.Start(argv, outputFile))
        return -1;
    p.Wait(INFINITE);
    return p.ExitCode();
}

std::vector<std::string> OutputTail(const std::filesystem::path& file, size_t count)
{
    std::ifstream in(file, std::ios::binary);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        const size_t cr = line.rfind('\r');
        if (cr != std::string::npos)
            line.erase(0, cr + 1);
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        lines.push_back(line);
        if (lines.size() > count)
            lines.pop_front();
    }
    return {lines.begin(), lines.end()};
}

} // namespace win

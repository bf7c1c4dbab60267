#include "ToolSupport.h"

#include "WinOwnedNames.h"
#include "WinSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tools {

bool CommandLine::Parse(int argc, char** argv, const std::string& repeated)
{
    for (int i = 1; i < argc; i += 2) {
        std::string key = argv[i];
        if (key.size() != 2 || key[0] != '-') {
            error_ = "unexpected argument: " + key;
            return false;
        }
        if (i + 1 >= argc) {
            error_ = "missing value after " + key;
            return false;
        }
        std::string name = key.substr(1);
        if (repeated.find(name[0]) != std::string::npos)
            repeated_[name].push_back(argv[i + 1]);
        else
            single_[name] = argv[i + 1];
    }
    return true;
}

std::string CommandLine::Text(const std::string& key) const
{
    auto it = single_.find(key);
    return it == single_.end() ? std::string() : it->second;
}

std::optional<int64_t> CommandLine::Number(const std::string& key, int64_t min, int64_t max) const
{
    auto it = single_.find(key);
    if (it == single_.end() || it->second.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(it->second.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < min || v > max)
        return std::nullopt;
    return v;
}

const std::vector<std::string>& CommandLine::All(const std::string& key) const
{
    static const std::vector<std::string> none;
    auto it = repeated_.find(key);
    return it == repeated_.end() ? none : it->second;
}

int Run(const std::vector<std::string>& argv, const std::string& inputFile,
        const std::string& outputFile, const std::vector<std::string>& extraEnv)
{
    if (argv.empty() || StopRequested())
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.empty() ? "/dev/null" : inputFile.c_str(),
                                     O_RDONLY, 0);
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env; // the added entries first: they win over inherited ones
    for (const auto& e : extraEnv)
        env.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    // A request that came for the tool alone (its caller ended) is passed on.
    bool passedOn = false;
    auto passOn = [&] {
        if (StopRequested() && !passedOn)
            passedOn = ::kill(pid, SIGTERM) == 0;
    };
    passOn();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
        passOn();
    }
    if (WIFSIGNALED(status))
        return kEndedBySignal + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Ending(const std::string& program, int rc)
{
    if (rc > kEndedBySignal)
        return program + " was ended by signal " + std::to_string(rc - kEndedBySignal);
    return program + " ended with code " + std::to_string(rc);
}

namespace {
volatile sig_atomic_t g_stopRequested = 0;

void OnStopRequest(int)
{
    g_stopRequested = 1;
}
} // namespace

void CatchStopRequest()
{
    struct sigaction action {};
    action.sa_handler = OnStopRequest;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    const pid_t caller = getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Gone before the request could be set up.
    if (getppid() != caller)
        ::raise(SIGTERM);
}

bool StopRequested()
{
    return g_stopRequested != 0;
}

WorkFolder::WorkFolder(const std::string& prefix)
{
    // Named with the caller's id: when the caller is killed before this tool
    // could remove it, the caller's next start knows it as a leftover.
    path_ = win::MakeTempDir({}, win::OwnedPrefix(prefix, int(getppid()))).string();
}

WorkFolder::~WorkFolder()
{
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

} // namespace tools

#include "ToolSupport.h"

#include "WinNewNames.h"
#include "WinProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tools {

namespace {
// How soon a request to end reaches the program a tool runs.
constexpr DWORD kPassOnPollMs = 50;
} // namespace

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

namespace {
// Why the last Run could not start its program.
std::string g_runFailure;
} // namespace

int Run(const std::vector<std::string>& argv, const std::string& inputFile,
        const std::string& outputFile, const std::vector<std::string>& extraEnv)
{
    g_runFailure = "it was asked to stop";
    if (argv.empty() || StopRequested())
        return -1;
    win::LaunchOptions options;
    options.inputFile = inputFile;
    options.extraEnv = extraEnv;
    int output = -1;
    if (!outputFile.empty()) {
        output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (output < 0) {
            g_runFailure = "cannot write " + outputFile + ": " + std::strerror(errno);
            return -1;
        }
        options.stdoutFd = output;
    }
    win::Process program;
    const bool started = program.Start(argv, options);
    const int error = errno;
    if (output >= 0)
        ::close(output);
    if (!started) {
        g_runFailure = "cannot run " + argv[0] + ": " + std::strerror(error);
        return -1;
    }
    // A request that came for the tool alone (its caller ended) is passed on.
    bool passedOn = false;
    while (program.Wait(kPassOnPollMs) == WAIT_TIMEOUT)
        if (StopRequested() && !passedOn)
            passedOn = ::kill(program.Pid(), SIGTERM) == 0;
    if (program.TermSignal() != 0)
        return kEndedBySignal + program.TermSignal();
    return program.ExitCode();
}

std::string Ending(const std::string& program, int rc)
{
    if (rc < 0)
        return g_runFailure;
    return rc > kEndedBySignal ? win::EndingText(program, -1, rc - kEndedBySignal) : win::EndingText(program, rc, 0);
}

std::string WriteFile(const std::string& path, const std::string& bytes)
{
    const int error = win::WriteNewFile(path, bytes);
    return error == 0 ? std::string() : std::strerror(error);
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
    // Named with the caller's id, held by this tool: when it is killed
    // before it could remove the folder, a start of the program knows it as
    // a leftover.
    if (!folder_.MakeTemp({}, prefix, int(getppid())))
        error_ = std::strerror(errno);
}

} // namespace tools

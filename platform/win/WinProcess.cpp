/*
 * Starts a child process by fork and execve, learns over a pipe whether the exec worked, and then
 * waits for, kills or stops that child. Start prepares all memory before the fork and returns only
 * once the program runs or its errno has come back. Wait is the one place that records how a
 * started child ended, and Kill, Stop and the destructor rely on its ended_ flag. CapturedOutput
 * supplies an in-memory descriptor that a child can write to and that can be read back while it
 * runs.
 */
#include "WinProcess.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <cstdlib>
#include <signal.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace win {

// Blocks for as long as the child runs; nothing is killed here, so call Stop or Kill first when a
// quick end is needed.
Process::~Process()
{
    // A started process is always reaped so that no zombie is left behind.
    if (pid_ > 0 && !ended_)
        Wait(INFINITE);
}

namespace {

// The files execve is to try for argv[0], in order: the name itself when it
// holds a "/", else each folder of PATH with the name (as execvp looks).
std::vector<std::string> ProgramCandidates(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> candidates;
    size_t from = 0;
    for (;;) {
        const size_t colon = folders.find(':', from);
        const std::string folder = folders.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // An empty PATH entry means the current folder: "/a::/b" with "tool" gives "/a/tool",
        // "./tool" and "/b/tool".
        candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    return candidates;
}

// Between fork and exec only async-signal-safe calls: a failure is written
// to the report pipe as its errno and the child ends.
[[noreturn]] void ChildFails(int report)
{
    // Saved first, since the write may change errno. The child leaves by _exit, so exit handlers
    // and buffered output copied from the parent are not run a second time.
    const int error = errno;
    [[maybe_unused]] ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// Takes over fd, also a failed open's -1, whose errno is left for ChildFails. When fd already is
// the target it must stay open, so only a real copy closes the old number.
bool MoveTo(int fd, int target)
{
    if (fd < 0)
        return false;
    if (fd != target) {
        if (::dup2(fd, target) < 0)
            return false;
        ::close(fd);
    }
    return true;
}

} // namespace

bool Process::Start(const std::vector<std::string>& argv, const std::string& outputFile,
                    int stdoutFd, bool ownGroup)
{
    LaunchOptions options;
    options.outputFile = outputFile;
    options.stdoutFd = stdoutFd;
    options.ownGroup = ownGroup;
    return Start(argv, options);
}

bool Process::Start(const std::vector<std::string>& argv, const LaunchOptions& options)
{
    // One object runs one process: pid_ keeps its value after the end, so a second Start is
    // refused, while a failed start may be repeated.
    if (argv.empty() || pid_ > 0)
        return false;
    // Everything the child needs is made here: after fork it may only call
    // what is safe in a copy of a threaded process.
    const std::vector<std::string> candidates = ProgramCandidates(argv[0]);
    // The pointers lead into the caller's strings and the child reads its own copy of them, so
    // nothing is allocated after the fork.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& e : options.extraEnv)
        env.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(nullptr);
    const char* input = options.inputFile.empty() ? "/dev/null" : options.inputFile.c_str();
    const char* output = options.outputFile.empty() ? nullptr : options.outputFile.c_str();
    const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();
    const int stdoutFd = options.stdoutFd;
    const int outputFd = options.outputFd;
    const bool ownGroup = options.ownGroup;
    const pid_t starter = ::getpid();

    int report[2];
    // Close-on-exec makes the pipe tell the result: a successful execve closes the child's write
    // end and the parent reads 0 bytes, while a failure sends one int, the errno.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        errno = error;
        return false;
    }
    if (pid == 0) {
        // Ends with its starter: a process the program started never works
        // on for a program that is gone. A starter gone already is told too.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
            ChildFails(report[1]);
        // The death signal is not sent for a parent that ended before prctl ran; a changed parent
        // id shows that case.
        if (::getppid() != starter)
            ::_exit(127);
        // Blocked signals and an ignored SIGPIPE would pass through execve; a blocked SIGTERM
        // would hold up both Stop and the death signal.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        // Done before the exec, so the group exists by the time Start returns and Stop can signal
        // it.
        if (ownGroup && ::setpgid(0, 0) != 0)
            ChildFails(report[1]);
        if (!MoveTo(::open(input, O_RDONLY), 0))
            ChildFails(report[1]);
        // outputFd goes before outputFile. Error output goes to outputFd, and standard output too
        // unless stdoutFd is given. With no target at all, both stay as inherited.
        if (outputFd >= 0) {
            if (::dup2(stdoutFd >= 0 ? stdoutFd : outputFd, 1) < 0 || ::dup2(outputFd, 2) < 0)
                ChildFails(report[1]);
        } else if (stdoutFd >= 0) {
            if (::dup2(stdoutFd, 1) < 0)
                ChildFails(report[1]);
            if (output && !MoveTo(::open(output, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600), 2))
                ChildFails(report[1]);
        } else if (output) {
            if (!MoveTo(::open(output, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600), 1) || ::dup2(1, 2) < 0)
                ChildFails(report[1]);
        }
        // Comes after the files are opened, so relative input and output paths count from the
        // program's folder, but a relative program path counts from the new one.
        if (directory && ::chdir(directory) != 0)
            ChildFails(report[1]);
        // As execvp: the first candidate that runs; a file there that may not
        // be run is told before one that is missing.
        int why = ENOENT;
        for (const std::string& candidate : candidates) {
            ::execve(candidate.c_str(), args.data(), env.data());
            // The first error other than a missing file is kept: EACCES in one folder and ENOENT
            // in the rest reports EACCES.
            if (errno != ENOENT && errno != ENOTDIR && why == ENOENT)
                why = errno;
        }
        errno = why;
        ChildFails(report[1]);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    // Ends only when no write end is open any more or the errno arrives, which is why the parent
    // closes its own write end first.
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == ssize_t(sizeof error)) {
        // It did not start: reaped at once, the reason told.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Set last, because waitpid may have changed errno.
        errno = error;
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
    // The child is reaped once; after that its pid may belong to another process, so it must not
    // be waited for or signalled again.
    if (ended_)
        return WAIT_OBJECT_0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // Without a limit waitpid blocks; with one it is polled every 5 ms. The deadline is
        // checked after the poll, so a timeout of 0 still looks once.
        pid_t r = waitpid(pid_, &status, timeoutMs == INFINITE ? 0 : WNOHANG);
        if (r == pid_) {
            ended_ = true;
            // Exit code 3 gives exitCode_ 3 and termSignal_ 0; a death by SIGKILL gives -1 and 9.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return WAIT_OBJECT_0;
        }
        if (r < 0 && errno != EINTR) {
            // Nothing is left to wait for, so the destructor must not try again.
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

// Signals this process alone, not its group, and does not reap it: a Wait or the destructor still
// has to.
void Process::Kill()
{
    if (pid_ > 0 && !ended_)
        kill(pid_, SIGKILL);
}

void Process::Stop(DWORD graceMs)
{
    if (pid_ <= 0 || ended_)
        return;
    // A negative pid addresses the whole process group that the child leads.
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

std::string EndingText(const std::string& name, int exitCode, int signal)
{
    // The signal is tested first, since a process killed by one also has exit code -1.
    if (signal != 0)
        return name + " was ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    if (exitCode < 0)
        return name + " could not be run";
    return name + " ended with code " + std::to_string(exitCode);
}

CapturedOutput::CapturedOutput()
{
    // Close-on-exec keeps other children from inheriting it; the copies Start makes with dup2 do
    // not carry that flag.
    fd_ = ::memfd_create("program-output", MFD_CLOEXEC);
    if (fd_ < 0)
        failure_ = std::string("its output cannot be kept: ") + std::strerror(errno);
}

CapturedOutput::~CapturedOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string CapturedOutput::Text() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size <= 0)
        return {};
    std::string text(size_t(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        // pread leaves the file offset alone. The child shares that offset, so a plain read would
        // move the place where its next output lands.
        const ssize_t n = ::pread(fd_, text.data() + got, text.size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    text.resize(got);
    return text;
}

std::vector<std::string> CapturedOutput::Tail(size_t count) const
{
    std::istringstream in(Text());
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Trailing returns go first, or the cut below would empty the line: "10%\r50%\r100%\r"
        // becomes "10%\r50%\r100%" and then "100%".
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

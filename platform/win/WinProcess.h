// Processes started hidden from an argument vector (never through a shell)
// and waited for. This is the one way the program starts a process: every
// process started so ends with the program (see Process::Start).
#pragma once
#include "WinTypes.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace win {

// What a process gets besides its argument vector.
struct LaunchOptions {
    // Standard input read from this file; /dev/null when empty.
    std::string inputFile;
    // Standard output and error appended to this file (made owner-only when
    // new; a link at its name is never followed); inherited when empty.
    std::string outputFile;
    // Standard output to this descriptor (a pipe, an open file); outputFile
    // or outputFd then take the error output alone.
    int stdoutFd = -1;
    // Standard output and error to this descriptor (a CapturedOutput's), in
    // place of outputFile.
    int outputFd = -1;
    // The process leads a process group of its own, so that Stop reaches
    // every program it starts in turn.
    bool ownGroup = false;
    // The folder it starts in; the program's own when empty.
    std::string directory;
    // "NAME=value" entries added to the environment, ahead of (so winning
    // over) the inherited ones.
    std::vector<std::string> extraEnv;
};

class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // argv[0] is the program (a name without "/" is looked up in PATH).
    // False, with errno telling why, when it cannot be started.
    //
    // The process ends with its starter: it is sent SIGTERM as soon as the
    // thread that started it ends, and so when the program ends in any way
    // (killed included). Start a process on a thread that outlives it: the
    // one that waits for it.
    bool Start(const std::vector<std::string>& argv, const LaunchOptions& options);
    // The same with the options most callers need.
    bool Start(const std::vector<std::string>& argv, const std::string& outputFile = {},
               int stdoutFd = -1, bool ownGroup = false);
    // Waits up to timeoutMs; WAIT_OBJECT_0 when the process ended.
    DWORD Wait(DWORD timeoutMs = INFINITE);
    // The exit code once ended; a process killed by a signal, or one that
    // could not be started, gives -1.
    int ExitCode() const { return exitCode_; }
    void Kill();
    // Ends a running process (and its group, when it leads one): a request
    // to end first, then after graceMs a kill; returns once it has ended.
    void Stop(DWORD graceMs);
    // The signal that ended the process, 0 when it exited by itself.
    int TermSignal() const { return termSignal_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    bool ownGroup_ = false;
    int exitCode_ = -1;
    int termSignal_ = 0;
};

// Starts a process and waits for it without limit: its exit code, or -1.
int RunProcess(const std::vector<std::string>& argv, const std::string& outputFile = {});

// How a program ended, for a message: "<name> ended with code N", "<name>
// was ended by signal N (<the signal's name>)", or, when it never ran (no
// code, no signal), "<name> could not be run".
std::string EndingText(const std::string& name, int exitCode, int signal);

// What a program writes to its standard output and error, kept in memory
// rather than in a file: nothing done to a folder (a full or read-only
// temporary folder, a sweep of another copy) silences or takes away what a
// program said about its failure.
class CapturedOutput {
public:
    // Ready() false, with Failure() telling why, when no memory can be had.
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    bool Ready() const { return fd_ >= 0; }
    // The descriptor to give a process (LaunchOptions::outputFd).
    int Fd() const { return fd_; }
    const std::string& Failure() const { return failure_; }
    // Everything written so far.
    std::string Text() const;
    // The last `count` lines written, oldest first: blank lines left out,
    // and of a line redrawn with carriage returns (a progress figure) only
    // what it showed last.
    std::vector<std::string> Tail(size_t count = 20) const;

private:
    int fd_ = -1;
    std::string failure_;
};

} // namespace win

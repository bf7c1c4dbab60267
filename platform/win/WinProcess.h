// Processes started hidden from an argument vector (never through a shell)
// and waited for.
#pragma once
#include "WinTypes.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace win {

class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // argv[0] is the program (a bare name is looked up in PATH). Standard input is /dev/null; output goes
    // to outputFile when one is given (appended), else it is inherited; with
    // stdoutFd, standard output goes to that descriptor (a pipe) and only the
    // error output to outputFile.
    // With ownGroup the process leads a process group of its own, so that
    // Stop reaches every program it starts in turn.
    // False, with errno telling why, when it cannot be started.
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

// The last `count` lines a program wrote into its output file, oldest
// first: blank lines left out, and of a line it redrew with carriage
// returns (a progress figure) only what it showed last.
std::vector<std::string> OutputTail(const std::filesystem::path& file, size_t count = 20);

} // namespace win

// Small helpers of DiscForge: paths, trace lines and the log.
#pragma once
#include "WinTypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace forge {

// A path as the exports receive it, with one trailing separator dropped.
std::u16string CopyPath(const WCHAR* path);
std::filesystem::path FsPath(const std::u16string& path);

// A trace line on the standard output (our own format, never a file's text).
void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The folder of this library, where VobSmith and ButtonLoom lie.
std::filesystem::path ProgramFolder();

// Shows a command line for the log and the trace: words one blank apart, each
// path in double quotes.
std::string CommandText(const std::vector<std::string>& argv);

} // namespace forge

#include <cstdint>
#include <functional>

namespace forge {

// What a running build is asked by its thread: whether it is to stop, and
// where it may hold while paused; and where a failing step tells why. Empty
// members never stop, never hold and hear nothing.
struct BuildControl {
    std::function<bool()> aborted;  // true once the build is to stop; polled while a tool runs
    std::function<bool()> proceed;  // between steps: holds while paused, false once aborted
    std::function<void(const std::string&)> failed; // why a step failed, in the system's or a tool's words

    bool Aborted() const { return aborted && aborted(); }
    bool Proceed() const { return !proceed || proceed(); }
    void Fail(const std::string& why) const
    {
        if (failed)
            failed(why);
    }
};

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool aborted = false;   // stopped because the build was aborted
    bool timedOut = false;  // stopped at its time limit
    DWORD limitMs = 0;
    std::vector<std::string> said; // its last lines, when it failed
};

// How a failed run ended, for a message: "<name> ended with code N", "was
// ended by signal N" or "was stopped after N s, longer than its time
// limit", then its last lines, each on a line of its own.
std::string ToolWords(const ToolRun& run, const char* name, size_t lines = 5);

// How long a tool may run over inputs of `inputBytes`: 60 s and 2 s per
// started MiB (dvdauthor and spumux go far faster than 1 MiB in 2 s). The
// environment variable REEL_TOOL_TIME_LIMIT_MS, when it holds a positive
// number, replaces the rule.
DWORD ToolTimeLimit(uint64_t inputBytes);

// Runs a tool from its argument vector (never through a shell) in a process
// group of its own, and waits for it while the build is not aborted and the
// time limit (INFINITE: none) has not passed; otherwise the tool and every
// program it started are stopped. Its output is kept aside; when it fails,
// the last lines of that output go to the log, each after `name`, with how it
// ended.
ToolRun RunTool(const std::vector<std::string>& argv, const char* name,
                const BuildControl& control = {}, DWORD timeLimitMs = INFINITE);

} // namespace forge

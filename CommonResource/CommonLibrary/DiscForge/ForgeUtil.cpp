/*
 * Supplies the path and trace helpers of the build and runs its outside tools. A caller gets a
 * limit from ToolTimeLimit, passes it to RunTool, which polls the tool and fills a ToolRun, and
 * turns a failed run into a message with ToolWords.
 */
#include "ForgeUtil.h"

#include "WinSystem.h"
#include "WinText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace forge {

std::u16string CopyPath(const WCHAR* path)
{
    std::u16string copy(win::View(path));
    // The size test keeps the root "/" whole; of "/tmp/out//" only the last slash goes.
    if (copy.size() > 1 && copy.back() == u'/')
        copy.pop_back();
    return copy;
}

std::filesystem::path FsPath(const std::u16string& path)
{
    return std::filesystem::path(win::ToUtf8(path));
}

void Trace(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stdout, fmt, args);
    va_end(args);
    // Flushed at once, so that the trace appears in time even when the standard output is a pipe
    // or a file.
    std::fflush(stdout);
}

std::filesystem::path ProgramFolder()
{
    // The address of this variable lies inside this library, which lets ModulePath find the
    // library and not the program that loaded it.
    static const char anchor = 0;
    return win::ModulePath(&anchor).parent_path();
}

std::string CommandText(const std::vector<std::string>& argv)
{
    std::string text;
    for (const std::string& word : argv) {
        if (!text.empty())
            text += ' ';
        // Quotes inside a word are not escaped, so the text is for reading only; RunTool gets the
        // argument vector itself.
        text += word.find('/') != std::string::npos ? '"' + word + '"' : word;
    }
    return text;
}

} // namespace forge

#include "QZLog.h"
#include "WinProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace forge {

DWORD ToolTimeLimit(uint64_t inputBytes)
{
    if (const char* set = std::getenv("REEL_TOOL_TIME_LIMIT_MS")) {
        // Text without a leading number reads as 0 and leaves the rule below in force. Both
        // results are capped at INFINITE - 1, because INFINITE would mean no limit.
        const long long ms = std::atoll(set);
        if (ms > 0)
            return DWORD(std::min<long long>(ms, INFINITE - 1));
    }
    // Rounds up to whole MiB: no input gives 60000 ms, one byte 62000 ms, and 1 MiB plus one byte
    // 64000 ms.
    const uint64_t mib = (inputBytes + (1u << 20) - 1) >> 20;
    return DWORD(std::min<uint64_t>(60000 + mib * 2000, INFINITE - 1));
}

namespace {
// A tool asked to stop has this long to end with its children before it is killed.
constexpr DWORD kStopGraceMs = 500;
// An abort or a passed limit is noticed at the next poll, so up to about this much late.
constexpr DWORD kPollMs = 50;
} // namespace

ToolRun RunTool(const std::vector<std::string>& argv, const char* name,
                const BuildControl& control, DWORD timeLimitMs)
{
    ToolRun run;
    const win::CapturedOutput output;
    win::LaunchOptions options;
    options.outputFd = output.Fd();
    options.ownGroup = true;
    win::Process process;
    run.started = process.Start(argv, options);
    if (run.started) {
        const auto begin = std::chrono::steady_clock::now();
        while (process.Wait(kPollMs) == WAIT_TIMEOUT) {
            const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - begin);
            // The abort is asked first and rules out timedOut, so a build stopped by its user is
            // not reported as a tool that ran too long.
            run.aborted = control.Aborted();
            run.timedOut = !run.aborted && timeLimitMs != INFINITE &&
                           ran.count() >= int64_t(timeLimitMs);
            if (run.aborted || run.timedOut) {
                process.Stop(kStopGraceMs);
                break;
            }
        }
        run.exitCode = process.ExitCode();
        run.signal = process.TermSignal();
        run.limitMs = timeLimitMs;
        if (run.aborted)
            qzlog::Format("%s: stopped, the build was aborted.", name);
        else if (run.timedOut)
            qzlog::Format("%s: stopped after %u s, longer than its time limit.", name,
                          unsigned(timeLimitMs / 1000));
        else if (process.TermSignal() != 0)
            qzlog::Format("%s.", win::EndingText(name, -1, process.TermSignal()).c_str());
        if (run.exitCode != 0 && !run.aborted) {
            // When the output could not be kept, the reason for that takes the place of the tool's
            // last lines.
            run.said = output.Ready() ? output.Tail() : std::vector<std::string>{output.Failure()};
            for (const std::string& line : run.said)
                qzlog::Format("%s: %s", name, line.c_str());
        }
    }
    return run;
}

std::string ToolWords(const ToolRun& run, const char* name, size_t lines)
{
    std::string text = run.timedOut ? std::string(name) + " was stopped after " + std::to_string(run.limitMs / 1000) +
                                          " s, longer than its time limit"
                                    : win::EndingText(name, run.exitCode, run.signal);
    const size_t from = run.said.size() > lines ? run.said.size() - lines : 0;
    if (from < run.said.size())
        text += ":";
    for (size_t i = from; i < run.said.size(); ++i)
        text += "\n" + run.said[i];
    return text;
}

} // namespace forge

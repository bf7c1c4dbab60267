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

namespace forge {

struct ToolRun {
    bool started = false;
    int exitCode = -1;
};

// Runs a tool from its argument vector (never through a shell) and waits for
// it without limit. Its output is kept aside; when it fails, the last lines
// of that output go to the log, each after `name`.
ToolRun RunTool(const std::vector<std::string>& argv, const char* name);

} // namespace forge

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
    std::fflush(stdout);
}

std::filesystem::path ProgramFolder()
{
    static const char anchor = 0;
    return win::ModulePath(&anchor).parent_path();
}

std::string CommandText(const std::vector<std::string>& argv)
{
    std::string text;
    for (const std::string& word : argv) {
        if (!text.empty())
            text += ' ';
        text += word.find('/') != std::string::npos ? '"' + word + '"' : word;
    }
    return text;
}

} // namespace forge

#include "QZLog.h"
#include "WinProcess.h"

#include <deque>
#include <fstream>

namespace forge {

namespace {
void LogTail(const std::filesystem::path& file, const char* name)
{
    std::ifstream in(file);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // spumux and dvdauthor redraw progress with carriage returns
        const size_t cr = line.rfind('\r');
        if (cr != std::string::npos)
            line.erase(0, cr + 1);
        if (line.empty())
            continue;
        lines.push_back(line);
        if (lines.size() > 20)
            lines.pop_front();
    }
    for (const auto& line : lines)
        qzlog::Format("%s: %s", name, line.c_str());
}
} // namespace

ToolRun RunTool(const std::vector<std::string>& argv, const char* name)
{
    ToolRun run;
    const std::filesystem::path output = win::MakeTempFile({}, "reel-tool");
    win::Process process;
    run.started = process.Start(argv, output.string());
    if (run.started) {
        process.Wait(INFINITE);
        run.exitCode = process.ExitCode();
        if (run.exitCode != 0)
            LogTail(output, name);
    }
    std::error_code ec;
    if (!output.empty())
        std::filesystem::remove(output, ec);
    return run;
}

} // namespace forge

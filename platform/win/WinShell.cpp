// The program's command line and ShellExecuteW: programs are started from an
// argument vector, never through a shell; other files go to the desktop's
// opener.
#include "WinFile.h"
#include "WinProcess.h"
#include "WinSystem.h"
#include "WinText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

bool NeedsQuotes(const std::string& arg)
{
    if (arg.empty())
        return true;
    for (unsigned char c : arg) {
        // Read as unsigned, so the bytes of non-ASCII UTF-8 letters, all above 127, do not count
        // as blanks.
        if (c <= 32)
            return true;
    }
    return false;
}

// The kernel gives the arguments with a zero byte after each. They are joined by single blanks,
// with quotes round those that are empty or hold a blank: "prog\0a b\0" becomes prog "a b".
std::u16string BuildCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        // A last argument without its zero byte runs to the end of the data.
        if (end == std::string::npos)
            end = raw.size();
        const std::string arg = raw.substr(start, end - start);
        if (!line.empty())
            line += ' ';
        line += NeedsQuotes(arg) ? "\"" + arg + "\"" : arg;
        start = end + 1;
    }
    return win::ToUtf16(line);
}

// Blanks separate; a double quote starts or ends a run that keeps blanks;
// the quotes themselves are dropped.
std::vector<std::string> SplitParameters(const std::string& text)
{
    std::vector<std::string> args;
    std::string current;
    bool quoted = false;
    // Remembers that a quote was seen, so that "" yields an empty argument instead of nothing. For
    // example, a "b c" "" gives three arguments: a, then b c, then an empty one.
    bool any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (unsigned char)c <= 32) {
            if (any || !current.empty())
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.empty())
        args.push_back(current);
    return args;
}

// Matches "://" anywhere in the text but "mailto:" only at its start.
bool IsAddress(const std::string& file)
{
    return file.find("://") != std::string::npos || file.rfind("mailto:", 0) == 0;
}

// Started the program's one way (it ends with the program) and reaped by a
// thread of its own; nothing waits for it.
bool Spawn(std::vector<std::string> argv, const std::string& directory, bool searchPath)
{
    // A bare file name would otherwise be a candidate for a PATH lookup; "./" ties it to a folder.
    if (!searchPath && argv[0].find('/') == std::string::npos)
        argv[0] = "./" + argv[0];
    win::LaunchOptions options;
    options.directory = directory;
    auto process = std::make_shared<win::Process>();
    if (!process->Start(argv, options))
        return false;
    // The thread's copy of the pointer keeps the Process alive after this function has returned.
    std::thread([process] { process->Wait(INFINITE); }).detach();
    return true;
}

} // namespace

LPCWSTR GetCommandLineW()
{
    // Built on the first call and kept, so the returned pointer stays valid for later callers.
    static const std::u16string line = BuildCommandLine();
    return line.c_str();
}

INT_PTR ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                      LPCWSTR directory, INT)
{
    const std::string op = win::ToUtf8(win::View(operation));
    const std::string target = win::ToUtf8(win::View(file));
    const std::string dir = win::ToUtf8(win::View(directory));
    // A null operation arrives here as empty text and counts as "open".
    if (!op.empty() && op != "open" && op != "explore")
        return SE_ERR_NOASSOC;
    if (target.empty())
        return SE_ERR_FNF;
    // Tested before the file checks, since an address has no file to stat. By the Windows
    // convention a result above 32 means success, hence 33.
    if (IsAddress(target))
        return Spawn({"xdg-open", target}, dir, true) ? 33 : SE_ERR_NOASSOC;
    std::string path = target;
    // "docs/a.txt" with directory "/srv" becomes "/srv/docs/a.txt".
    if (!dir.empty() && path[0] != '/')
        path = dir + "/" + path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return SE_ERR_FNF;
    // Folders usually carry the execute bit as well, so only regular files may be run; "explore"
    // goes to the opener even for a program.
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0 && op != "explore") {
        std::vector<std::string> argv{path};
        for (std::string& a : SplitParameters(win::ToUtf8(win::View(parameters))))
            argv.push_back(std::move(a));
        return Spawn(argv, dir, false) ? 33 : SE_ERR_ACCESSDENIED;
    }
    return Spawn({"xdg-open", path}, dir, true) ? 33 : SE_ERR_NOASSOC;
}

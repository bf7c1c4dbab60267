// The log file and the QZ_Log exports; no exception leaves them.
#include "QZLog.h"

#include "ExportGuard.h"

#include "WinSystem.h"
#include "WinText.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/file.h>

namespace {

struct LogFile {
    std::mutex mutex;
    std::string path;
    FILE* file = nullptr;
    bool held = false;

    ~LogFile()
    {
        if (file)
            fclose(file);
    }

    // The default place: "Log/Log.txt" beside the program.
    void OpenLocked(const std::string& name)
    {
        std::filesystem::path p = name.empty() ? std::string("Log.txt") : name;
        if (p.is_relative())
            p = win::ProgramPath().parent_path() / "Log" / p;
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        if (file)
            fclose(file);
        path = p.string();
        file = fopen(path.c_str(), "ae");
        // Held for writing as the platform's file sharing rules see it, so
        // that another instance finds the file in use and logs elsewhere.
        if (file) {
            held = flock(fileno(file), LOCK_EX | LOCK_NB) == 0;
            return;
        }
        held = false;
        // The lines go to the standard error output. A folder that could not
        // be made is the cause of a file that cannot be.
        const std::string refusal = (ec ? p.parent_path().string() + " cannot be made: " + ec.message()
                                        : path + ": " + std::strerror(errno)) + ".";
        std::fprintf(stderr, "The log cannot be written: %s Its lines go to the standard error output.\n",
                     refusal.c_str());
    }

    void Write(const char* kind, const std::string& text)
    {
        std::lock_guard lock(mutex);
        if (!file && path.empty())
            OpenLocked({});
        FILE* out = file ? file : stderr;
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        std::fprintf(out, "%s %s%s\n", stamp, kind, text.c_str());
        std::fflush(out);
    }
};

LogFile& Log()
{
    static LogFile log;
    return log;
}

} // namespace

extern "C" void QZLogInit(const WCHAR* fileName, int, int, int)
{
    ExportGuard([&] {
        std::lock_guard lock(Log().mutex);
        Log().OpenLocked(win::ToUtf8(win::View(fileName)));
    });
}

extern "C" void QZLog(const WCHAR* text)
{
    ExportGuard([&] {
        Log().Write("", win::ToUtf8(win::View(text)));
    });
}

extern "C" void QZOutput(const WCHAR* text)
{
    ExportGuard([&] {
        Log().Write("[debug] ", win::ToUtf8(win::View(text)));
    });
}

namespace qzlog {

void Line(const char* utf8)
{
    Log().Write("", utf8 ? utf8 : "");
}

void Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = win::FormatV(fmt, args);
    va_end(args);
    Log().Write("", text);
}

const char* FilePath()
{
    return Log().path.c_str();
}

bool Shared()
{
    std::lock_guard lock(Log().mutex);
    return Log().file && !Log().held;
}

} // namespace qzlog

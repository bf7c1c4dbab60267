/*
 * Answers questions about the process and its surroundings from the C++ library, Linux system
 * calls and /proc. Most of the functions stand alone, but the folder lookups build on each other:
 * DocumentsFolder starts from HomeFolder, which falls back to MakeTempDir and so to TempFolder.
 * Lookups that fail give an empty path, zero or a fallback value instead of throwing an error for
 * the missing answer.
 */
#include "WinSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <pwd.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Each thread has its own code, so a failure in one does not overwrite another's.
thread_local DWORD lastError = 0;

std::chrono::steady_clock::time_point Epoch()
{
    static const auto epoch = std::chrono::steady_clock::now();
    return epoch;
}
} // namespace

ULONGLONG GetTickCount64()
{
    using namespace std::chrono;
    // Counted from the first call of the process, as a 64-bit millisecond clock.
    return ULONGLONG(duration_cast<milliseconds>(steady_clock::now() - Epoch()).count());
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; differences taken in
    // unsigned arithmetic survive one wrap.
    return DWORD(GetTickCount64());
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD code)
{
    lastError = code;
}

void Sleep(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD GetCurrentThreadId()
{
    return DWORD(syscall(SYS_gettid));
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long product = (long long)a * b;
    // Half the divisor is added to the magnitude before dividing, and the sign is put back last.
    // MulDiv(-7, 1, 2) computes (7 + 1) / 2 = 4 and returns -4.
    long long half = std::llabs(c) / 2;
    bool negative = (product < 0) != (c < 0);
    long long q = (std::llabs(product) + half) / std::llabs(c);
    return int(negative ? -q : q);
}

namespace win {

long long RoundHalfEven(double v)
{
    // Follows the current rounding mode, which is half to even by default: 2.5 gives 2 and 3.5
    // gives 4.
    return (long long)std::nearbyint(v);
}

std::filesystem::path TempFolder()
{
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : dir;
}

uint64_t AvailableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);)
        if (line.rfind("MemAvailable:", 0) == 0)
            return std::strtoull(line.c_str() + 13, nullptr, 10) * 1024;
    return 0;
}

int CoresGiven()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // Reached when the affinity cannot be read; hardware_concurrency may itself return 0, which is
    // raised to 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

std::filesystem::path MakeTempFile(const std::filesystem::path& dir, const std::string& prefix)
{
    std::string tmpl = ((dir.empty() ? TempFolder() : dir) / (prefix + "XXXXXX")).string();
    // The six X characters are replaced in place, so tmpl then holds the real path.
    int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return {};
    close(fd);
    return tmpl;
}

std::filesystem::path MakeTempDir(const std::filesystem::path& dir, const std::string& prefix)
{
    std::string tmpl = ((dir.empty() ? TempFolder() : dir) / (prefix + "XXXXXX")).string();
    if (!mkdtemp(tmpl.data()))
        return {};
    return tmpl;
}

namespace {
// The value of XDG_DOCUMENTS_DIR in the user's user-dirs.dirs, with $HOME expanded.
std::filesystem::path XdgDocumentsDir(const std::filesystem::path& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    std::filesystem::path file =
        (config && *config == '/' ? std::filesystem::path(config) : home / ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home "/home/u", the value "$HOME/Docs" gives "/home/u/Docs".
        if (value.rfind("$HOME", 0) == 0)
            return home.string() + value.substr(5);
        // Other relative values are passed over and the search goes on.
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return {};
}
} // namespace

std::filesystem::path HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    std::error_code ec;
    // A missing account also returns 0 but leaves found null, so both are tested.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir == '/' && std::filesystem::is_directory(found->pw_dir, ec))
        return found->pw_dir;
    // Static, so later calls get the same folder rather than a new one each time.
    static const std::filesystem::path own = MakeTempDir({}, "reelpress-home-");
    return own;
}

std::filesystem::path DocumentsFolder()
{
    const std::filesystem::path home = HomeFolder();
    auto xdg = XdgDocumentsDir(home);
    return xdg.empty() ? home / "Documents" : xdg;
}

std::filesystem::path ProgramPath()
{
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::filesystem::path ModulePath(const void* addressInModule)
{
    Dl_info info{};
    if (!dladdr(addressInModule, &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    auto p = std::filesystem::canonical(info.dli_fname, ec);
    // When the path cannot be resolved, the name recorded by the loader is returned as it stands.
    return ec ? std::filesystem::path(info.dli_fname) : p;
}

} // namespace win

// Running outside programs (ffmpeg making a clip, say) from a benchmark: one
// to its end, or many, so many at a time, with the time and memory they took.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

inline double CpuSeconds(const rusage& r)
{
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Starts a program; its output (and errors) to outputFile when one is named.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& outputFile = {})
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
}

// Runs a program to its end; false when it fails. cpu gets the child's CPU time.
inline bool RunProgram(const std::vector<std::string>& args, double* cpu = nullptr)
{
    const pid_t pid = Spawn(args);
    if (pid < 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    if (cpu)
        *cpu = CpuSeconds(usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Usage {
    bool ok = true;
    double wall = 0;       // seconds
    double cpu = 0;        // seconds, user and system, of every process
    double peakMb = 0;     // the largest peak of one process
    double sumPeakMb = 0;  // the peaks added up (processes that ran at once)
    std::string output;    // what they wrote, in the order they ended
};

// Runs the commands, at most atOnce at a time, each writing to log.<index>;
// a failed one fails all (its words go to the standard error).
inline Usage RunAll(const std::vector<std::vector<std::string>>& commands, int atOnce,
                    const std::filesystem::path& log)
{
    Usage u;
    const auto start = std::chrono::steady_clock::now();
    std::map<pid_t, size_t> running;
    size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        while (next < commands.size() && int(running.size()) < std::max(1, atOnce)) {
            const pid_t pid = Spawn(commands[next], log.string() + "." + std::to_string(next));
            if (pid < 0) {
                std::fprintf(stderr, "cannot start %s\n", commands[next][0].c_str());
                u.ok = false;
                ++next;
                continue;
            }
            running[pid] = next++;
        }
        if (running.empty())
            break;
        int status = 0;
        rusage r{};
        const pid_t pid = wait4(-1, &status, 0, &r);
        if (pid < 0)
            break;
        const auto it = running.find(pid);
        if (it == running.end())
            continue;
        const size_t index = it->second;
        running.erase(it);
        u.cpu += CpuSeconds(r);
        u.peakMb = std::max(u.peakMb, r.ru_maxrss / 1024.0);
        u.sumPeakMb += r.ru_maxrss / 1024.0;
        std::ifstream in(log.string() + "." + std::to_string(index));
        const std::string said{std::istreambuf_iterator<char>(in), {}};
        u.output += said;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::string line;
            for (const std::string& a : commands[index])
                line += a + " ";
            std::fprintf(stderr, "failed: %s\n%s\n", line.c_str(), said.c_str());
            u.ok = false;
        }
    }
    u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return u;
}

inline Usage Run(const std::vector<std::string>& command, const std::filesystem::path& log)
{
    return RunAll({command}, 1, log);
}

// Runs a program to its end, let run one part in `share` of the time and
// stopped the rest (as a CPU quota of that part of a core would have it when
// the program is on one core); its own children run freely.
inline Usage RunThrottled(const std::vector<std::string>& command, const std::filesystem::path& log, int share)
{
    Usage u;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(command, log.string());
    int status = 0;
    rusage r{};
    pid_t ended = pid < 0 ? -1 : 0;
    while (ended == 0) {
        usleep(10000);
        kill(pid, SIGSTOP);
        usleep(10000 * (share - 1));
        kill(pid, SIGCONT);
        ended = wait4(pid, &status, WNOHANG, &r);
    }
    u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    u.cpu = CpuSeconds(r);
    u.peakMb = u.sumPeakMb = r.ru_maxrss / 1024.0;
    std::ifstream in(log);
    u.output.assign(std::istreambuf_iterator<char>(in), {});
    u.ok = ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!u.ok)
        std::fprintf(stderr, "failed: %s\n%s\n", command.front().c_str(), u.output.c_str());
    return u;
}

} // namespace bench

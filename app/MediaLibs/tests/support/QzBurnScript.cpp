// A burning library that plays a script instead of driving a burner, for the
// disc logic where no drive exists. It exports the burning library's calls
// and two of its own:
//   QzBurnScript_Set(script): one disc per line, in the order they are
//     inserted; opening the tray takes the current disc out and puts the next
//     one in (none when the script has run out). A line is "none" (no disc)
//     or fields "name=value": status (0 blank, 1 appendable, 2 complete),
//     erasable, free, used, avail (bytes), and the results of the calls on
//     that disc: info, space, erase, burn. A burn reports "steps" progress
//     reports over "total" bytes; a failing one stops halfway.
//   QzBurnScript_Journal(): the calls so far, one a line.
// A failed call tells why in QzBurn_GetLastErrorText, on the thread that made
// it: "the scripted <call> failed with code <n>".
#include "QzBurn.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>

#define SCRIPT_API extern "C" __attribute__((visibility("default")))

namespace {

struct Disc {
    int status = 0, erasable = 0;
    int64_t freeBytes = 4700000000LL, usedBytes = 0, availBytes = 4700000000LL;
    int info = 0, space = 0, erase = 0, burn = 0;
    int steps = 4;
    int64_t total = 1000000;
};

std::mutex lock;
std::deque<Disc> discs;
// No disc answers "no disc" (the library's code 5).
constexpr Disc kNoDisc{.info = 5};
Disc current = kNoDisc;
std::string journal;

Disc Parse(const std::string& line)
{
    Disc d;
    std::istringstream in(line);
    std::string field;
    while (in >> field) {
        if (field == "none") {
            d = kNoDisc;
            continue;
        }
        auto eq = field.find('=');
        std::string name = field.substr(0, eq);
        int64_t v = eq == std::string::npos ? 0 : std::strtoll(field.c_str() + eq + 1, nullptr, 10);
        if (name == "status") d.status = int(v);
        else if (name == "erasable") d.erasable = int(v);
        else if (name == "free") d.freeBytes = v;
        else if (name == "used") d.usedBytes = v;
        else if (name == "avail") d.availBytes = v;
        else if (name == "info") d.info = int(v);
        else if (name == "space") d.space = int(v);
        else if (name == "erase") d.erase = int(v);
        else if (name == "burn") d.burn = int(v);
        else if (name == "steps") d.steps = int(v);
        else if (name == "total") d.total = v;
    }
    return d;
}

void Note(const std::string& line)
{
    journal += line + "\n";
}

std::string Text(const char* s)
{
    return s ? s : "";
}

thread_local std::string lastError;

// Answers a call's result, keeping why it failed for this thread.
int Answer(const char* call, int result)
{
    lastError = result == 0 ? std::string() : "the scripted " + std::string(call) + " failed with code " +
                                                 std::to_string(result);
    return result;
}

} // namespace

SCRIPT_API void QzBurnScript_Set(const char* script)
{
    std::lock_guard g(lock);
    discs.clear();
    journal.clear();
    std::istringstream in(Text(script));
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(" \t") != std::string::npos)
            discs.push_back(Parse(line));
    current = discs.empty() ? kNoDisc : discs.front();
    if (!discs.empty())
        discs.pop_front();
}

SCRIPT_API const char* QzBurnScript_Journal()
{
    static std::string copy;
    std::lock_guard g(lock);
    copy = journal;
    return copy.c_str();
}

QZBURN_EXPORT int QzBurn_Eject(const char* drive)
{
    std::lock_guard g(lock);
    Note("Eject " + Text(drive));
    if (discs.empty()) {
        current = kNoDisc;
    } else {
        current = discs.front();
        discs.pop_front();
    }
    return 0;
}

QZBURN_EXPORT int QzBurn_GetDiscInformation(const char* drive, QzBurnDiscInformation* info)
{
    std::lock_guard g(lock);
    Note("Info " + Text(drive));
    if (current.info != 0)
        return Answer("disc information", current.info);
    Answer("", 0);
    info->status = uint8_t(current.status);
    info->erasable = uint8_t(current.erasable);
    return 0;
}

QZBURN_EXPORT int QzBurn_GetDiscSpace(const char* drive, QzBurnDiscSpace* space)
{
    std::lock_guard g(lock);
    Note("Space " + Text(drive));
    if (current.space != 0)
        return Answer("disc space", current.space);
    Answer("", 0);
    *space = {current.freeBytes, current.usedBytes, current.availBytes};
    return 0;
}

// Called on the erase thread.
QZBURN_EXPORT int QzBurn_Erase(const char* drive)
{
    std::lock_guard g(lock);
    Note("Erase " + Text(drive));
    if (current.erase != 0)
        return Answer("erase", current.erase);
    Answer("", 0);
    current.status = 0;
    current.usedBytes = 0;
    current.freeBytes = current.availBytes;
    return 0;
}

// Called on the burn thread; the progress callback runs outside the lock.
QZBURN_EXPORT int QzBurn_FromTreeToDisc(const char* folder, const char* drive, const char* volumeLabel,
                                        QzBurnProgressCallback callback, void* context)
{
    Disc disc;
    {
        std::lock_guard g(lock);
        Note("Burn " + Text(folder) + " " + Text(drive) + " " + Text(volumeLabel));
        disc = current;
    }
    int steps = disc.burn == 0 ? disc.steps : disc.steps / 2;
    if (callback) {
        callback(1, context, nullptr, nullptr); // a report other than progress
        for (int i = 1; i <= steps; ++i) {
            int64_t total = disc.total, done = disc.total * i / disc.steps;
            callback(QZBURN_PROGRESS, context, &total, &done);
        }
    }
    if (disc.burn != 0)
        return Answer("burn", disc.burn);
    Answer("", 0);
    std::lock_guard g(lock);
    current.status = 2;
    current.usedBytes += disc.total;
    current.freeBytes = 0;
    if (!current.erasable)
        current.availBytes = 0;
    return 0;
}

QZBURN_EXPORT int QzBurn_FromTreeToImage(const char*, const char*, const char*, QzBurnProgressCallback, void*)
{
    return 1;
}

QZBURN_EXPORT int QzBurn_GetLastErrorText(char* buffer, int capacity)
{
    const int needed = int(lastError.size()) + 1;
    if (buffer && capacity >= needed)
        std::memcpy(buffer, lastError.c_str(), size_t(needed));
    return needed;
}

#include "ToolContract.h"

#include "WinSharedMemory.h"
#include "WinSystem.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace toolcontract {

namespace {

// The start of the user's blocks of a kind.
std::string BlockPrefix(const char* kind)
{
    return std::string(kind) + "-" + std::to_string(getuid());
}

} // namespace

std::string UniqueBlockName(const char* kind)
{
    return win::OwnedPrefix(BlockPrefix(kind)) + win::RandomTail();
}

HandOver CreateHandOverBlock(win::SharedMemory& block, const char* kind, size_t size, std::string& name)
{
    return CreateHandOverBlock(block, size, [kind] { return UniqueBlockName(kind); }, name);
}

HandOver CreateHandOverBlock(win::SharedMemory& block, size_t size, const std::function<std::string()>& names,
                             std::string& name)
{
    HandOver result;
    std::string lastHolder;
    for (;;) {
        name = names();
        if (block.Create(name, size))
            return result;
        const int error = errno;
        const std::string path = win::SharedMemory::PathOf(name).string();
        const std::string holder = win::NameHolder(path);
        if (error == EEXIST) {
            lastHolder = holder.empty() ? "one that is gone again" : holder;
            result.steppedOver.push_back(path + ": held by " + lastHolder);
            continue;
        }
        result.failure = path + ": " + std::strerror(error);
        if (!holder.empty())
            result.failure += " (held by " + holder + ")";
        if (!result.steppedOver.empty())
            result.failure += "; " + std::to_string(result.steppedOver.size()) +
                              " names before it were taken, the last by " + lastHolder;
        errno = error;
        return result;
    }
}

win::SweepResult RemoveLeftoversOfGoneCallers()
{
    win::SweepResult result;
    for (const char* kind : {kVobSmithBlock, kButtonLoomBlock})
        result.Add(win::SharedMemory::RemoveLeftovers(BlockPrefix(kind)));
    for (const char* prefix : {kVobSmithFolder, kButtonLoomFolder})
        result.Add(win::RemoveLeftovers(win::TempFolder(), prefix, win::NameTail::Random));
    return result;
}

} // namespace toolcontract

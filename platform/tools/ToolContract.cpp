#include "ToolContract.h"

#include "WinOwnedNames.h"
#include "WinSharedMemory.h"
#include "WinSystem.h"

#include <atomic>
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
    static std::atomic<unsigned> counter{0};
    return win::OwnedPrefix(BlockPrefix(kind)) + std::to_string(++counter);
}

int RemoveLeftoversOfGoneCallers()
{
    int removed = 0;
    for (const char* kind : {kVobSmithBlock, kButtonLoomBlock})
        removed += win::SharedMemory::RemoveLeftovers(BlockPrefix(kind));
    for (const char* prefix : {kVobSmithFolder, kButtonLoomFolder, kToolOutputFile})
        removed += win::RemoveLeftoversOfGoneProcesses(win::TempFolder(), prefix);
    return removed;
}

} // namespace toolcontract

#include "ToolContract.h"

#include <atomic>
#include <unistd.h>

namespace toolcontract {

std::string UniqueBlockName(const char* kind)
{
    static std::atomic<unsigned> counter{0};
    return std::string(kind) + "-" + std::to_string(getuid()) + "-" + std::to_string(getpid()) +
           "-" + std::to_string(++counter);
}

} // namespace toolcontract

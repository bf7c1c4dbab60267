/*
 * Keeps one failure text per thread: Failure stores the words and passes its code through, and
 * LastFailure reads them on that same thread.
 */
#include "QzBurnErrors.h"

namespace disc {

namespace {
std::string& Kept()
{
    thread_local std::string why;
    return why;
}
} // namespace

const std::string& LastFailure()
{
    return Kept();
}

void ClearFailure()
{
    Kept().clear();
}

int Failure(int code, std::string why)
{
    Kept() = std::move(why);
    return code;
}

} // namespace disc

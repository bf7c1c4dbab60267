// Whole responses: status line, header lines, bodies, redirects (to the same
// one-shot server, which then no longer answers).
#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::OneShotServer server;
    fuzz::Fetch(server, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

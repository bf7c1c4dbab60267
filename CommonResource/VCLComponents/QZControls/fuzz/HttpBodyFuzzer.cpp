// Bodies under a well-formed head: the first byte picks the transfer and
// content coding, the rest is the body as sent.
#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::OneShotServer server;
    if (size == 0)
        return 0;
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const char* const codings[] = {"", "Content-Encoding: gzip\r\n", "Content-Encoding: deflate\r\n"};
    bool chunked = data[0] & 1;
    const char* coding = codings[(data[0] >> 1) % 3];
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n" + std::string(coding);
    head += chunked ? "Transfer-Encoding: chunked\r\n" : "Content-Length: " + std::to_string(body.size()) + "\r\n";
    fuzz::Fetch(server, head + "\r\n" + body);
    return 0;
}

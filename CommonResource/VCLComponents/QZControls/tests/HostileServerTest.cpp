// The web client against servers that try to hold it or flood it: heads and
// bodies dripped a byte at a time end by their time limits, and compressed
// bodies that inflate without end, or never decode, end by their caps while
// the client's memory stays small.
#include "HTTPClient.h"
#include "HttpInflate.h"
#include "HttpTestSupport.h"
#include "RKSockets.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

using nettest::HttpRequest;
using nettest::LoopbackServer;
using nettest::ServerConnection;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// --- servers -----------------------------------------------------------------------------

// After the request (or at once, for a client that speaks first in TLS):
// the head, then the body's bytes one at a time every 20 ms, for at most
// 15 s or until the client is gone.
LoopbackServer::Handler Drip(std::string head, std::string body, bool readRequest = true)
{
    return [head, body, readRequest](ServerConnection& c) {
        HttpRequest r;
        if ((readRequest && !c.ReadRequest(r)) || !c.Send(head))
            return;
        auto end = Clock::now() + std::chrono::seconds(15);
        for (size_t i = 0; Clock::now() < end; ++i) {
            if (!c.Send(std::string(1, body[i % body.size()])))
                return;
            std::this_thread::sleep_for(milliseconds(20));
        }
    };
}

// After the request: the head, then blocks from next() until 1 GB went out
// or the client is gone. Nothing of the body is stored.
LoopbackServer::Handler Flood(std::string head, std::function<std::string()> next)
{
    return [head, next](ServerConnection& c) {
        HttpRequest r;
        if (!c.ReadRequest(r) || !c.Send(head))
            return;
        for (int64_t sent = 0; sent < (int64_t(1) << 30);) {
            std::string block = next();
            if (!c.Send(block))
                return;
            sent += int64_t(block.size());
        }
    };
}

constexpr const char kGzipHead[] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3};

// A gzip member of endless zeros: each block is the same 1 MB of zeros
// compressed after a full flush, so it stands alone and can be repeated.
std::function<std::string()> GzipBomb()
{
    auto z = std::make_shared<z_stream>();
    deflateInit2(z.get(), 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0');
    auto compress = [z, zeros]() mutable {
        std::string out(deflateBound(z.get(), uLong(zeros.size())) + 64, '\0');
        z->next_in = reinterpret_cast<Bytef*>(zeros.data());
        z->avail_in = uInt(zeros.size());
        z->next_out = reinterpret_cast<Bytef*>(out.data());
        z->avail_out = uInt(out.size());
        deflate(z.get(), Z_FULL_FLUSH);
        out.resize(out.size() - z->avail_out);
        return out;
    };
    std::string first = std::string(kGzipHead, sizeof kGzipHead) + compress();
    std::string repeat = compress();
    deflateEnd(z.get());
    auto started = std::make_shared<bool>(false);
    return [first, repeat, started] {
        if (*started)
            return repeat;
        *started = true;
        return first;
    };
}

// A gzip header and then pseudo-random bytes.
std::function<std::string()> GzipJunk()
{
    auto random = std::make_shared<std::mt19937_64>(7);
    auto started = std::make_shared<bool>(false);
    return [random, started] {
        std::string block(1 << 16, '\0');
        for (size_t i = 0; i < block.size(); i += 8) {
            uint64_t v = (*random)();
            memcpy(&block[i], &v, 8);
        }
        if (!*started) {
            *started = true;
            block.replace(0, sizeof kGzipHead, kGzipHead, sizeof kGzipHead);
        }
        return block;
    };
}

// A gzip header and then empty stored blocks without end: valid deflate
// that never inflates to anything.
std::function<std::string()> GzipNothing()
{
    auto started = std::make_shared<bool>(false);
    return [started] {
        std::string block;
        if (!*started) {
            *started = true;
            block.assign(kGzipHead, sizeof kGzipHead);
        }
        for (int i = 0; i < 8192; ++i)
            block += std::string{0, 0, 0, '\xff', '\xff'};
        return block;
    };
}

// --- memory ------------------------------------------------------------------------------

int64_t StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(strlen(field)));
    return -1;
}

// How far the process's resident memory grew above where it stood when the
// gauge was made: the kernel's high-water mark reset through clear_refs, or,
// where that cannot be written, samples every 2 ms.
class PeakGrowth {
public:
    PeakGrowth()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = StatusKb("VmRSS:");
        resetWorked_ = StatusKb("VmHWM:") <= start_ + 1024;
        if (!resetWorked_)
            sampler_ = std::thread([this] {
                while (!stop_) {
                    peak_ = std::max<int64_t>(peak_, StatusKb("VmRSS:"));
                    std::this_thread::sleep_for(milliseconds(2));
                }
            });
    }
    ~PeakGrowth() { Stop(); }
    int64_t Megabytes()
    {
        Stop();
        int64_t peak = resetWorked_ ? StatusKb("VmHWM:") : peak_.load();
        return (peak - start_) / 1024;
    }

private:
    void Stop()
    {
        stop_ = true;
        if (sampler_.joinable())
            sampler_.join();
    }
    int64_t start_ = 0;
    bool resetWorked_ = false;
    std::atomic<int64_t> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

// A target that only counts, as a file would take the bytes.
class CountingStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override
    {
        size_ += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return size_; }
    int64_t size_ = 0;
};

int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// --- tests -------------------------------------------------------------------------------

TEST(HostileServer, DripsEndByTheirTimeLimits)
{
    const std::string okHead = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: Keep-Alive\r\n\r\n";
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A handshake record of 16 KB whose bytes then come one by one: the
    // client blocks inside the TLS library, not in a wait of its own.
    const std::string tlsRecordHead("\x16\x03\x03\x40\x00", 5);
    struct Case {
        const char* name;
        LoopbackServer::Handler server;
        bool https;
        int32_t headLimit, timeLimit, progressWindow;
        THttpError error;
        int64_t limitMs; // the request ends at this, not at the drip's end 15 s later
    } cases[] = {
        {"head dripped", Drip("", "HTTP/1.1 200 OK\r\nX-Pad: "), false, 700, 0, 0, heTimeLimit, 700},
        {"head dripped inside a TLS record", Drip(tlsRecordHead, "\x02", false), true, 700, 0, 0, heTimeLimit, 700},
        {"body dripped, whole exchange", Drip(okHead, "x"), false, 700, 1200, 0, heTimeLimit, 1200},
        {"body dripped, too slow", Drip(okHead, "x"), false, 700, 0, 600, heTooSlow, 600},
        {"chunks dripped, too slow", Drip(chunkedHead, "1\r\nx\r\n"), false, 700, 0, 600, heTooSlow, 600},
    };
    for (Case& c : cases) {
        LoopbackServer server(c.server);
        THTTPClient client;
        client.TimeOut = 2000; // far more than each drip's gap: silence alone never ends these
        client.HeadTimeLimit = c.headLimit;
        client.TimeLimit = c.timeLimit;
        client.ProgressWindow = c.progressWindow;
        client.MinProgressBytes = 1024;
        std::string url = server.Url("/");
        if (c.https)
            url.replace(0, 4, "https");
        TMemoryStream target;
        auto start = Clock::now();
        EXPECT_FALSE(client.Fetch(url, "", target)) << c.name;
        int64_t took = MsSince(start);
        EXPECT_EQ(client.LastError(), c.error) << c.name;
        EXPECT_EQ(client.GetState(), hsNetworkFailure) << c.name;
        // Slack for a loaded machine (a TLS handshake under the sanitizers
        // can take seconds), still far short of the drip's 15 s.
        EXPECT_LE(took, c.limitMs + 6000) << c.name;
        EXPECT_GE(took, c.limitMs - 100) << c.name;
        EXPECT_FALSE(client.TcpClient()->Connected()) << c.name;
    }
}

TEST(HostileServer, DeadlineLeavesAKeptConnectionAlone)
{
    LoopbackServer server(nettest::Serve([](const HttpRequest&, ServerConnection&) {
        return nettest::Response(200, "fine", {"Keep-Alive: timeout=5"});
    }));
    THTTPClient client;
    client.TimeLimit = 300;
    TMemoryStream first, second;
    ASSERT_TRUE(client.Fetch(server.Url("/1"), "", first));
    std::this_thread::sleep_for(milliseconds(500)); // past the first exchange's limit
    ASSERT_TRUE(client.Fetch(server.Url("/2"), "", second));
    EXPECT_TRUE(client.Reused);
    EXPECT_EQ(server.Accepted(), 1);
}

TEST(HostileServer, CompressedFloodsEndByTheirCapsInLittleMemory)
{
    struct Case {
        const char* name;
        std::function<std::string()> body;
        THttpError error;
    } cases[] = {
        {"gzip bomb", GzipBomb(), heInflatedTooLarge},
        {"1 GB of junk after a gzip header", GzipJunk(), heBadEncoding},
        {"gzip that inflates to nothing", GzipNothing(), heBodyTooLarge},
    };
    for (Case& c : cases) {
        LoopbackServer server(Flood("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", c.body));
        THTTPClient client;
        client.TimeOut = 3000;
        client.TimeLimit = 20000;
        client.MaxBodySize = 128 << 20;
        client.MaxInflatedSize = 256 << 20;
        CountingStream target;
        PeakGrowth memory;
        EXPECT_FALSE(client.Fetch(server.Url("/"), "", target)) << c.name;
        if (!testsupport::underAddressSanitizer())
            EXPECT_LT(memory.Megabytes(), 64) << c.name;
        EXPECT_EQ(client.LastError(), c.error) << c.name;
        EXPECT_LE(target.size_, client.MaxInflatedSize) << c.name;
        EXPECT_LE(client.Received, client.MaxBodySize) << c.name;
    }
}

TEST(HostileServer, InflatingTakesTheBodyAByteAtATimeOrWhole)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "row " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string data;
        int windowBits;
    } cases[] = {
        {"gzip", qztest::Gzip(text, "name", "comment"), 31},
        {"zlib", qztest::Deflate(text, 15), 0},
        {"raw deflate", qztest::Deflate(text, -15), 0},
    };
    for (const Case& c : cases) {
        TMemoryStream out;
        TInflateWriter writer(out, c.windowBits, 1 << 20);
        for (char byte : c.data)
            ASSERT_EQ(writer.Write(&byte, 1), 1) << c.name;
        EXPECT_FALSE(writer.Failed()) << c.name;
        EXPECT_EQ(qztest::Text(out), text) << c.name;
        TMemoryStream source, whole;
        source.WriteBuffer(c.data.data(), int32_t(c.data.size()));
        source.SetPosition(0);
        int windowBits = c.windowBits != 0 ? c.windowBits : c.name == std::string("zlib") ? 15 : -15;
        EXPECT_TRUE(InflateStream(source, whole, windowBits)) << c.name;
        EXPECT_EQ(qztest::Text(whole), text) << c.name;
    }
    TMemoryStream small;
    TInflateWriter capped(small, 31, 1000);
    std::string gz = qztest::Gzip(text);
    EXPECT_EQ(capped.Write(gz.data(), int32_t(gz.size())), 0);
    EXPECT_TRUE(capped.TooLarge());
    EXPECT_LE(small.Size(), 1000);
}

} // namespace

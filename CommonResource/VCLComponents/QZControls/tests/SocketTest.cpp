// The connection layer: line reading, host and port changes, stream writes,
// the SOCKS5 handshake's failures and Base64.
#include "Base64.h"
#include "HttpTestSupport.h"
#include "RKSockets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using nettest::LoopbackServer;
using nettest::ServerConnection;

namespace {

// Points the client at the loopback server and connects. A null result means the connection
// failed; otherwise it is the caller's own client, with no ownership passed on.
TRKTCPClient* Connected(TRKTCPClient& client, const LoopbackServer& server)
{
    client.SetHost("127.0.0.1");
    client.SetPort(std::to_string(server.Port()));
    return client.Connect() ? &client : nullptr;
}

TEST(TcpClient, ReadLineFindsADelimiterSplitBetweenArrivals)
{
    LoopbackServer server([](ServerConnection& c) {
        // The pauses make the pieces likely to arrive separately, so the line break is cut between
        // \r and \n both times. The third piece also holds the end of one line and the start of
        // the next, which ReadLine must keep for the following call.
        for (const char* piece : {"first li", "ne\r", "\nsecond\r", "\n"}) {
            c.Send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        c.ReadAvailable(1000);
    });
    TRKTCPClient client;
    ASSERT_NE(Connected(client, server), nullptr);
    std::string line;
    ASSERT_TRUE(client.ReadLine(2000, "\r\n", line));
    EXPECT_EQ(line, "first line");
    ASSERT_TRUE(client.ReadLine(2000, "\r\n", line));
    EXPECT_EQ(line, "second");
}

TEST(TcpClient, ReadLineLimits)
{
    LoopbackServer server([](ServerConnection& c) {
        // The server stays silent for up to 300 ms, so the read with a timeout of 0 finds nothing
        // waiting.
        c.ReadAvailable(300);
        c.Send(std::string(5000, 'a') + "\r\n");
        c.ReadAvailable(1000);
    });
    TRKTCPClient client;
    ASSERT_NE(Connected(client, server), nullptr);
    std::string line;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.ReadLine(0, "\r\n", line)); // nothing waiting: false at once
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // The line has 5000 characters against a limit of 1000, so the read fails although the
    // delimiter does arrive.
    EXPECT_FALSE(client.ReadLine(2000, "\r\n", line, 1000)); // longer than allowed
}

TEST(TcpClient, SameHostKeepsTheConnectionAnotherPortClosesIt)
{
    LoopbackServer server([](ServerConnection& c) { c.ReadAvailable(2000); });
    TRKTCPClient client;
    ASSERT_NE(Connected(client, server), nullptr);
    // Setting the same host and port again must not drop the connection; that is what allows
    // several requests to share it.
    client.SetHost("127.0.0.1");
    client.SetPort(std::to_string(server.Port()));
    EXPECT_TRUE(client.Connected());
    // A different port closes the connection at once, without waiting for the next Connect.
    client.SetPort("1");
    EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, WriteStreamCopiesFromThePosition)
{
    std::string received;
    std::atomic<bool> done{false};
    LoopbackServer server([&](ServerConnection& c) {
        // One read may return only part of the data, so the pieces are gathered until all 2990
        // bytes are there or nothing more comes.
        while (received.size() < 2990) {
            std::string more = c.ReadAvailable(1000);
            if (more.empty())
                break;
            received += more;
        }
        // Set after the last change to received, so once the test sees it, the text can be read
        // without a lock.
        done = true;
    });
    TRKTCPClient client;
    ASSERT_NE(Connected(client, server), nullptr);
    TTempMemoryStream empty(nullptr, 0);
    EXPECT_EQ(client.WriteStream(empty), 0);
    std::string data(3000, 'd');
    data.replace(0, 10, "skip-this-");
    TTempMemoryStream stream(data.data(), int64_t(data.size()));
    // The stream holds 3000 bytes. Starting at position 10 leaves 2990 to send, and the ten marker
    // bytes must not reach the server.
    stream.SetPosition(10);
    EXPECT_EQ(client.WriteStream(stream), 2990);
    // Waits up to 3 seconds (300 times 10 ms) for the server to finish reading, as WriteStream may
    // return before that.
    for (int i = 0; i < 300 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(received, data.substr(10));
}

TEST(TcpClient, SocksFailuresRaiseTheirTexts)
{
    // The first two bytes of each reply answer the greeting: version 5 and the chosen method,
    // where 0 means no authentication and 255 that none is acceptable. The rest answers the
    // connect request, and its second byte is the failure code. 42 is not a code the protocol
    // defines, so it gets the general text.
    struct Case {
        std::string reply;
        const char* text;
    } cases[] = {
        {std::string{5, 0} + std::string{5, 5, 0, 1, 0}, "Connection refused."},
        {std::string{5, 0} + std::string{5, 1, 0, 1, 0}, "General SOCKS server failure."},
        {std::string{5, 0} + std::string{5, 42, 0, 1, 0}, "Unknown socks error."},
        {std::string{5, char(255)}, "Invalid socks authentication method."},
    };
    for (const Case& c : cases) {
        std::string request;
        LoopbackServer proxy([&](ServerConnection& conn) {
            conn.ReadAvailable(1000); // greeting
            // The reply is sent in two parts because the client sends its connect request only
            // after a method has been chosen.
            conn.Send(c.reply.substr(0, 2));
            request = conn.ReadAvailable(1000);
            conn.Send(c.reply.substr(2));
            conn.ReadAvailable(300);
        });
        // The proxy settings are global but are set only while the client is constructed, so the
        // client must take them at that moment. They are reset before Connect to keep them from
        // later clients.
        ProxyInfo() = TRKProxyInfo{2, "127.0.0.1", std::to_string(proxy.Port()), "", ""};
        TRKTCPClient client;
        ProxyInfo() = TRKProxyInfo{};
        client.SetHost("target.test");
        client.SetPort("8080");
        try {
            client.Connect();
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const ESocksProxyError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_FALSE(client.Connected());
        // In the last case the greeting is refused, so no connect request follows.
        if (c.reply.size() > 2) {
            // The host goes to the proxy as a name, not resolved here: type 3, then its length 11,
            // then the text. The port comes high byte first: 0x1F90 is 31 * 256 + 144 = 8080.
            EXPECT_EQ(request, (std::string{5, 1, 0, 3, 11} + "target.test" + std::string{char(0x1F), char(0x90)}));
        }
    }
}

TEST(TcpClient, HttpProxyTunnelCarriesTheCredentials)
{
    std::string connect;
    LoopbackServer proxy([&](ServerConnection& c) {
        connect = c.ReadAvailable(1000);
        c.Send("HTTP/1.0 200 Connection established\r\nProxy-Agent: test\r\n\r\n");
        c.ReadAvailable(300);
    });
    ProxyInfo() = TRKProxyInfo{1, "127.0.0.1", std::to_string(proxy.Port()), "user", "pw"};
    TRKTCPClient client;
    ProxyInfo() = TRKProxyInfo{};
    client.SetHost("target.test");
    client.SetPort("443");
    EXPECT_TRUE(client.Connect());
    // The tunnel asks for the target's host and port, not the proxy's, and the credentials are
    // "user:pw" in Base64.
    EXPECT_EQ(connect, "CONNECT target.test:443 HTTP/1.0\r\nProxy-Authorization: Basic dXNlcjpwdw==\r\n\r\n");
}

TEST(Base64, EncodesAndDecodes)
{
    // The cases cover each padding: one leftover byte gives two equals signs, two give one, and
    // three give none. The last has a zero byte in the middle, hence the explicit length, and
    // yields both "/" and "+".
    struct Case {
        std::string bytes, text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {std::string("\xff\x00\xfe", 3), "/wD+"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        std::string back;
        EXPECT_TRUE(Base64Decode(c.text, back));
        EXPECT_EQ(back, c.bytes);
    }
    // The second argument leaves out the padding.
    EXPECT_EQ(Base64Encode("f", true), "Zg");
    std::string out;
    // A character outside the alphabet is refused, and so is data that goes on after the padding.
    EXPECT_FALSE(Base64Decode("Zm9v!", out));
    EXPECT_FALSE(Base64Decode("Zg==Zg", out));
}

} // namespace

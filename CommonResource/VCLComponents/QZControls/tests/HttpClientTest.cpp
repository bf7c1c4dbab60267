// The HTTP client against servers on 127.0.0.1 that the tests run
// themselves: requests, keep-alive, redirects, bodies, conditional requests,
// downloads, TLS, and servers that misbehave.
#include "CookieMgr.h"
#include "HTTPClient.h"
#include "HttpTestSupport.h"
#include "RKSockets.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using nettest::HttpRequest;
using nettest::LoopbackServer;
using nettest::Response;
using nettest::ServerConnection;
using nettest::Serve;
using qztest::Text;

namespace {

// Drives one THTTPClient per test against LoopbackServer objects and checks both ends of the
// exchange. A handler wrapped in Serve gets a parsed request and returns the reply text; a bare
// handler gets the connection itself and can stall, send fragments or close. The handler notes
// what arrived in locals captured by reference, so those are declared before the server and
// outlive it. The test then calls Fetch, Request or DownloadFile, which block until the transfer
// ends, and compares the captured values, the client's state and the received bytes. The handler
// runs while the test thread is blocked, hence the atomics and locks around some of the captures.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetCookieManager().Clear();
        // Milliseconds. The time bounds in the tests are chosen against this value, so raising or
        // lowering it means checking them again; tests that must run into the time-out set a
        // shorter one.
        client.TimeOut = 3000;
    }
    THTTPClient client;
    // Shared by the fetches of a test. Where the text of a later fetch is compared, the test calls
    // Clear first or uses a stream of its own.
    TMemoryStream body;
};

TEST_F(HttpClientTest, GetSendsTheRequestHeadersAndReadsTheBody)
{
    HttpRequest seen;
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection&) {
        seen = r;
        return Response(200, "0123456789");
    }));
    // The space in the path has to go out as %20 while the query passes unchanged. FileName is
    // what follows the last slash, query included, so it reads "c.txt?x=1".
    ASSERT_TRUE(client.Fetch(server.Url("/a b/c.txt?x=1"), "", body));
    EXPECT_EQ(client.GetState(), hsDone);
    EXPECT_EQ(client.StatusCode, 200);
    EXPECT_EQ(client.ContentLength, 10);
    EXPECT_EQ(Text(body), "0123456789");
    EXPECT_EQ(client.FileName, "c.txt?x=1");
    EXPECT_EQ(seen.method + " " + seen.target + " " + seen.version, "GET /a%20b/c.txt?x=1 HTTP/1.1");
    struct Expect {
        const char* name;
        std::string value;
    } expected[] = {
        {"Host", "127.0.0.1:" + std::to_string(server.Port())},
        {"Accept", "*/*"},
        {"Pragma", "no-cache"},
        {"Cache-Control", "no-cache"},
        {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.00)"},
        {"Connection", "Keep-Alive"},
        {"Accept-Encoding", "gzip,deflate"},
    };
    // Values are compared whole, so changing any default header of the client means changing this
    // table. The port belongs in Host because the server does not listen on the standard one.
    for (const Expect& e : expected)
        EXPECT_EQ(seen.Header(e.name), e.value) << e.name;
    // Neither header has a source here: no referring address was given and SetUp emptied the
    // cookies.
    EXPECT_FALSE(seen.HasHeader("Referer"));
    EXPECT_FALSE(seen.HasHeader("Cookie"));
}

TEST_F(HttpClientTest, KeepsTheConnectionOnlyWhileTheServerAllows)
{
    std::atomic<int> requests{0};
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection&) {
        ++requests;
        // The last argument says whether the server offers to keep the connection; it is false for
        // "/close" alone.
        return Response(200, "x", {}, r.target != "/close");
    }));
    ASSERT_TRUE(client.Fetch(server.Url("/1"), "", body));
    ASSERT_TRUE(client.Fetch(server.Url("/2"), "", body));
    EXPECT_TRUE(client.Reused);
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(client.KeepAliveLeft(), 15);
    ASSERT_TRUE(client.Fetch(server.Url("/close"), "", body));
    // The reply to "/close" withdrew the offer, so the client must drop its side at once and
    // report no keep-alive time left. Waiting for the next request to find out would be too late.
    EXPECT_FALSE(client.TcpClient()->Connected());
    EXPECT_EQ(client.KeepAliveLeft(), 0);
    ASSERT_TRUE(client.Fetch(server.Url("/3"), "", body));
    EXPECT_FALSE(client.Reused);
    // Four requests over two connections: /1, /2 and /close share the first, /3 opens the second.
    EXPECT_EQ(server.Accepted(), 2);
    EXPECT_EQ(requests, 4);
}

TEST_F(HttpClientTest, BodyWithoutLengthEndsAfterTheTimeOut)
{
    LoopbackServer server([](ServerConnection& c) {
        HttpRequest r;
        c.ReadRequest(r);
        // No Content-Length and no chunked coding, on a connection said to stay open: nothing in
        // the reply marks the end of the body. The client has to take 300 ms of silence as the end
        // and still report success.
        c.Send("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\n\r\nabc");
        // Holds the connection well past the client's 300 ms. If the handler returned now, the
        // close would end the body and the time-out would go untested.
        c.ReadAvailable(2000);
    });
    client.TimeOut = 300;
    ASSERT_TRUE(client.Fetch(server.Url("/"), "", body));
    EXPECT_EQ(Text(body), "abc");
}

TEST_F(HttpClientTest, AnnouncedEmptyBodyDoesNotWait)
{
    LoopbackServer server(Serve([](const HttpRequest&, ServerConnection&) { return Response(200, ""); }));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Fetch(server.Url("/"), "", body));
    // The bound lies well under the 3000 ms time-out, so a client that waits for bytes after an
    // announced length of zero fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(HttpClientTest, FollowsRedirectsWithinBounds)
{
    std::vector<std::string> targets;
    std::mutex lock;
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection&) {
        std::lock_guard g(lock);
        targets.push_back(r.target);
        if (r.target == "/start")
            return Response(302, "moved", {"Location: /other"});
        if (r.target == "/permanent")
            return Response(301, "", {"Location: /other"});
        if (r.target == "/loop")
            return Response(302, "", {"Location: /loop"});
        return Response(200, "arrived");
    }));
    ASSERT_TRUE(client.Fetch(server.Url("/start"), "", body));
    EXPECT_EQ(Text(body), "arrived");
    // One accepted connection also shows that "moved" was consumed; left unread, it would have
    // been taken for the start of the next reply.
    EXPECT_EQ(server.Accepted(), 1); // the redirect's body was read away, the connection kept
    EXPECT_EQ(targets, (std::vector<std::string>{"/start", "/other"}));

    // Unlike the 302 above, a 301 is not followed: the fetch fails and the status stays readable
    // in StatusCode.
    EXPECT_FALSE(client.Fetch(server.Url("/permanent"), "", body));
    EXPECT_EQ(client.StatusCode, 301);
    EXPECT_EQ(client.LastError(), heHttpStatus);

    // Drops the targets of the earlier fetches so that the count below covers the loop alone.
    targets.clear();
    EXPECT_FALSE(client.Fetch(server.Url("/loop"), "", body));
    // The first request plus one for each redirect followed: a limit of 5 would give 6 requests.
    // The redirect after that is refused without being sent.
    EXPECT_EQ(int(targets.size()), client.MaxRedirects + 1);
    EXPECT_EQ(client.LastError(), heTooManyRedirects);
}

TEST_F(HttpClientTest, RedirectToAnotherHostCarriesNoBodyOrCookies)
{
    HttpRequest landed;
    LoopbackServer other(Serve([&](const HttpRequest& r, ServerConnection&) {
        landed = r;
        return Response(200, "landed");
    }));
    std::vector<HttpRequest> first;
    std::mutex lock;
    LoopbackServer origin(Serve([&](const HttpRequest& r, ServerConnection&) {
        std::lock_guard g(lock);
        first.push_back(r);
        if (r.target == "/login")
            return Response(200, "ok", {"Set-Cookie: session=secret; path=/"});
        if (r.target == "/same")
            return Response(302, "", {"Location: /echo"});
        if (r.target == "/echo")
            return Response(200, r.body);
        return Response(302, "", {"Location: " + other.UrlFor("127.1", "/landing")});
    }));
    ASSERT_TRUE(client.Fetch(origin.Url("/login"), "", body));
    body.Clear();
    // The form data turns the first request into one with a body. The origin sees the session
    // cookie with it, while the redirected request must arrive as a bare GET with neither.
    ASSERT_TRUE(client.Fetch(origin.Url("/away"), "user=me&pass=pw", body));
    EXPECT_EQ(Text(body), "landed");
    EXPECT_EQ(landed.method, "GET");
    EXPECT_EQ(landed.body, "");
    EXPECT_FALSE(landed.HasHeader("Cookie"));
    EXPECT_EQ(landed.Header("Host"), "127.1:" + std::to_string(other.Port()));
    // The last request the origin saw is "/away" itself, which proves that the cookie was stored
    // and sent there. Without this, its absence at the other host would prove nothing.
    EXPECT_EQ(first.back().Header("Cookie"), "session=secret");

    // Within the same host the body goes again, whole.
    body.Clear();
    ASSERT_TRUE(client.Fetch(origin.Url("/same"), "a=1&b=2", body));
    EXPECT_EQ(Text(body), "a=1&b=2");
    // Here the last request is "/echo", reached through the redirect from "/same". "a=1&b=2" is 7
    // bytes, so the length was sent again along with the body.
    EXPECT_EQ(first.back().Header("Content-Length"), "7");
}

TEST_F(HttpClientTest, AddressesOfOtherSchemesAreNoPaths)
{
    std::vector<std::string> targets;
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection&) {
        targets.push_back(r.target);
        return Response(200, "x", {"Keep-Alive: timeout=5"});
    }));
    // Gives the client a current host and an open connection, the condition under which a foreign
    // address could be mistaken for a relative path and sent there.
    ASSERT_TRUE(client.Fetch(server.Url("/first"), "", body));
    for (const char* address : {"ftp://127.0.0.1/file", "mailto://someone"}) {
        // Has no current host, so the same addresses are also tried where no server could be
        // fallen back on.
        THTTPClient fresh;
        EXPECT_FALSE(client.Fetch(address, "", body)) << address;
        EXPECT_EQ(client.LastError(), heBadUrl) << address;
        EXPECT_FALSE(fresh.Fetch(address, "", body)) << address;
        EXPECT_EQ(fresh.LastError(), heBadUrl) << address;
    }
    // A bare path still goes to the current host, as a relative Location does.
    EXPECT_TRUE(client.Fetch("second", "", body));
    // The list also shows that none of the refused addresses reached the server as a path, and
    // that "second" gained its leading slash.
    EXPECT_EQ(targets, (std::vector<std::string>{"/first", "/second"}));
}

TEST_F(HttpClientTest, HttpsIsNeverRedirectedToPlainHttp)
{
    std::atomic<int> plainRequests{0};
    LoopbackServer plain(Serve([&](const HttpRequest&, ServerConnection&) {
        ++plainRequests;
        return Response(200, "plain");
    }));
    LoopbackServer secure(Serve([&](const HttpRequest&, ServerConnection&) {
        return Response(302, "", {"Location: " + plain.Url("/")});
    }),
                          qztest::Tls::Get().loopback);
    EXPECT_FALSE(client.Fetch(secure.Url("/"), "", body));
    // Checks the plain server as well as the result: a client that sent the request and failed
    // afterwards would already have exposed it in clear text.
    EXPECT_EQ(plainRequests, 0);
}

TEST_F(HttpClientTest, CookiesGoBackToTheirHostAcrossRequests)
{
    std::vector<std::string> cookies;
    std::mutex lock;
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection&) {
        std::lock_guard g(lock);
        // Records an empty string for a request without a Cookie header, so each request leaves
        // one entry in order.
        cookies.push_back(r.Header("Cookie"));
        if (r.target == "/set")
            return Response(200, "", {"Set-Cookie: a=1; path=/", "Set-Cookie: b=2", "Set-Cookie: c=3; domain=evil.test"});
        if (r.target == "/redirect")
            return Response(302, "", {"Set-Cookie: r=1; path=/", "Location: /"});
        return Response(200, "");
    }));
    ASSERT_TRUE(client.Fetch(server.Url("/set"), "", body));
    ASSERT_TRUE(client.Fetch(server.Url("/next"), "", body));
    ASSERT_TRUE(client.Fetch(server.Url("/redirect"), "", body));
    // Four requests: /set, /next, /redirect and the / it leads to. The cookie without a path goes
    // back like the one with path=/, the one for a foreign domain is dropped, and r=1 from the
    // redirect reply is not expected on the request that follows it.
    EXPECT_EQ(cookies, (std::vector<std::string>{"", "a=1; b=2", "a=1; b=2", "a=1; b=2"}));
}

// --- bodies ---------------------------------------------------------------------

TEST_F(HttpClientTest, ChunkedBodyArrivingInPieces)
{
    LoopbackServer server(Serve([](const HttpRequest& r, ServerConnection& c) {
        if (r.target == "/plain")
            return Response(200, "after");
        // The cuts fall where a parser is likeliest to slip: inside the size line and its
        // extension, between CR and LF, and within the data. Size "a" is 10 and yields 0123456789,
        // size 5 yields abcde, and 0 ends the body.
        const char* pieces[] = {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: Keep-Alive\r\n"
                                "Keep-Alive: timeout=5\r\n\r\n",
                                "a;", "ext\r", "\n0123", "456789\r\n5\r", "\nabcde\r\n", "0\r\n", "\r\n"};
        for (const char* p : pieces) {
            c.Send(p);
            // The pause makes it likely that the client reads the pieces separately rather than
            // joined in one buffer.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string(); // the response is out; the connection ends
    }));
    ASSERT_TRUE(client.Fetch(server.Url("/chunked"), "", body));
    EXPECT_EQ(Text(body), "0123456789abcde");
    // No length was announced; the value is the sum of the chunks, 10 + 5.
    EXPECT_EQ(client.ContentLength, 15);
}

TEST_F(HttpClientTest, KeptConnectionStartsCleanAfterAChunkedBody)
{
    LoopbackServer server(Serve([](const HttpRequest& r, ServerConnection&) {
        if (r.target == "/plain")
            return Response(200, "after");
        // A trailer line and a blank line follow the last chunk. The client must read both away,
        // or they would stand in front of the next reply's status line.
        return std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: Keep-Alive\r\n"
                           "Keep-Alive: timeout=5\r\n\r\n3\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n");
    }));
    ASSERT_TRUE(client.Fetch(server.Url("/chunked"), "", body));
    EXPECT_EQ(Text(body), "abc");
    body.Clear();
    ASSERT_TRUE(client.Fetch(server.Url("/plain"), "", body));
    EXPECT_EQ(Text(body), "after");
    // The second fetch has to use the same connection. On a new one, leftover bytes would go
    // unnoticed.
    EXPECT_EQ(server.Accepted(), 1);
}

TEST_F(HttpClientTest, BadChunkSizeLinesFail)
{
    // The nine-digit size is 0x100000000, or 2 to the 32nd: cut to 32 bits it becomes 0 and would
    // pass for the last chunk, a successful empty body. The 60 carriage returns test that input
    // without any digit does not keep the parser going.
    struct Case {
        const char* name;
        std::string chunks;
    } cases[] = {
        {"size line without end", "123456789abcdef0123\r\n"},
        {"nine hex digits", "100000000\r\n"},
        {"not hex", "zz\r\n\r\n"},
        {"many bytes without a size", std::string(60, '\r')},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](ServerConnection& conn) {
            HttpRequest r;
            conn.ReadRequest(r);
            conn.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.chunks);
            // Stays open longer than the client's 300 ms, so the failure does not come from the
            // server closing.
            conn.ReadAvailable(1500);
        });
        client.TimeOut = 300;
        TMemoryStream target;
        EXPECT_FALSE(client.Fetch(server.Url("/"), "", target)) << c.name;
    }
}

TEST_F(HttpClientTest, CompressedBodiesDecode)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\n";
    // The gzip cases cover a header with its optional name and comment fields, and a coding name
    // in capitals. "deflate" occurs in two forms under one name, with the zlib wrapper (15) and as
    // raw data (-15), and both have to decode.
    struct Case {
        const char* coding;
        std::string data;
    } cases[] = {
        {"gzip", qztest::Gzip(text, "notes.txt", "a comment")},
        {"GZIP", qztest::Gzip(text)},
        {"deflate", qztest::Deflate(text, 15)},
        {"deflate", qztest::Deflate(text, -15)},
    };
    for (const Case& c : cases) {
        LoopbackServer server(Serve([&](const HttpRequest&, ServerConnection&) {
            return Response(200, c.data, {std::string("Content-Encoding: ") + c.coding});
        }));
        TMemoryStream target;
        ASSERT_TRUE(client.Fetch(server.Url("/"), "", target)) << c.coding;
        EXPECT_EQ(Text(target), text) << c.coding;
        // Received counts the compressed bytes off the wire, not the length of the decoded text.
        EXPECT_EQ(client.Received, int64_t(c.data.size()));
    }
}

TEST_F(HttpClientTest, SizeLimitsHold)
{
    // 8 MiB of zeros shrink to a few kilobytes, so the reply looks small until it is inflated to
    // eight times the 1 MiB limit set below.
    std::string zeros(8 << 20, '\0');
    std::string bomb = qztest::Gzip(zeros);
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection&) {
        if (r.target == "/bomb")
            return Response(200, bomb, {"Content-Encoding: gzip"});
        if (r.target == "/huge")
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n");
        return Response(200, std::string(4096, 'x'));
    }));
    client.MaxInflatedSize = 1 << 20;
    TMemoryStream a, b, c;
    EXPECT_FALSE(client.Fetch(server.Url("/bomb"), "", a));
    // Failing is not enough: the output must have stopped at the limit instead of being checked
    // after everything was written.
    EXPECT_LE(a.Size(), 1 << 20);
    // Set after the bomb has been fetched. Even packed, the bomb exceeds 1000 bytes, so an earlier
    // setting would let this limit reject it and leave MaxInflatedSize untested.
    client.MaxBodySize = 1000;
    EXPECT_FALSE(client.Fetch(server.Url("/huge"), "", b));
    // 4096 bytes against a limit of 1000: an ordinary, honestly announced body is refused too.
    EXPECT_FALSE(client.Fetch(server.Url("/big"), "", c));
}

TEST_F(HttpClientTest, MultipartLengthMatchesTheBytesSent)
{
    HttpRequest seen;
    std::string extra;
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection& c) {
        seen = r;
        // Collects whatever arrives beyond the counted body. The length comparison below cannot
        // show an undercount by itself, since the server reads as many bytes as the header names;
        // surplus bytes would land here.
        extra = c.ReadAvailable(100);
        return Response(200, "ok");
    }));
    std::string field = "value & more", file(20000, 'f');
    TTempMemoryStream fieldStream(field.data(), int64_t(field.size()));
    TTempMemoryStream fileStream(file.data(), int64_t(file.size()));
    // An item with an empty file name is a plain field, the other a file. Both streams read from
    // the strings above, which must stay unchanged until Request returns.
    std::vector<TFormItem> items = {{"name", "", &fieldStream}, {"upload", "a<b>.bin", &fileStream}};
    ASSERT_TRUE(client.Request(server.Url("/post"), items, 1));
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.Header("Content-Type"), "multipart/form-data; boundary=---------------------------7d7da1b60556");
    EXPECT_EQ(seen.Header("Content-Length"), std::to_string(seen.body.size()));
    EXPECT_EQ(extra, "");
    // The angle brackets in the file name go out as &lt; and &gt;, and the 20000 file bytes follow
    // the blank line unaltered.
    EXPECT_NE(seen.body.find("name=\"upload\"; filename=\"a&lt;b&gt;.bin\"\r\nContent-Type:file\r\n\r\n" + file),
              std::string::npos);
    // Each part opens with the boundary from the Content-Type header preceded by two more dashes;
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(seen.body.rfind("-----------------------------7d7da1b60556\r\n", 0), 0u);
}

// --- conditional requests and downloads ----------------------------------------------

void SetAccessTime(const std::string& path, time_t when)
{
    // The first entry is the access time, the second the modification time, which UTIME_OMIT
    // leaves as it was.
    timespec times[2] = {{when, 0}, {0, UTIME_OMIT}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST_F(HttpClientTest, DownloadWritesTheFileWithProgressAndItsDate)
{
    std::string payload(100000, 'p');
    std::atomic<int> requests{0};
    LoopbackServer server(Serve([&](const HttpRequest&, ServerConnection&) {
        ++requests;
        return Response(200, payload, {"Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT"});
    }));
    testsupport::TempDir dir;
    std::string file = (dir / "setup.bin").string();
    std::vector<std::pair<int64_t, int64_t>> progress;
    // Captures nothing so that it can convert to a plain function pointer; the vector arrives
    // through the data pointer given beside it.
    auto onProgress = [](void* data, TObject*, int64_t done, int64_t total) {
        static_cast<std::vector<std::pair<int64_t, int64_t>>*>(data)->emplace_back(done, total);
    };
    client.OnProgress = THTTPClient::TProgressEvent(onProgress, &progress);
    ASSERT_TRUE(client.DownloadFile(server.Url("/setup.bin"), "", win::ToUtf16(file), true, false));
    EXPECT_EQ(testsupport::readFile(file), payload);
    ASSERT_FALSE(progress.empty());
    // The last report must show the full size as both done and total, so a progress display ends
    // at 100 percent.
    EXPECT_EQ(progress.back(), std::make_pair(int64_t(100000), int64_t(100000)));
    // Strictly rising: a report that repeats the previous count fails as well.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].first, progress[i - 1].first);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 784111777); // the Last-Modified instant

    // Fetched today: the next download asks nothing.
    ASSERT_TRUE(client.DownloadFile(server.Url("/setup.bin"), "", win::ToUtf16(file), false, true));
    EXPECT_EQ(requests, 1);
}

TEST_F(HttpClientTest, NotModifiedKeepsTheFileAndMarksItFetched)
{
    HttpRequest seen;
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection&) {
        seen = r;
        // Answers 304 only to a conditional request. A client that left the header out would get
        // "new" and overwrite the file, which the content check catches.
        return r.HasHeader("If-Modified-Since") ? Response(304, "") : Response(200, "new");
    }));
    testsupport::TempDir dir;
    std::string file = (dir / "data.xml").string();
    testsupport::writeFile(file, "old content");
    // A file just written would count as fetched today, and the client would send no request, as
    // in the second download of the test above. Three days back forces it to ask.
    SetAccessTime(file, time(nullptr) - 3 * 86400);
    ASSERT_TRUE(client.DownloadFile(server.Url("/data.xml"), "", win::ToUtf16(file), true, true));
    EXPECT_EQ(testsupport::readFile(file), "old content");
    EXPECT_EQ(client.StatusCode, 304);
    EXPECT_FALSE(seen.Header("If-Modified-Since").empty());
    struct stat st;
    stat(file.c_str(), &st);
    EXPECT_GT(st.st_atim.tv_sec, time(nullptr) - 60);
}

TEST_F(HttpClientTest, NotModifiedWithoutADateIsResentAFewTimesOnly)
{
    std::atomic<int> requests{0};
    LoopbackServer server(Serve([&](const HttpRequest&, ServerConnection&) {
        ++requests;
        return Response(304, "");
    }));
    EXPECT_FALSE(client.Fetch(server.Url("/"), "", body));
    // A plain Fetch has no stored copy for a 304 to refer to, so the client tries again, up to its
    // limit: one first request plus the resends, 4 in all for a limit of 3.
    EXPECT_EQ(requests, client.MaxNotModifiedResends + 1);
}

// --- servers that misbehave -------------------------------------------------------------

TEST_F(HttpClientTest, GarbageAndOversizedHeadsFail)
{
    std::string manyHeaders = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 500; ++i)
        manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    // The cases differ in the cause expected: too much input without a usable end gives
    // heHeaderTooLarge, a complete head without a status line gives heHttpStatus, and an empty
    // head fails with no cause named. As one client runs them all, that heNone also shows that the
    // cause of the case before was reset.
    struct Case {
        const char* name;
        std::string reply;
        THttpError error;  // the cause the client names
    } cases[] = {
        {"binary garbage", std::string(100000, '\x07'), heHeaderTooLarge},
        {"not a status line", "HELLO THERE\r\nContent-Length: 2\r\n\r\nhi", heHttpStatus},
        {"empty head", "\r\n\r\n", heNone},
        {"too many header lines", manyHeaders + "\r\n", heHeaderTooLarge},
        {"overlong header line", "HTTP/1.1 200 OK\r\nX: " + std::string(100000, 'a') + "\r\n\r\n", heHeaderTooLarge},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](ServerConnection& conn) {
            HttpRequest r;
            conn.ReadRequest(r);
            conn.Send(c.reply);
            conn.ReadAvailable(500);
        });
        TMemoryStream target;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Fetch(server.Url("/"), "", target)) << c.name;
        // Below the client's 3000 ms time-out, so waiting it out does not count as rejecting the
        // reply.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << c.name;
        EXPECT_EQ(client.LastError(), c.error) << c.name;
    }
}

TEST_F(HttpClientTest, StallingServerEndsInANetworkFailure)
{
    // Two points to stall at: before any byte of the reply, and after 10 of 100 announced body
    // bytes. Both end in hsNetworkFailure; the cause is checked for the second alone.
    for (bool midBody : {false, true}) {
        LoopbackServer server([&](ServerConnection& c) {
            HttpRequest r;
            c.ReadRequest(r);
            if (midBody)
                c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: Keep-Alive\r\n\r\n0123456789");
            // Keeps the connection open past the 300 ms time-out, so the client meets silence and
            // not a close.
            c.ReadAvailable(2000);
        });
        client.TimeOut = 300;
        TMemoryStream target;
        EXPECT_FALSE(client.Fetch(server.Url("/"), "", target)) << midBody;
        EXPECT_EQ(client.GetState(), hsNetworkFailure) << midBody;
        if (midBody)
            EXPECT_EQ(client.LastError(), heTooSlow);
    }
}

TEST_F(HttpClientTest, ServerClosingEarlyGivesAShortBody)
{
    LoopbackServer server([](ServerConnection& c) {
        HttpRequest r;
        c.ReadRequest(r);
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
        c.Close();
    });
    EXPECT_FALSE(client.Fetch(server.Url("/"), "", body));
    // The bytes that did arrive stay in the stream although the fetch fails, so callers must go by
    // the result and not by whether there is data.
    EXPECT_EQ(Text(body), "0123456789");
    EXPECT_NE(client.GetState(), hsDone);
    // A close in mid-body is told apart from a stall, which gives heTooSlow. Received and
    // ContentLength keep the 10 and the 100, showing how much is missing.
    EXPECT_EQ(client.LastError(), heCutShort);
    EXPECT_EQ(client.Received, 10);
    EXPECT_EQ(client.ContentLength, 100);
}

TEST_F(HttpClientTest, DeadKeptConnectionIsResentOnce)
{
    std::atomic<int> requests{0};
    // Serves a single request per connection and returns, which ends the connection although the
    // reply had let the client keep it.
    LoopbackServer server([&](ServerConnection& c) {
        HttpRequest r;
        if (c.ReadRequest(r)) {
            ++requests;
            c.Send(Response(200, "fresh"));
        }
        // then the server drops the kept connection without a word
    });
    ASSERT_TRUE(client.Fetch(server.Url("/1"), "", body));
    // Gives the close time to happen before the second fetch, so that the client finds its kept
    // connection dead.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    body.Clear();
    ASSERT_TRUE(client.Fetch(server.Url("/2"), "", body));
    EXPECT_EQ(Text(body), "fresh");
    // The handler counts requests it could read. One sent into the dead connection is not among
    // them, so /1 and the resent /2 make two, each on its own connection.
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(server.Accepted(), 2);
}

TEST_F(HttpClientTest, AbortFromAnotherThreadEndsABlockedRequest)
{
    // Never answers, and holds on for 5 seconds. With the client's time-out at 10 seconds, neither
    // side ends the request within the 3 seconds allowed below, which leaves the abort as the
    // cause.
    LoopbackServer server([](ServerConnection& c) { c.ReadAvailable(5000); });
    client.TimeOut = 10000;
    std::thread aborter([&] {
        // Once the request is underway: the server took its connection (the
        // abort still comes, late, if it never does, and the checks say so).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.Accepted() == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // An accepted connection does not mean that the client is waiting yet; the pause lets it
        // send its request and block on the reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        client.Abort();
    });
    auto start = std::chrono::steady_clock::now();
    // EXPECT and not ASSERT: an early return would destroy the thread object before join, and that
    // terminates the whole test program.
    EXPECT_FALSE(client.Fetch(server.Url("/"), "", body));
    aborter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(client.GetState(), hsAborted);
}

// --- TLS --------------------------------------------------------------------------------

TEST_F(HttpClientTest, HttpsAndHttpOnOneClientInTurn)
{
    // One responder serves both servers and names the kind of connection it was reached by, so the
    // body proves which way the request went.
    auto respond = Serve([](const HttpRequest& r, ServerConnection& c) {
        return Response(200, c.IsTls() ? "secure" : "plain");
    });
    LoopbackServer plain(respond);
    LoopbackServer secure(respond, qztest::Tls::Get().loopback);
    // Alternates so that the client changes over in both directions, and returns to each kind
    // after having used the other.
    for (const auto& [url, expected] : {std::pair{plain.Url("/"), "plain"}, std::pair{secure.Url("/"), "secure"},
                                        std::pair{plain.Url("/"), "plain"}, std::pair{secure.Url("/a"), "secure"}}) {
        TMemoryStream target;
        ASSERT_TRUE(client.Fetch(url, "", target)) << url;
        EXPECT_EQ(Text(target), expected);
    }
}

TEST_F(HttpClientTest, TlsRefusesWrongNamesAndUnknownAuthorities)
{
    auto respond = Serve([](const HttpRequest&, ServerConnection&) { return Response(200, "secret"); });
    nettest::TestCa stranger("Stranger CA");
    // This context belongs to the test and is freed at its end, after the servers that used it are
    // gone. Those from Tls::Get() are shared and not freed here.
    SSL_CTX* strangerContext = stranger.NewServerContext({}, {"127.0.0.1"});
    // Each case breaks one condition: the name in the certificate, the spelling of the address
    // asked for (127.1 reaches the same machine but is not named), or the authority that signed.
    struct Case {
        const char* name;
        SSL_CTX* context;
        const char* host;
    } cases[] = {
        {"certificate for another name", qztest::Tls::Get().otherName, "127.0.0.1"},
        {"address the certificate does not name", qztest::Tls::Get().loopback, "127.1"},
        {"unknown authority", strangerContext, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(respond, c.context);
        TMemoryStream target;
        EXPECT_FALSE(client.Fetch(server.UrlFor(c.host, "/"), "", target)) << c.name;
        // The reply text must not reach the caller, not even beside a failed result.
        EXPECT_EQ(target.Size(), 0) << c.name;
        // The cause, with the TLS library's own words for it.
        EXPECT_EQ(client.LastError(), heCertificate) << c.name;
        EXPECT_EQ(client.LastErrorText().rfind("certificate verify failed", 0), 0u) << client.LastErrorText();
    }
    // Nobody listening: the system's words.
    const std::string closed = LoopbackServer([](ServerConnection&) {}).Url("/");
    TMemoryStream target;
    EXPECT_FALSE(client.Fetch(closed, "", target));
    EXPECT_EQ(client.LastError(), heConnectFailed);
    EXPECT_EQ(client.LastErrorText(), std::strerror(ECONNREFUSED));
    SSL_CTX_free(strangerContext);
}

} // namespace

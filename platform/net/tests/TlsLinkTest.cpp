// The TlsLink table against TLS servers on 127.0.0.1 with an authority made at
// test time: verified sessions work; a wrong name, an unknown authority and a
// session without a name are refused.
#include "NetTestServer.h"
#include "TestSupport.h"
#include "TlsLink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <dlfcn.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Table {
    void* entries[TLS_ENTRY_COUNT] = {};
    // The cast is unchecked: F has to be the function type declared for that entry.
    template <class F> F Get(TlsLinkEntry e) const { return reinterpret_cast<F>(entries[e]); }
};

// Loads the library once by name, as the program does. If that fails the entries stay null, which
// TableIsFilledByName reports. The library is not closed, so the pointers stay valid for all
// tests.
const Table& Lib()
{
    static Table table = [] {
        Table t;
        void* lib = dlopen("libTlsLink.so", RTLD_NOW);
        if (!lib)
            return t;
        auto create = reinterpret_cast<int (*)(void**, int)>(dlsym(lib, "CreateSSLInterface"));
        if (create)
            create(t.entries, TLS_ENTRY_COUNT);
        return t;
    }();
    return table;
}

int ConnectTo(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // A receive gives up after five seconds, which BioRead reports as a retry, so a silent server
    // makes a test fail instead of hang.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// One client session: context, session, socket and host name.
struct Client {
    void* context = nullptr;
    void* session = nullptr;
    int fd = -1;

    // Steps are not checked one by one: a failure passes a null handle or a descriptor of -1
    // onward, the entries refuse it, and Connect returns false.
    explicit Client(int port)
    {
        const Table& t = Lib();
        t.Get<TlsInitialiseFn>(TLS_INITIALISE)();
        context = t.Get<TlsContextNewFn>(TLS_CONTEXT_NEW)(t.Get<TlsClientMethodFn>(TLS_CLIENT_METHOD)());
        session = t.Get<TlsSessionNewFn>(TLS_SESSION_NEW)(context);
        fd = ConnectTo(port);
        t.Get<TlsSetSocketFn>(TLS_SET_SOCKET)(session, fd);
    }
    // The shutdown message travels over the socket, so the descriptor is closed last, and here,
    // because the library leaves it open.
    ~Client()
    {
        const Table& t = Lib();
        t.Get<TlsShutdownFn>(TLS_SHUTDOWN)(session);
        t.Get<TlsSessionFreeFn>(TLS_SESSION_FREE)(session);
        t.Get<TlsContextFreeFn>(TLS_CONTEXT_FREE)(context);
        ::close(fd);
    }
    bool Connect(const char* host)
    {
        const Table& t = Lib();
        // A null host skips the entry altogether, which lets a test reach the connect of a session
        // that was never given a name.
        if (host && t.Get<TlsSetHostFn>(TLS_SET_HOST)(session, host) != 1)
            return false;
        return t.Get<TlsConnectFn>(TLS_CONNECT)(session) > 0;
    }
    std::string LastError() const
    {
        char text[256];
        Lib().Get<TlsLastErrorFn>(TLS_LAST_ERROR)(session, text, sizeof text);
        return text;
    }
};

class TlsLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ca = new nettest::TestCa;
        dir = new testsupport::TempDir;
        ca->WriteCertFile(*dir / "ca.pem");
        serverContext = ca->NewServerContext({"localhost"}, {"127.0.0.1"});
    }
    static void TearDownTestSuite()
    {
        SSL_CTX_free(serverContext);
        delete dir;
        delete ca;
    }
    static inline nettest::TestCa* ca;
    static inline testsupport::TempDir* dir;
    static inline SSL_CTX* serverContext;
};

// Answers once and returns. Nothing is sent when no data arrived, as when the client has refused
// the handshake.
nettest::LoopbackServer::Handler Echo()
{
    return [](nettest::ServerConnection& c) {
        std::string got = c.ReadAvailable(2000);
        if (!got.empty())
            c.Send("echo:" + got);
    };
}

TEST_F(TlsLinkTest, TableIsFilledByName)
{
    const Table& t = Lib();
    for (TlsLinkEntry e : {TLS_INITIALISE, TLS_CLIENT_METHOD, TLS_CONTEXT_NEW, TLS_CONTEXT_FREE, TLS_SESSION_NEW,
                           TLS_SESSION_FREE, TLS_SET_SOCKET, TLS_CONNECT, TLS_WRITE, TLS_READ, TLS_SHUTDOWN,
                           TLS_PENDING, TLS_PEEK, TLS_SET_HOST, TLS_LAST_ERROR})
        EXPECT_NE(t.entries[e], nullptr) << e;
}

TEST_F(TlsLinkTest, VerifiedSessionCarriesData)
{
    // Has to come before the Client, because the trust store's paths are loaded when the context
    // is made.
    nettest::TrustOnly trust(*dir / "ca.pem");
    for (const char* host : {"localhost", "127.0.0.1"}) {
        nettest::LoopbackServer server(Echo(), serverContext);
        Client client(server.Port());
        ASSERT_TRUE(client.Connect(host)) << host << ": " << client.LastError();
        const Table& t = Lib();
        ASSERT_EQ(t.Get<TlsWriteFn>(TLS_WRITE)(client.session, "ping", 4), 4);
        char buffer[64] = {};
        int peeked = t.Get<TlsPeekFn>(TLS_PEEK)(client.session, buffer, sizeof buffer);
        ASSERT_GT(peeked, 0);
        // The peek decrypted the answer without consuming it, and the 9 bytes fit well within the
        // 64-byte buffer, so all that was peeked must still be pending.
        EXPECT_EQ(t.Get<TlsPendingFn>(TLS_PENDING)(client.session), peeked);
        std::string got;
        // Nine is the length of "echo:ping". A read may return less than the whole answer, hence
        // the loop.
        while (got.size() < 9) {
            int n = t.Get<TlsReadFn>(TLS_READ)(client.session, buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            got.append(buffer, size_t(n));
        }
        EXPECT_EQ(got, "echo:ping");
    }
}

// Each case breaks one condition and leaves the others good: the unknown authority case uses a
// valid name, the name cases the right authority. The case without a host looks for "no host
// name", since "verify" occurs in that message and in certificate failures alike.
TEST_F(TlsLinkTest, RefusesWhatDoesNotVerify)
{
    nettest::TestCa stranger("Stranger CA");
    testsupport::TempDir other;
    stranger.WriteCertFile(other / "ca.pem");
    struct Case {
        const char* name;
        std::filesystem::path trust;
        const char* host;
        const char* error;
    } cases[] = {
        {"wrong host name", *dir / "ca.pem", "reel.invalid", "verify"},
        {"wrong address", *dir / "ca.pem", "127.0.0.2", "verify"},
        {"unknown authority", other / "ca.pem", "localhost", "verify"},
        {"no host name", *dir / "ca.pem", nullptr, "no host name"},
    };
    for (const Case& c : cases) {
        nettest::TrustOnly trust(c.trust);
        nettest::LoopbackServer server(Echo(), serverContext);
        Client client(server.Port());
        EXPECT_FALSE(client.Connect(c.host)) << c.name;
        EXPECT_NE(client.LastError().find(c.error), std::string::npos) << c.name << ": " << client.LastError();
    }
}

TEST_F(TlsLinkTest, WritingToAClosedPeerRaisesNoSignal)
{
    nettest::TrustOnly trust(*dir / "ca.pem");
    nettest::LoopbackServer server([](nettest::ServerConnection& c) { c.Close(); }, serverContext);
    Client client(server.Port());
    ASSERT_TRUE(client.Connect("localhost")) << client.LastError();
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // While blocked, a SIGPIPE stays pending, where it can be detected, and does not end the test
    // process.
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const Table& t = Lib();
    std::string block(65536, 'x');
    int result = 1;
    // The first writes may succeed, as the kernel accepts data before it learns that the peer has
    // gone. The pauses give the reset time to arrive; the loop stops at the first failure or after
    // 50 blocks.
    for (int i = 0; i < 50 && result > 0; ++i) {
        result = t.Get<TlsWriteFn>(TLS_WRITE)(client.session, block.data(), int(block.size()));
        usleep(2000);
    }
    sigset_t waiting;
    sigpending(&waiting);
    bool raised = sigismember(&waiting, SIGPIPE);
    // A pending signal must be taken off before the old mask returns, or it would be delivered at
    // that moment and kill the process before the result is reported.
    if (raised) {
        timespec zero{0, 0};
        sigtimedwait(&pipe, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_LE(result, 0);
    EXPECT_FALSE(raised);
}

} // namespace

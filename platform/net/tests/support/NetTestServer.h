// Test-time network helpers: a certificate authority made with OpenSSL, and a
// small HTTP/1.1 server on 127.0.0.1 (plain or TLS) whose connections the test
// drives itself. Everything stays on the loopback address; every wait is
// bounded.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace nettest {

// A self-signed authority that issues server certificates.
class TestCa {
public:
    explicit TestCa(const std::string& commonName = "Reel Test CA");
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    std::string CertPem() const;
    void WriteCertFile(const std::filesystem::path& file) const;
    // A server context holding a certificate for the names and addresses,
    // signed by this authority. The caller frees it (SSL_CTX_free).
    SSL_CTX* NewServerContext(const std::vector<std::string>& dnsNames,
                              const std::vector<std::string>& ipAddresses) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Points OpenSSL's default trust store at one certificate file for the life of
// the object (SSL_CERT_FILE), so that clients trust the test authority.
class TrustOnly {
public:
    explicit TrustOnly(const std::filesystem::path& certFile);
    ~TrustOnly();

private:
    std::string old_;
    bool had_ = false;
};

struct HttpRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string head; // the request line and header lines as received
    // The first header of that name (case-insensitive); "" when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

class ServerConnection {
public:
    ServerConnection(int fd, SSL* ssl, int index);
    ~ServerConnection();
    // Reads one request (head, then a Content-Length or chunked body); false
    // when the peer closed or the wait ran out.
    bool ReadRequest(HttpRequest& request);
    // Waits up to the time for bytes, then takes what follows at once (for
    // tests that inspect raw bytes).
    std::string ReadAvailable(int timeoutMs);
    bool Send(std::string_view bytes);
    void Close();
    int Index() const { return index_; }
    bool IsTls() const { return ssl_ != nullptr; }

private:
    int ReadSome(char* buffer, int count);
    bool Fill();
    int fd_;
    SSL* ssl_;
    int index_;
    std::string pending_;
};

class LoopbackServer {
public:
    using Handler = std::function<void(ServerConnection&)>;
    // tls: a server context (not owned; must outlive the server) or null.
    explicit LoopbackServer(Handler handler, SSL_CTX* tls = nullptr, int maxConnections = 256);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" (https for a TLS server) followed by the path.
    std::string Url(const std::string& path = "/") const;
    // The same with another host name in front of the port.
    std::string UrlFor(const std::string& host, const std::string& path = "/") const;
    int Accepted() const { return accepted_.load(); }
    int HandshakesFailed() const { return handshakesFailed_.load(); }
    void Stop();

private:
    void AcceptLoop();
    Handler handler_;
    SSL_CTX* tls_;
    int maxConnections_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> handshakesFailed_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> openFds_;
};

// Runs respond for each request of a connection until it returns an empty
// text (the connection is then closed) or the peer goes; a response that
// carries "Connection: close" closes the connection after it is sent.
LoopbackServer::Handler Serve(std::function<std::string(const HttpRequest&, ServerConnection&)> respond);

// A whole response: status line, the extra header lines, Content-Length and
// Connection (Keep-Alive or close), the empty line and the body.
std::string Response(int status, const std::string& body, const std::vector<std::string>& headers = {},
                     bool keepAlive = true);

} // namespace nettest

/*
 * Issues throwaway TLS certificates and runs an HTTP server on the loopback address, so that
 * client code can be tested without an outside network. TestCa signs a server certificate and
 * wraps it in an SSL_CTX, TrustOnly points OpenSSL clients at the authority's file, and
 * LoopbackServer takes the context and turns each accepted socket into a ServerConnection on its
 * own thread. That connection is handed to the handler, which Serve can build from a function that
 * maps a request to response text. The accept thread, the workers and Stop share the list of open
 * descriptors under one mutex. The context must outlive the server.
 */
#include "NetTestServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

// --- the authority -----------------------------------------------------------

namespace {

// Turns a failed step into an exception. The LoopbackServer constructor uses it too, so its socket
// errors carry the same prefix.
void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test CA: ") + what);
}

EVP_PKEY* NewKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Check(key != nullptr, "key");
    return key;
}

// The key must already be set on cert: the value "hash" is computed from the subject's public key,
// which the context supplies.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(ext != nullptr, "extension");
    // The certificate stores its own copy of the extension, so ext is still ours to free. Position
    // -1 appends.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Builds an unsigned certificate that the caller owns. Issuer, extensions and signature are left
// to the caller, and the signature must come last because it covers the rest.
X509* NewCert(const std::string& cn, long serial, EVP_PKEY* key)
{
    X509* cert = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from one hour ago until one day ahead; the early start tolerates small clock
    // differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    return cert;
}

} // namespace

struct TestCa::Impl {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    long serial = 1;
};

TestCa::TestCa(const std::string& commonName) : impl_(std::make_unique<Impl>())
{
    impl_->key = NewKey();
    impl_->cert = NewCert(commonName, impl_->serial++, impl_->key);
    // Issuer equal to subject makes this the self-signed root.
    X509_set_issuer_name(impl_->cert, X509_get_subject_name(impl_->cert));
    AddExtension(impl_->cert, impl_->cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(impl_->cert, impl_->cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(impl_->cert, impl_->cert, NID_subject_key_identifier, "hash");
    Check(X509_sign(impl_->cert, impl_->key, EVP_sha256()) > 0, "sign CA");
}

TestCa::~TestCa()
{
    X509_free(impl_->cert);
    EVP_PKEY_free(impl_->key);
}

std::string TestCa::CertPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, impl_->cert);
    char* data = nullptr;
    // data points into the BIO's own buffer, so the text is copied before BIO_free.
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, size_t(n));
    BIO_free(bio);
    return pem;
}

void TestCa::WriteCertFile(const std::filesystem::path& file) const
{
    std::ofstream out(file, std::ios::binary);
    out << CertPem();
}

SSL_CTX* TestCa::NewServerContext(const std::vector<std::string>& dnsNames,
                                  const std::vector<std::string>& ipAddresses) const
{
    EVP_PKEY* key = NewKey();
    // At least one of the two lists must be non-empty, since front() has no meaning on an empty
    // one.
    std::string cn = !dnsNames.empty() ? dnsNames.front() : ipAddresses.front();
    // The root took serial 1, so the first server certificate gets 2. The counter moves although
    // the method is const, because it sits behind impl_.
    X509* cert = NewCert(cn, impl_->serial++, key);
    X509_set_issuer_name(cert, X509_get_subject_name(impl_->cert));
    std::string san;
    for (const auto& n : dnsNames)
        san += (san.empty() ? "" : ",") + std::string("DNS:") + n;
    for (const auto& a : ipAddresses)
        san += (san.empty() ? "" : ",") + std::string("IP:") + a;
    AddExtension(cert, impl_->cert, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, impl_->cert, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, impl_->cert, NID_subject_alt_name, san);
    Check(X509_sign(cert, impl_->key, EVP_sha256()) > 0, "sign server");

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    Check(ctx != nullptr, "server context");
    Check(SSL_CTX_use_certificate(ctx, cert) == 1, "use certificate");
    Check(SSL_CTX_use_PrivateKey(ctx, key) == 1, "use key");
    // The context holds its own references to the certificate and key, so the local ones are
    // released here.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

TrustOnly::TrustOnly(const std::filesystem::path& certFile)
{
    // had_ separates a variable that was unset from one set to an empty text, so the destructor
    // can restore either state. The environment belongs to the whole process, so nested objects
    // must end in reverse order.
    if (const char* old = getenv("SSL_CERT_FILE")) {
        had_ = true;
        old_ = old;
    }
    setenv("SSL_CERT_FILE", certFile.c_str(), 1);
}

TrustOnly::~TrustOnly()
{
    if (had_)
        setenv("SSL_CERT_FILE", old_.c_str(), 1);
    else
        unsetenv("SSL_CERT_FILE");
}

// --- requests and connections ------------------------------------------------

std::string HttpRequest::Header(std::string_view name) const
{
    // Lengths are compared first because strncasecmp alone would accept a prefix, such as "Host"
    // for "Hostname".
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0)
            return v;
    return {};
}

// Tells a header with an empty value from an absent one, which Header cannot.
bool HttpRequest::HasHeader(std::string_view name) const
{
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0)
            return true;
    return false;
}

ServerConnection::ServerConnection(int fd, SSL* ssl, int index) : fd_(fd), ssl_(ssl), index_(index) {}

ServerConnection::~ServerConnection() { Close(); }

// May be called repeatedly; the destructor calls it again. The TLS closing message goes out before
// the socket is shut down, as it still needs the socket.
void ServerConnection::Close()
{
    if (ssl_) {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        fd_ = -1; // the server closes the descriptor when the handler returns
    }
}

// Zero or less means closed, failed or timed out; callers treat these alike.
int ServerConnection::ReadSome(char* buffer, int count)
{
    if (fd_ < 0)
        return -1;
    if (ssl_)
        return SSL_read(ssl_, buffer, count);
    ssize_t n;
    do
        n = ::recv(fd_, buffer, size_t(count), 0);
    while (n < 0 && errno == EINTR);
    return int(n);
}

bool ServerConnection::Fill()
{
    char buffer[16384];
    int n = ReadSome(buffer, sizeof buffer);
    if (n <= 0)
        return false;
    pending_.append(buffer, size_t(n));
    return true;
}

bool ServerConnection::ReadRequest(HttpRequest& request)
{
    request = {};
    size_t end;
    // The 1 MiB limit is tested before each further read while the end of the head is still
    // missing.
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
        if (pending_.size() > 1 << 20 || !Fill())
            return false;
    // The last header line keeps its line end, so the loop below finds one for each line. For "GET
    // / HTTP/1.1" and "Host: a", end is 23, head has 25 characters, and pos goes from 16 to 25 and
    // stops.
    request.head = pending_.substr(0, end + 2);
    pending_.erase(0, end + 4);
    size_t lineEnd = request.head.find("\r\n");
    std::string line = request.head.substr(0, lineEnd);
    // Splitting at the first and last space keeps inner spaces in the target; a line with fewer
    // than two spaces is refused.
    size_t s1 = line.find(' '), s2 = line.rfind(' ');
    if (s1 == std::string::npos || s2 == s1)
        return false;
    request.method = line.substr(0, s1);
    request.target = line.substr(s1 + 1, s2 - s1 - 1);
    request.version = line.substr(s2 + 1);
    size_t pos = lineEnd + 2;
    while (pos < request.head.size()) {
        size_t e = request.head.find("\r\n", pos);
        std::string h = request.head.substr(pos, e - pos);
        pos = e + 2;
        size_t colon = h.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        request.headers.emplace_back(h.substr(0, colon), value);
    }
    if (strcasecmp(request.Header("Transfer-Encoding").c_str(), "chunked") == 0) {
        for (;;) {
            size_t e;
            while ((e = pending_.find("\r\n")) == std::string::npos)
                if (!Fill())
                    return false;
            // Hex parsing stops at the first other character, so a chunk extension is ignored. For
            // "5", "hello", "0": 5 bytes plus their line end are taken, then size 0 ends the body.
            size_t size = strtoul(pending_.c_str(), nullptr, 16);
            pending_.erase(0, e + 2);
            while (pending_.size() < size + 2)
                if (!Fill())
                    return false;
            request.body += pending_.substr(0, size);
            pending_.erase(0, size + 2);
            if (size == 0)
                return true;
        }
    }
    // Without the header the text is empty and the length 0, giving an empty body. Bytes beyond
    // the length stay in pending_ for the next request.
    size_t length = strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    while (pending_.size() < length)
        if (!Fill())
            return false;
    request.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return true;
}

std::string ServerConnection::ReadAvailable(int timeoutMs)
{
    std::string out;
    out.swap(pending_);
    pollfd p{fd_, POLLIN, 0};
    int wait = out.empty() ? timeoutMs : 20;
    // Bytes already decrypted inside the SSL object are invisible to poll, so SSL_pending is asked
    // first.
    while (fd_ >= 0 && ((ssl_ && SSL_pending(ssl_) > 0) || poll(&p, 1, wait) == 1)) {
        char buffer[16384];
        int n = ReadSome(buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, size_t(n));
        wait = 20; // then only what follows at once
    }
    return out;
}

bool ServerConnection::Send(std::string_view bytes)
{
    // A write may take only part of the bytes, so the view advances by what was sent until nothing
    // is left.
    while (!bytes.empty()) {
        if (fd_ < 0)
            return false;
        int n;
        if (ssl_)
            n = SSL_write(ssl_, bytes.data(), int(bytes.size()));
        else
            n = int(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// --- the server ----------------------------------------------------------------

LoopbackServer::LoopbackServer(Handler handler, SSL_CTX* tls, int maxConnections)
    : handler_(std::move(handler)), tls_(tls), maxConnections_(maxConnections)
{
    signal(SIGPIPE, SIG_IGN); // the TLS server writes through plain write()
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(listenFd_ >= 0, "socket");
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    addr.sin_port = 0;
    Check(::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind");
    Check(::listen(listenFd_, 64) == 0, "listen");
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, since the loop uses the listening socket at once.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() { Stop(); }

std::string LoopbackServer::Url(const std::string& path) const { return UrlFor("127.0.0.1", path); }

std::string LoopbackServer::UrlFor(const std::string& host, const std::string& path) const
{
    return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

void LoopbackServer::AcceptLoop()
{
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The short wait lets the loop notice stop_ within about 50 ms.
        if (poll(&p, 1, 50) != 1)
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Refused connections count too: with a limit of 2, a third client is closed at once, yet
        // Accepted() answers 3.
        int index = accepted_++;
        if (index >= maxConnections_) {
            ::close(fd);
            continue;
        }
        timeval tv{10, 0}; // no handler waits longer than this for the client
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        std::lock_guard lock(mutex_);
        openFds_.push_back(fd);
        // Workers run at the same time and share handler_, so a handler must cope with parallel
        // calls.
        workers_.emplace_back([this, fd, index] {
            SSL* ssl = nullptr;
            bool ok = true;
            if (tls_) {
                ssl = SSL_new(tls_);
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) != 1) {
                    ++handshakesFailed_;
                    SSL_free(ssl);
                    ssl = nullptr;
                    ok = false;
                }
            }
            if (ok) {
                // The inner scope destroys the connection, and with it the SSL object, before the
                // descriptor is closed.
                ServerConnection connection(fd, ssl, index);
                handler_(connection);
            }
            // Removal and close happen under one lock, so Stop cannot shut down a number that was
            // already closed and reused.
            std::lock_guard lock(mutex_);
            std::erase(openFds_, fd);
            ::close(fd);
        });
    }
}

void LoopbackServer::Stop()
{
    if (stop_.exchange(true))
        return;
    // Joined first, so that no new worker or descriptor can appear during the steps below.
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        // Wakes workers blocked on their client instead of leaving them to the 10 s timeout.
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Workers need the mutex to finish, so they are moved out and joined without holding it.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& t : workers)
        t.join();
    ::close(listenFd_);
}

LoopbackServer::Handler Serve(std::function<std::string(const HttpRequest&, ServerConnection&)> respond)
{
    return [respond = std::move(respond)](ServerConnection& connection) {
        HttpRequest request;
        while (connection.ReadRequest(request)) {
            std::string response = respond(request, connection);
            if (response.empty() || !connection.Send(response))
                return;
            // Only the head is searched, so body text cannot decide. A response without an
            // explicit "Connection: Keep-Alive" also ends the connection.
            size_t headEnd = response.find("\r\n\r\n");
            std::string head = response.substr(0, headEnd);
            if (strcasestr(head.c_str(), "Connection: close") || !strcasestr(head.c_str(), "Connection: Keep-Alive"))
                return;
        }
    };
}

std::string Response(int status, const std::string& body, const std::vector<std::string>& headers, bool keepAlive)
{
    std::string r = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    // Extra header lines are passed without their line ends, which are added here.
    for (const auto& h : headers)
        r += h + "\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += keepAlive ? "Connection: Keep-Alive\r\nKeep-Alive: timeout=15, max=100\r\n" : "Connection: close\r\n";
    r += "\r\n";
    return r + body;
}

} // namespace nettest

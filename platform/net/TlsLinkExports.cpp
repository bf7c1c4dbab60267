// TlsLink over OpenSSL. A session is a small record around an SSL object; its
// transport is a socket BIO of our own that sends with MSG_NOSIGNAL, so that a
// peer closing the connection never raises SIGPIPE in the program. The entry
// points of the table are exports like any other: contexts and sessions made
// here are listed, a stray one is refused, and no exception leaves them.
#include "TlsLink.h"

#include "ExportGuard.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>

namespace {

// What the program holds as a session handle. It owns ssl, and through it the BIO, but not the
// socket. hostSet gates Connect, and lastError keeps the text of the latest failure until another
// replaces it; a later success does not clear it.
struct Session {
    SSL* ssl = nullptr;
    bool hostSet = false;
    std::string lastError;
};

// Looks the handle up among the live sessions before anything dereferences it; callers treat null
// as a refused handle.
Session* AsSession(void* s) { return Live<Session>().Find(s); }

// --- the socket BIO --------------------------------------------------------

int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

// Retry flags are cleared first, since one left from an earlier call would make a hard error look
// like "try again". An interrupted send is repeated, and a short count is returned as it is,
// leaving OpenSSL to send the rest.
int BioWrite(BIO* bio, const char* data, int count)
{
    BIO_clear_retry_flags(bio);
    for (;;) {
        ssize_t n = ::send(SocketOf(bio), data, size_t(count), MSG_NOSIGNAL);
        if (n >= 0)
            return int(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_write(bio);
        return -1;
    }
}

// A result of 0 is the peer's end of stream and is passed on without a retry flag, so OpenSSL does
// not take it for a time-out.
int BioRead(BIO* bio, char* data, int count)
{
    BIO_clear_retry_flags(bio);
    for (;;) {
        ssize_t n = ::recv(SocketOf(bio), data, size_t(count), 0);
        if (n >= 0)
            return int(n);
        if (errno == EINTR)
            continue;
        // A receive time-out on the socket: reported as "try again", which the
        // session turns into a failed read or handshake.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_read(bio);
        return -1;
    }
}

int BioPuts(BIO* bio, const char* text) { return BioWrite(bio, text, int(strlen(text))); }

// OpenSSL flushes the BIO during the handshake and takes a result of 0 or less as failure, so
// flush must answer 1 although nothing is buffered here. Other commands are answered as
// unsupported.
long BioCtrl(BIO*, int cmd, long, void*)
{
    return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio)
{
    // OpenSSL refuses to read or write through a BIO that is not marked initialised.
    BIO_set_init(bio, 1);
    return 1;
}

// Built once, on first use, and shared by all sessions for the life of the process; the
// initialisation of a local static is thread-safe. No destroy callback is set, so freeing a BIO
// leaves its socket open for the caller to close.
BIO_METHOD* SocketMethod()
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "reel socket");
        BIO_meth_set_write(m, BioWrite);
        BIO_meth_set_read(m, BioRead);
        BIO_meth_set_puts(m, BioPuts);
        BIO_meth_set_ctrl(m, BioCtrl);
        BIO_meth_set_create(m, BioCreate);
        return m;
    }();
    return method;
}

// --- the entries -------------------------------------------------------------

void Initialise()
{
    ExportGuard([&] {
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    });
}

void* ClientMethod()
{
    return ExportGuard<void*>(nullptr, [&]() -> void* {
        return const_cast<SSL_METHOD*>(TLS_client_method());
    });
}

void* ContextNew(void* method)
{
    return ExportGuard<void*>(nullptr, [&]() -> void* {
        // TLS_client_method returns the same pointer each time, so comparing with it rejects any
        // other value before it is used as a method.
        if (!method || method != TLS_client_method())
            return nullptr;
        SSL_CTX* ctx = SSL_CTX_new(static_cast<const SSL_METHOD*>(method));
        if (!ctx)
            return nullptr;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        // On a client this makes the handshake itself fail when the chain does not verify.
        // Sessions inherit the setting from the context.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
            SSL_CTX_free(ctx);
            return nullptr;
        }
        return Live<SSL_CTX>().Add(ctx);
    });
}

// Unlisting comes first and decides whether to free, so a second call with the same handle does
// nothing. Sessions hold their own reference to the context and may outlive this call.
void ContextFree(void* context)
{
    ExportGuard([&] {
        if (Live<SSL_CTX>().Remove(context))
            SSL_CTX_free(static_cast<SSL_CTX*>(context));
    });
}

void* SessionNew(void* context)
{
    return ExportGuard<void*>(nullptr, [&]() -> void* {
        SSL_CTX* ctx = Live<SSL_CTX>().Find(context);
        if (!ctx)
            return nullptr;
        SSL* ssl = SSL_new(ctx);
        if (!ssl)
            return nullptr;
        auto* s = new Session;
        s->ssl = ssl;
        return Live<Session>().Add(s);
    });
}

void SessionFree(void* session)
{
    ExportGuard([&] {
        // Only a pointer that was still listed gets past here, so the cast below is never applied
        // to a stray handle.
        if (!Live<Session>().Remove(session))
            return;
        Session* s = static_cast<Session*>(session);
        SSL_free(s->ssl);
        delete s;
    });
}

int SetSocket(void* session, int socket)
{
    return ExportGuard<int>(0, [&]() -> int {
        Session* s = AsSession(session);
        if (!s || socket < 0)
            return 0;
        BIO* bio = BIO_new(SocketMethod());
        if (!bio)
            return 0;
        // The descriptor itself is stored in the BIO's data pointer, not an address; SocketOf
        // converts it back.
        BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(socket)));
        // One BIO serves both directions. The session takes over its single reference and frees
        // any BIO set earlier.
        SSL_set_bio(s->ssl, bio, bio);
        return 1;
    });
}

int SetHost(void* session, const char* host)
{
    return ExportGuard<int>(0, [&]() -> int {
        Session* s = AsSession(session);
        if (!s || !host || !*host)
            return 0;
        unsigned char address[16];
        // The parsed bytes are not used; only whether the host is a literal address matters. The
        // buffer has 16 bytes because that is the size of an IPv6 address.
        bool literal = inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
        int ok;
        if (literal) {
            // An address is matched against the certificate's IP entries, and no server name is
            // sent, since SNI carries DNS names only.
            ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(s->ssl), host);
        } else {
            // A wildcard must then fill a whole label: *.example.com can still match,
            // w*.example.com cannot.
            SSL_set_hostflags(s->ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            ok = SSL_set_tlsext_host_name(s->ssl, host) == 1 && SSL_set1_host(s->ssl, host) == 1;
        }
        // Assigned on failure too, so a failed second call withdraws the permission to connect
        // that an earlier one gave.
        s->hostSet = ok == 1;
        return s->hostSet ? 1 : 0;
    });
}

// Must run directly after the failed call, on the same thread, because it reads that thread's
// error queue. The verification result is preferred, as it names the certificate's fault. With an
// empty queue the SSL_get_error code is kept: a receive time-out gives "TLS error 2", which is
// SSL_ERROR_WANT_READ. The queue is cleared last because SSL_get_error looks at it as well.
void KeepError(Session* s, int result)
{
    long verify = SSL_get_verify_result(s->ssl);
    unsigned long err = ERR_peek_last_error();
    if (verify != X509_V_OK) {
        s->lastError = std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify);
    } else if (err != 0) {
        char text[256];
        ERR_error_string_n(err, text, sizeof text);
        s->lastError = text;
    } else {
        s->lastError = "TLS error " + std::to_string(SSL_get_error(s->ssl, result));
    }
    ERR_clear_error();
}

int Connect(void* session)
{
    return ExportGuard<int>(-1, [&]() -> int {
        Session* s = AsSession(session);
        if (!s)
            return -1;
        // Without a name OpenSSL would check only the chain, and any trusted certificate, whoever
        // it was issued to, would pass. The refusal comes before anything is sent.
        if (!s->hostSet) {
            s->lastError = "no host name to verify";
            return -1;
        }
        ERR_clear_error();
        int r = SSL_connect(s->ssl);
        if (r <= 0)
            KeepError(s, r);
        return r;
    });
}

// One transfer of up to count bytes through SSL_write, SSL_read or SSL_peek;
// a failure keeps its error for the caller to ask about.
template <typename Buffer>
int Transfer(void* session, Buffer buffer, int count, int (*transfer)(SSL*, Buffer, int))
{
    Session* s = AsSession(session);
    if (!s)
        return -1;
    // Returns before the transfer, so an empty request leaves lastError as it was.
    if (count <= 0)
        return 0;
    // Errors left on this thread by another session would otherwise distort SSL_get_error and be
    // recorded as this session's failure.
    ERR_clear_error();
    int r = transfer(s->ssl, buffer, count);
    if (r <= 0)
        KeepError(s, r);
    return r;
}

int Write(void* session, const void* buffer, int count)
{
    return ExportGuard<int>(-1, [&]() -> int {
        return Transfer(session, buffer, count, &SSL_write);
    });
}

int Read(void* session, void* buffer, int count)
{
    return ExportGuard<int>(-1, [&]() -> int {
        return Transfer(session, buffer, count, &SSL_read);
    });
}

// The bytes stay in the session, so the next Read returns them again. Peeking also decrypts a
// waiting record, after which Pending can count it.
int Peek(void* session, void* buffer, int count)
{
    return ExportGuard<int>(-1, [&]() -> int {
        return Transfer(session, buffer, count, &SSL_peek);
    });
}

// Bytes already decrypted have left the socket, so polling the socket does not show them. This
// does not read from the network itself.
int Pending(void* session)
{
    return ExportGuard<int>(0, [&]() -> int {
        Session* s = AsSession(session);
        return s ? SSL_pending(s->ssl) : 0;
    });
}

int Shutdown(void* session)
{
    return ExportGuard<int>(-1, [&]() -> int {
        Session* s = AsSession(session);
        if (!s)
            return -1;
        // Only our half: the peer's answer is not waited for.
        int r = SSL_shutdown(s->ssl);
        // Drops whatever the shutdown queued so that it cannot surface in a later call. A result
        // of 0 means our close was sent and the peer's has not been seen yet.
        ERR_clear_error();
        return r;
    });
}

// Returns the full length even when the copy is cut, so a caller can detect truncation. For "no
// host name to verify" (22 characters) and capacity 8, the buffer gets "no host" plus the
// terminator and the result is 22.
int LastError(void* session, char* buffer, int capacity)
{
    return ExportGuard<int>(0, [&]() -> int {
        Session* s = AsSession(session);
        if (!s)
            return 0;
        int length = int(s->lastError.size());
        if (buffer && capacity > 0) {
            int n = std::min(length, capacity - 1);
            memcpy(buffer, s->lastError.data(), size_t(n));
            buffer[n] = 0;
        }
        return length;
    });
}

} // namespace

// Indexes that the enumeration skips (1, 2, 4 and 5) keep the null from the initialiser. At most
// count slots are written, and slots past TLS_ENTRY_COUNT are left untouched. A null table is
// allowed and just yields the size.
extern "C" int CreateSSLInterface(void** table, int count)
{
    return ExportGuard<int>(0, [&]() -> int {
        void* entries[TLS_ENTRY_COUNT] = {};
        entries[TLS_INITIALISE] = reinterpret_cast<void*>(&Initialise);
        entries[TLS_CLIENT_METHOD] = reinterpret_cast<void*>(&ClientMethod);
        entries[TLS_CONTEXT_NEW] = reinterpret_cast<void*>(&ContextNew);
        entries[TLS_CONTEXT_FREE] = reinterpret_cast<void*>(&ContextFree);
        entries[TLS_SESSION_NEW] = reinterpret_cast<void*>(&SessionNew);
        entries[TLS_SESSION_FREE] = reinterpret_cast<void*>(&SessionFree);
        entries[TLS_SET_SOCKET] = reinterpret_cast<void*>(&SetSocket);
        entries[TLS_CONNECT] = reinterpret_cast<void*>(&Connect);
        entries[TLS_WRITE] = reinterpret_cast<void*>(&Write);
        entries[TLS_READ] = reinterpret_cast<void*>(&Read);
        entries[TLS_SHUTDOWN] = reinterpret_cast<void*>(&Shutdown);
        entries[TLS_PENDING] = reinterpret_cast<void*>(&Pending);
        entries[TLS_PEEK] = reinterpret_cast<void*>(&Peek);
        entries[TLS_SET_HOST] = reinterpret_cast<void*>(&SetHost);
        entries[TLS_LAST_ERROR] = reinterpret_cast<void*>(&LastError);
        if (table)
            for (int i = 0; i < count && i < TLS_ENTRY_COUNT; ++i)
                table[i] = entries[i];
        return TLS_ENTRY_COUNT;
    });
}

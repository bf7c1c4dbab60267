// TLS over a connected socket through TlsLink, the secure-socket library the
// program loads by name when the first session starts. Every session checks
// the server's certificate chain and that the certificate names the host it
// was asked for; a session that fails the check fails its connect.
#pragma once
#include <cstdint>
#include <string>

// Loads TlsLink once per process (thread-safe); false when the library or
// its entry point is missing, which leaves TLS unusable.
bool TlsLinkAvailable();

class TSSLClient {
public:
    explicit TSSLClient(int socket);
    ~TSSLClient();
    TSSLClient(const TSSLClient&) = delete;
    TSSLClient& operator=(const TSSLClient&) = delete;

    // Handshake as a client for host (sent as the server name and checked
    // against the certificate).
    bool Connect(const std::string& host);
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);
    int Peek(void* buffer, int count);
    // Decrypted bytes already waiting inside the session.
    int Pending();
    void Shutdown();
    // The library's text for the last failure ("" when none).
    std::string LastError() const;
    // Whether the last failure was the server's certificate failing the check.
    bool CertificateRefused() const;

    int Socket = -1;
    void* Session = nullptr;
    void* Context = nullptr;
    void* Method = nullptr;
    int32_t LastResult = 0;

private:
    int Keep(int result);
};

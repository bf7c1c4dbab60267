// One byte-stream connection for the HTTP client: a blocking TCP socket with
// options, opened directly or through an HTTP (CONNECT) or SOCKS5 proxy, and
// optionally carrying TLS.
//
// Threads: a connection belongs to one thread. Another thread may only call
// Interrupt (the HTTP client's Abort), which wakes a blocked connect, wait or
// read and makes the connection count as closed; the owning thread releases
// it at its next use.
//
// A deadline (a monotonic moment) bounds everything the connection does:
// waits poll with the time left, and a process-wide watch interrupts a call
// still blocked when it comes (inside a TLS record, a send or a connect).
#pragma once
#include "RKSysUtils.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class TStream;
class TSSLClient;
class TRKTCPClient;

RK_DECLARE_EXCEPTION(ESocksProxyError, Exception);

// The process-wide proxy settings, copied into each new connection. Never
// filled by the program, so its connections are direct.
struct TRKProxyInfo {
    uint8_t Kind = 0; // 0 direct, 1 HTTP proxy (CONNECT), 2 SOCKS5
    std::string Host;
    std::string Port;
    std::string User; // empty: no authentication
    std::string Password;
};
TRKProxyInfo& ProxyInfo();

struct TLinger {
    bool On = false;
    uint16_t Seconds = 0;
};

// A blocking TCP client socket with its options (applied when the socket is
// made). A time-out of 0 means none.
class TTcpClientEx : public TObject {
public:
    TTcpClientEx() = default;
    ~TTcpClientEx() override;
    TTcpClientEx(const TTcpClientEx&) = delete;
    TTcpClientEx& operator=(const TTcpClientEx&) = delete;

    int32_t ConnectTimeout = 0;
    bool NoDelay = false;
    int32_t SendTimeout = 0;
    int32_t SendBufferSize = 8192;
    int32_t ReceiveTimeout = 0;
    int32_t ReceiveBufferSize = 8192;
    TLinger Linger() const { return linger_; }
    void SetLinger(TLinger value);

    std::string RemoteHost;
    std::string RemotePort;

    // Resolves RemoteHost and connects to RemotePort; false on failure, with
    // the system's words for it in FailureText.
    bool Open();
    std::string FailureText;
    void Close();
    // Open and not interrupted.
    bool Active() const;
    int Handle() const { return fd_; }
    // Readable within the time (0 polls; negative waits without limit).
    bool WaitForData(int timeoutMs);
    // The peer has closed its side (what is queued can still be read).
    bool PeerClosed();
    int PeekBuf(void* buffer, int count);
    int ReceiveBuf(void* buffer, int count);
    int SendBuf(const void* buffer, int count);
    void Interrupt();

    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    TEvent<TObject*, const void*, int> OnReceive;
    TEvent<TObject*, const void*, int> OnSend;

private:
    bool ConnectAddress(const void* address, unsigned length, int family);
    void ApplyOptions();
    int fd_ = -1;
    std::atomic<bool> interrupted_{false};
    mutable std::mutex fdLock_; // guards fd_ against Interrupt from other threads
    TLinger linger_;
};

class TRKTCPProxy : public TObject {
public:
    TRKTCPProxy(TRKTCPClient* owner, const TRKProxyInfo& info);
    // Opens the owner's socket to the target, directly or through the proxy.
    // SOCKS5 failures raise ESocksProxyError.
    bool Connect(const std::string& host, const std::string& port);

    TRKTCPClient* Owner;
    uint8_t Kind;
    std::string Host;
    std::string Port;
    std::string User;
    std::string Password;
    int32_t HandshakeTimeout = 10000;

private:
    bool HttpHandshake(const std::string& host, const std::string& port);
    bool SocksHandshake(const std::string& host, const std::string& port);
    bool SendAll(const std::string& bytes);
    int ReadExactly(void* buffer, int count);
};

class TRKTCPClient : public TObject {
public:
    using Clock = std::chrono::steady_clock;

    TRKTCPClient();
    ~TRKTCPClient() override;
    TRKTCPClient(const TRKTCPClient&) = delete;
    TRKTCPClient& operator=(const TRKTCPClient&) = delete;

    bool Connected() const;
    bool Connect();
    void Disconnect();
    void SetHost(const std::string& host);
    void SetPort(const std::string& port);
    const std::string& Host() const { return host_; }
    const std::string& Port() const { return port_; }
    bool UseTls() const { return useTls_; }
    void SetUseTls(bool value);
    bool StartTls();
    // Why the last Connect failed, in the system's or the TLS library's
    // words ("" after a success), and whether the TLS library refused the
    // server's certificate.
    const std::string& ConnectFailure() const { return connectFailure_; }
    bool SecureConnectionFailed() const { return tlsFailed_; }
    bool CertificateRefused() const { return tlsFailed_ && certificateRefused_; }
    bool WaitForData(int timeoutMs);
    // Whether the last WaitForData ran out of time on a live connection.
    bool WaitTimedOut() const { return waitTimedOut_; }
    // The peer has closed its side; nothing more will arrive.
    bool PeerClosed() { return !Connected() || socket_->PeerClosed(); }
    int Peek(void* buffer, int count);
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);
    int WriteText(const std::string& text, const std::string& suffix);
    // Copies the stream from its position in 512-byte reads: the total
    // written, or the failed write's result.
    int64_t WriteStream(TStream& stream);
    // Reads up to the delimiter (not kept). False when no data came within the
    // time, a read failed, or the line grew beyond maxLength bytes.
    bool ReadLine(int timeoutMs, const std::string& delimiter, std::string& line, size_t maxLength = 65536);
    // Thread-safe: wakes a blocked operation; the connection counts as closed.
    void Interrupt();

    // From now on every wait ends by the moment, and an operation still
    // blocked then is interrupted (the connection closes). Clock::time_point
    // max() sets none.
    void SetDeadline(Clock::time_point deadline);
    void ClearDeadline() { SetDeadline(Clock::time_point::max()); }
    bool DeadlinePassed() const;
    // timeoutMs cut to the time left before the deadline (0 once it passed);
    // a negative timeoutMs (no limit) becomes the time left, when there is a
    // deadline.
    int TimeLeft(int timeoutMs) const;

    // Seconds since the last read or write (a monotonic clock).
    double SecondsSinceActivity() const;
    // The wall-clock moment of the last read or write.
    TDateTime LastActivity() const;

    TTcpClientEx* Socket() const { return socket_.get(); }
    TRKTCPProxy* Proxy() const { return proxy_.get(); }
    TSSLClient* Tls() const { return tls_.get(); }

    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    TEvent<TObject*, const void*, int> OnReceive;
    TEvent<TObject*, const void*, int> OnSend;

private:
    void Touch();
    std::unique_ptr<TTcpClientEx> socket_;
    std::unique_ptr<TSSLClient> tls_;
    std::unique_ptr<TRKTCPProxy> proxy_;
    std::string host_;
    std::string port_;
    bool useTls_ = false;
    bool waitTimedOut_ = false;
    std::string connectFailure_;
    bool tlsFailed_ = false;
    bool certificateRefused_ = false;
    std::chrono::steady_clock::time_point lastActivity_{};
    Clock::time_point deadline_ = Clock::time_point::max();
    TDateTime lastActivityTime_ = 0;
};

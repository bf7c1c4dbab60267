#include "RKSockets.h"

#include "Base64.h"
#include "RKStreams.h"
#include "SSLClient.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <thread>

TRKProxyInfo& ProxyInfo()
{
    static TRKProxyInfo info;
    return info;
}

// --- TTcpClientEx --------------------------------------------------------------

TTcpClientEx::~TTcpClientEx() { Close(); }

void TTcpClientEx::SetLinger(TLinger value)
{
    linger_ = value;
    std::lock_guard lock(fdLock_);
    if (fd_ >= 0) {
        linger l{linger_.On ? 1 : 0, linger_.Seconds};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
}

void TTcpClientEx::ApplyOptions()
{
    auto setTimeout = [this](int option, int32_t ms) {
        if (ms == 0)
            return;
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        setsockopt(fd_, SOL_SOCKET, option, &tv, sizeof tv);
    };
    setTimeout(SO_SNDTIMEO, SendTimeout);
    setTimeout(SO_RCVTIMEO, ReceiveTimeout);
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &SendBufferSize, sizeof SendBufferSize);
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferSize, sizeof ReceiveBufferSize);
    int noDelay = NoDelay ? 1 : 0;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    linger l{linger_.On ? 1 : 0, linger_.Seconds};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// A non-blocking connect waited for in short slices, so that Interrupt and
// ConnectTimeout both end it.
bool TTcpClientEx::ConnectAddress(const void* address, unsigned length, int family)
{
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    {
        std::lock_guard lock(fdLock_);
        fd_ = fd;
    }
    ApplyOptions();
    int r = ::connect(fd, static_cast<const sockaddr*>(address), length);
    if (r != 0 && errno != EINPROGRESS) {
        FailureText = std::strerror(errno);
        Close();
        return false;
    }
    auto start = std::chrono::steady_clock::now();
    while (r != 0) {
        if (interrupted_) {
            Close();
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        int n = poll(&p, 1, 100);
        if (n > 0) {
            int error = 0;
            socklen_t len = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            if (error != 0) {
                FailureText = std::strerror(error);
                Close();
                return false;
            }
            r = 0;
        } else if (n < 0 && errno != EINTR) {
            FailureText = std::strerror(errno);
            Close();
            return false;
        }
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (r != 0 && ConnectTimeout > 0 && waited.count() >= ConnectTimeout) {
            FailureText = std::strerror(ETIMEDOUT);
            Close();
            return false;
        }
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool TTcpClientEx::Open()
{
    if (Active())
        return true;
    Close();
    interrupted_ = false;
    FailureText.clear();
    if (RemoteHost.empty() || RemotePort.empty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (int error = getaddrinfo(RemoteHost.c_str(), RemotePort.c_str(), &hints, &found); error != 0) {
        FailureText = gai_strerror(error);
        return false;
    }
    bool ok = false;
    for (addrinfo* a = found; a && !ok && !interrupted_; a = a->ai_next)
        ok = ConnectAddress(a->ai_addr, a->ai_addrlen, a->ai_family);
    freeaddrinfo(found);
    if (ok && OnConnect)
        OnConnect(this);
    return ok;
}

void TTcpClientEx::Close()
{
    int fd;
    {
        std::lock_guard lock(fdLock_);
        fd = fd_;
        fd_ = -1;
    }
    if (fd >= 0) {
        ::close(fd);
        if (OnDisconnect)
            OnDisconnect(this);
    }
}

bool TTcpClientEx::Active() const
{
    std::lock_guard lock(fdLock_);
    return fd_ >= 0 && !interrupted_;
}

void TTcpClientEx::Interrupt()
{
    std::lock_guard lock(fdLock_);
    interrupted_ = true;
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

bool TTcpClientEx::WaitForData(int timeoutMs)
{
    if (!Active())
        return false;
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        int n = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && !interrupted_;
    }
}

bool TTcpClientEx::PeerClosed()
{
    if (!Active())
        return true;
    pollfd p{fd_, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

int TTcpClientEx::PeekBuf(void* buffer, int count)
{
    if (!Active())
        return -1;
    ssize_t n;
    do
        n = ::recv(fd_, buffer, size_t(count), MSG_PEEK);
    while (n < 0 && errno == EINTR);
    return int(n);
}

int TTcpClientEx::ReceiveBuf(void* buffer, int count)
{
    if (!Active())
        return -1;
    ssize_t n;
    do
        n = ::recv(fd_, buffer, size_t(count), 0);
    while (n < 0 && errno == EINTR);
    if (n > 0 && OnReceive)
        OnReceive(this, buffer, int(n));
    return int(n);
}

int TTcpClientEx::SendBuf(const void* buffer, int count)
{
    if (!Active())
        return -1;
    const char* p = static_cast<const char*>(buffer);
    int sent = 0;
    while (sent < count) {
        ssize_t n = ::send(fd_, p + sent, size_t(count - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return sent > 0 ? sent : int(n);
        sent += int(n);
    }
    if (OnSend)
        OnSend(this, buffer, sent);
    return sent;
}

// --- TRKTCPProxy -----------------------------------------------------------------

TRKTCPProxy::TRKTCPProxy(TRKTCPClient* owner, const TRKProxyInfo& info)
    : Owner(owner), Kind(info.Kind), Host(info.Host), Port(info.Port), User(info.User), Password(info.Password)
{
}

bool TRKTCPProxy::SendAll(const std::string& bytes)
{
    return Owner->Socket()->SendBuf(bytes.data(), int(bytes.size())) == int(bytes.size());
}

int TRKTCPProxy::ReadExactly(void* buffer, int count)
{
    char* p = static_cast<char*>(buffer);
    int got = 0;
    while (got < count) {
        if (!Owner->Socket()->WaitForData(HandshakeTimeout))
            break;
        int n = Owner->Socket()->ReceiveBuf(p + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

bool TRKTCPProxy::Connect(const std::string& host, const std::string& port)
{
    TTcpClientEx* socket = Owner->Socket();
    HandshakeTimeout = socket->ConnectTimeout != 0 ? socket->ConnectTimeout : 10000;
    if (Kind == 0) {
        socket->RemoteHost = host;
        socket->RemotePort = port;
        return socket->Open();
    }
    socket->RemoteHost = Host;
    socket->RemotePort = Port;
    if (!socket->Open())
        return false;
    bool ok = false;
    try {
        ok = Kind == 1 ? HttpHandshake(host, port) : SocksHandshake(host, port);
    } catch (...) {
        socket->Close();
        throw;
    }
    if (!ok)
        socket->Close();
    else if (Owner->OnConnect)
        Owner->OnConnect(Owner);
    return ok;
}

bool TRKTCPProxy::HttpHandshake(const std::string& host, const std::string& port)
{
    std::string request = "CONNECT " + host + ":" + port + " HTTP/1.0\r\n";
    if (!User.empty())
        request += "Proxy-Authorization: Basic " + Base64Encode(User + ":" + Password) + "\r\n";
    request += "\r\n";
    if (!SendAll(request))
        return false;
    std::string line;
    if (!Owner->ReadLine(HandshakeTimeout, "\r\n", line, 8192))
        return false;
    size_t space = line.find(' ');
    if (space == std::string::npos)
        return false;
    size_t digits = line.find_first_of("0123456789", space);
    if (digits == std::string::npos || line.compare(digits, 3, "200") != 0
        || (digits + 3 < line.size() && isdigit((unsigned char)line[digits + 3])))
        return false;
    // The proxy's header lines, up to the empty one (bounded in number).
    for (int i = 0; i < 100 && Owner->WaitForData(10); ++i) {
        if (!Owner->ReadLine(0, "\r\n", line, 8192) || line.empty())
            break;
    }
    return true;
}

bool TRKTCPProxy::SocksHandshake(const std::string& host, const std::string& port)
{
    TTcpClientEx* socket = Owner->Socket();
    auto wait = [&] {
        if (!socket->WaitForData(HandshakeTimeout))
            throw ESocksProxyError("timeout");
    };
    if (host.size() > 255 || User.size() > 255 || Password.size() > 255)
        return false;
    uint8_t method = User.empty() ? 0 : 2;
    if (!SendAll(std::string{5, 1, char(method)}))
        return false;
    wait();
    unsigned char reply[262];
    if (ReadExactly(reply, 2) < 2)
        return false;
    if (reply[1] != method || reply[1] == 255)
        throw ESocksProxyError("Invalid socks authentication method.");
    if (!User.empty()) {
        std::string auth{1, char(User.size())};
        auth += User;
        auth += char(Password.size());
        auth += Password;
        if (!SendAll(auth))
            return false;
        wait();
        if (ReadExactly(reply, 2) < 2)
            return false;
        if (reply[1] != 0)
            throw ESocksProxyError("Authentication error to socks server.");
    }
    char* end = nullptr;
    unsigned long portNumber = strtoul(port.c_str(), &end, 10);
    if (port.empty() || *end != 0 || portNumber > 65535)
        portNumber = 0;
    std::string request{5, 1, 0, 3, char(host.size())};
    request += host;
    request += char(portNumber >> 8);
    request += char(portNumber & 0xFF);
    if (!SendAll(request))
        return false;
    wait();
    if (ReadExactly(reply, 5) < 5)
        return false;
    switch (reply[1]) {
    case 0: {
        int rest = reply[3] == 1 ? 6 : reply[3] == 3 ? reply[4] + 2 : 18;
        wait();
        return ReadExactly(reply + 5, rest) == rest;
    }
    case 1: throw ESocksProxyError("General SOCKS server failure.");
    case 2: throw ESocksProxyError("Connection not allowed by ruleset.");
    case 3: throw ESocksProxyError("Network unreachable.");
    case 4: throw ESocksProxyError("Host unreachable.");
    case 5: throw ESocksProxyError("Connection refused.");
    case 6: throw ESocksProxyError("TTL expired.");
    case 7: throw ESocksProxyError("Command not supported.");
    case 8: throw ESocksProxyError("Address type not supported.");
    default: throw ESocksProxyError("Unknown socks error.");
    }
}

// --- TRKTCPClient ------------------------------------------------------------------

namespace {
struct SocketEvents {
    static void Connect(void* data, TObject*)
    {
        auto* c = static_cast<TRKTCPClient*>(data);
        if (c->OnConnect)
            c->OnConnect(c);
    }
    static void Disconnect(void* data, TObject*)
    {
        auto* c = static_cast<TRKTCPClient*>(data);
        if (c->OnDisconnect)
            c->OnDisconnect(c);
    }
    static void Receive(void* data, TObject*, const void* buffer, int count)
    {
        auto* c = static_cast<TRKTCPClient*>(data);
        if (c->OnReceive)
            c->OnReceive(c, buffer, count);
    }
    static void Send(void* data, TObject*, const void* buffer, int count)
    {
        auto* c = static_cast<TRKTCPClient*>(data);
        if (c->OnSend)
            c->OnSend(c, buffer, count);
    }
};
} // namespace

namespace {

// The process-wide watch over connection deadlines: one thread that
// interrupts each connection whose deadline comes while it is registered.
// It lives until the process ends, so that connections in static objects can
// still leave it late in the exit.
class DeadlineWatch {
public:
    static DeadlineWatch& Get()
    {
        static DeadlineWatch* watch = new DeadlineWatch;
        return *watch;
    }
    void Set(TRKTCPClient* client, TRKTCPClient::Clock::time_point deadline)
    {
        std::lock_guard lock(mutex_);
        Remove(client);
        if (deadline == TRKTCPClient::Clock::time_point::max())
            return;
        entries_.emplace(deadline, client);
        wake_.notify_one();
    }

private:
    DeadlineWatch() { std::thread([this] { Run(); }).detach(); }
    void Remove(TRKTCPClient* client)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second == client) {
                entries_.erase(it);
                return;
            }
    }
    // Interrupts under the lock: a connection that has left the watch (its
    // deadline cleared, or destroyed) is never touched afterwards.
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (entries_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto first = entries_.begin();
            // A copy: the entry may leave the map while the lock is released.
            const TRKTCPClient::Clock::time_point due = first->first;
            if (TRKTCPClient::Clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            first->second->Interrupt();
            entries_.erase(first);
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<TRKTCPClient::Clock::time_point, TRKTCPClient*> entries_;
};

} // namespace

TRKTCPClient::TRKTCPClient()
    : socket_(std::make_unique<TTcpClientEx>()), proxy_(std::make_unique<TRKTCPProxy>(this, ProxyInfo()))
{
    socket_->OnConnect = TNotifyEvent(&SocketEvents::Connect, this);
    socket_->OnDisconnect = TNotifyEvent(&SocketEvents::Disconnect, this);
    socket_->OnReceive = TEvent<TObject*, const void*, int>(&SocketEvents::Receive, this);
    socket_->OnSend = TEvent<TObject*, const void*, int>(&SocketEvents::Send, this);
}

TRKTCPClient::~TRKTCPClient()
{
    ClearDeadline();
    Disconnect();
    socket_->OnDisconnect = {};
}

bool TRKTCPClient::Connected() const { return socket_->Active(); }

bool TRKTCPClient::Connect()
{
    if (Connected())
        return true;
    Disconnect(); // what an interrupted connection left behind
    if (DeadlinePassed())
        return false;
    // The connect (and a proxy's handshake) ends by the deadline too.
    struct KeepConnectTimeout {
        TTcpClientEx* socket;
        int32_t value;
        ~KeepConnectTimeout() { socket->ConnectTimeout = value; }
    } keep{socket_.get(), socket_->ConnectTimeout};
    int left = TimeLeft(keep.value > 0 ? keep.value : -1);
    if (left >= 0)
        socket_->ConnectTimeout = std::max(left, 1);
    connectFailure_.clear();
    tlsFailed_ = certificateRefused_ = false;
    if (!proxy_->Connect(host_, port_)) {
        connectFailure_ = socket_->FailureText;
        return false;
    }
    Touch();
    if (useTls_ && !StartTls()) {
        Disconnect();
        return false;
    }
    return true;
}

void TRKTCPClient::Disconnect()
{
    tls_.reset();
    socket_->Close();
}

void TRKTCPClient::SetHost(const std::string& host)
{
    if (host == host_)
        return;
    Disconnect();
    host_ = host;
}

void TRKTCPClient::SetPort(const std::string& port)
{
    if (port == port_)
        return;
    Disconnect();
    port_ = port;
}

void TRKTCPClient::SetUseTls(bool value)
{
    if (value == useTls_)
        return;
    useTls_ = value;
    if (!Connected())
        return;
    if (value)
        useTls_ = StartTls();
    else
        tls_.reset();
}

bool TRKTCPClient::StartTls()
{
    if (tls_ && tls_->Session)
        return true;
    if (!Connected())
        return false;
    auto tls = std::make_unique<TSSLClient>(socket_->Handle());
    if (!tls->Connect(host_)) {
        connectFailure_ = tls->LastError();
        tlsFailed_ = true;
        certificateRefused_ = tls->CertificateRefused();
        return false;
    }
    tls_ = std::move(tls);
    return true;
}

void TRKTCPClient::SetDeadline(Clock::time_point deadline)
{
    if (deadline == deadline_)
        return;
    deadline_ = deadline;
    DeadlineWatch::Get().Set(this, deadline);
}

bool TRKTCPClient::DeadlinePassed() const
{
    return deadline_ != Clock::time_point::max() && Clock::now() >= deadline_;
}

int TRKTCPClient::TimeLeft(int timeoutMs) const
{
    if (deadline_ == Clock::time_point::max())
        return timeoutMs;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    left = std::max<decltype(left)>(left, 0);
    return timeoutMs < 0 ? int(std::min<decltype(left)>(left, INT32_MAX)) : int(std::min<decltype(left)>(left, timeoutMs));
}

bool TRKTCPClient::WaitForData(int timeoutMs)
{
    waitTimedOut_ = false;
    if (!Connected())
        return false;
    if (tls_ && tls_->Pending() > 0)
        return true;
    if (!DeadlinePassed() && socket_->WaitForData(TimeLeft(timeoutMs)))
        return true;
    waitTimedOut_ = Connected();
    return false;
}

int TRKTCPClient::Peek(void* buffer, int count)
{
    if (!Connected())
        return -1;
    return tls_ ? tls_->Peek(buffer, count) : socket_->PeekBuf(buffer, count);
}

int TRKTCPClient::Read(void* buffer, int count)
{
    if (!Connected())
        return -1;
    int n = tls_ ? tls_->Read(buffer, count) : socket_->ReceiveBuf(buffer, count);
    Touch();
    return n;
}

int TRKTCPClient::Write(const void* buffer, int count)
{
    if (!Connected())
        return -1;
    int n = tls_ ? tls_->Write(buffer, count) : socket_->SendBuf(buffer, count);
    Touch();
    return n;
}

int TRKTCPClient::WriteText(const std::string& text, const std::string& suffix)
{
    std::string all = text + suffix;
    return Write(all.data(), int(all.size()));
}

int64_t TRKTCPClient::WriteStream(TStream& stream)
{
    char buffer[512];
    int64_t total = 0;
    for (;;) {
        int32_t n = stream.Read(buffer, sizeof buffer);
        if (n <= 0)
            return total;
        int written = Write(buffer, n);
        if (written <= 0)
            return written;
        total += written;
        if (written < n)
            return total;
    }
}

bool TRKTCPClient::ReadLine(int timeoutMs, const std::string& delimiter, std::string& line, size_t maxLength)
{
    line.clear();
    char buffer[511];
    auto stuckSince = std::chrono::steady_clock::now();
    for (;;) {
        if (!WaitForData(timeoutMs))
            return false;
        int n = Peek(buffer, sizeof buffer);
        if (n <= 0)
            return false;
        std::string_view peeked(buffer, size_t(n));
        size_t at = peeked.find(delimiter);
        int take;
        if (at != std::string_view::npos) {
            take = int(at + delimiter.size());
        } else {
            // Keep back only a tail that could start a delimiter, so that a
            // delimiter split across two arrivals is found next time.
            int keep = std::min<int>(n, int(delimiter.size()) - 1);
            while (keep > 0 && peeked.substr(size_t(n - keep)) != delimiter.substr(0, size_t(keep)))
                --keep;
            take = n - keep;
            if (take < 1) {
                // Only the start of a delimiter is here: wait for the rest, as
                // long as the time allows.
                auto waited = std::chrono::steady_clock::now() - stuckSince;
                if (waited > std::chrono::milliseconds(timeoutMs) || PeerClosed() || DeadlinePassed())
                    return false;
                usleep(1000);
                continue;
            }
        }
        stuckSince = std::chrono::steady_clock::now();
        int got = Read(buffer, take);
        if (got < 1)
            return false;
        if (at != std::string_view::npos && got == take) {
            line.append(buffer, at);
            return line.size() <= maxLength;
        }
        line.append(buffer, size_t(got));
        if (line.size() > maxLength)
            return false;
    }
}

void TRKTCPClient::Interrupt() { socket_->Interrupt(); }

void TRKTCPClient::Touch()
{
    lastActivity_ = std::chrono::steady_clock::now();
    lastActivityTime_ = Now();
}

double TRKTCPClient::SecondsSinceActivity() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - lastActivity_).count();
}

TDateTime TRKTCPClient::LastActivity() const { return lastActivityTime_; }

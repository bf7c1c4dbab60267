// libFuzzer harness for the web client: each input is served by a one-shot
// server on 127.0.0.1 as the answer to a request of a fresh client.
#pragma once
#include "HTTPClient.h"
#include "RKStreams.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

namespace fuzz {

// The thread made by Answer uses this object, so the server must outlive it; Fetch joins the
// thread before returning.
class OneShotServer {
public:
    OneShotServer()
    {
        signal(SIGPIPE, SIG_IGN);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        // The address was bound with port 0, which lets the system pick a free port; getsockname
        // reads back which one.
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/fuzz"; }

    // Answers one connection with the bytes, then closes it.
    std::thread Answer(std::string bytes)
    {
        return std::thread([this, bytes = std::move(bytes)] {
            pollfd p{fd_, POLLIN, 0};
            // Gives up after 2 s, so the join in Fetch returns even if the client never connects.
            if (poll(&p, 1, 2000) != 1)
                return;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                return;
            char buffer[4096];
            pollfd q{c, POLLIN, 0};
            // Takes in the request before answering, since closing a socket with unread data can
            // reset the connection and lose the answer.
            if (poll(&q, 1, 500) == 1)
                (void)::recv(c, buffer, sizeof buffer, 0);
            size_t sent = 0;
            while (sent < bytes.size()) {
                // send may take only part of the bytes, so the loop goes on from where it stopped.
                ssize_t n = ::send(c, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::shutdown(c, SHUT_WR);
            ::close(c);
        });
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

inline void Fetch(OneShotServer& server, const std::string& response)
{
    std::thread answer = server.Answer(response);
    {
        // The client lives in an inner block and is gone, with its connection, before the join.
        THTTPClient client;
        client.TimeOut = 20;
        client.MaxBodySize = 1 << 20;
        client.MaxInflatedSize = 4 << 20;
        TMemoryStream body;
        client.Fetch(server.Url(), "", body);
    }
    answer.join();
}

} // namespace fuzz

/*
 * Serves canned HTTP replies on a loopback port from one background thread, using a table of paths
 * that can be filled while it runs. The owning thread calls route, requests and last_request; the
 * background thread runs serve, which hands each accepted socket to answer. The route, count and
 * head maps are shared between the two under one mutex, and the stop flag is atomic. The
 * constructor binds and listens before it starts the thread, so clients can connect as soon as the
 * object exists.
 */
#include "LoopbackServer.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace tavrix::updater::testing {
namespace {

int bind_loopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back the number it chose.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

void send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // send may take only part of the data, so the loop moves on by what was accepted.
        // MSG_NOSIGNAL turns a write to a client that hung up into an error return; without it
        // SIGPIPE would end the whole process.
        const auto n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

LoopbackServer::LoopbackServer() {
    m_listener = bind_loopback(m_port);
    ::listen(m_listener, 16);
    m_thread = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    // An idle serve loop sees the flag after at most one 50 ms poll. The join comes before the
    // close so that the thread is done with the listener when its descriptor goes away.
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

void LoopbackServer::route(const std::string& path, Response response) {
    const std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(response);
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::size_t LoopbackServer::requests(const std::string& path) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_counts.find(path);
    return it == m_counts.end() ? 0 : it->second;
}

std::string LoopbackServer::last_request(const std::string& path) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_heads.find(path);
    return it == m_heads.end() ? std::string() : it->second;
}

void LoopbackServer::serve() {
    while (!m_stopping) {
        pollfd p{.fd = m_listener, .events = POLLIN, .revents = 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            answer(client);
            ::close(client);
        }
    }
}

void LoopbackServer::answer(int client) {
    timeval limit{.tv_sec = 2, .tv_usec = 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string request;
    char buffer[4096];
    // A request head may arrive in several reads, so bytes gather until the blank line. A client
    // that closes early or stays silent for two seconds is dropped without a reply and without
    // being counted.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{.fd = client, .events = POLLIN, .revents = 0};
        if (::poll(&p, 1, 2000) <= 0) {
            return;
        }
        const auto n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // For "GET /latest.json HTTP/1.1" the spaces are at 3 and 16, so the path is the 12 characters
    // from position 4.
    const auto first_space = request.find(' ');
    const auto second_space = request.find(' ', first_space + 1);
    const auto path = request.substr(first_space + 1, second_space - first_space - 1);
    Response response;
    {
        // The response is copied under the lock and sent after its release, so a slow body does
        // not hold up route or requests. The count rises before the reply is sent: a client that
        // has its answer finds it counted.
        const std::lock_guard lock(m_mutex);
        ++m_counts[path];
        m_heads[path] = request.substr(0, request.find("\r\n\r\n"));
        const auto it = m_routes.find(path);
        if (it == m_routes.end()) {
            response.status = 404;
            response.body = "not found";
        } else {
            response = it->second;
        }
    }
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    if (response.send_length) {
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    send_all(client, head.data(), head.size());
    // A body of 600 bytes with a chunk size of 256 goes out as 256, 256 and 88. For an empty body
    // the step is 0, but then the loop does not run at all.
    const std::size_t step = response.chunk_size ? response.chunk_size : response.body.size();
    for (std::size_t at = 0; at < response.body.size(); at += step) {
        if (at > 0 && response.chunk_delay.count() > 0) {
            std::this_thread::sleep_for(response.chunk_delay);
        }
        send_all(client, response.body.data() + at, std::min(step, response.body.size() - at));
    }
    ::shutdown(client, SHUT_WR);
    // Let the client read everything before the socket is closed.
    while (::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
}

int closed_port() {
    int port = 0;
    const int fd = bind_loopback(port);
    ::close(fd);
    return port;
}

} // namespace tavrix::updater::testing

/*
 * Implements httplib's stream over a raw socket, serving bytes that were already received before
 * reading the socket itself. Each direction records when its first wait began and how many bytes
 * it has moved. Every poll is capped by the time-out for one step and by a deadline of grace plus
 * bytes divided by the minimum rate, so a slow client runs out of time. takeUnread hands back
 * bytes buffered beyond what the request read.
 */
#include "socket_stream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace oaserver {

namespace {

void addressOf(const sockaddr_storage &addr, socklen_t len, std::string &ip, int &port)
{
    char host[NI_MAXHOST] = {};
    char serv[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&addr), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(serv);
    }
}

} // namespace

SocketStream::SocketStream(socket_t sock, std::string received, const StreamTimeouts &timeouts)
    : sock_(sock)
    , timeouts_(timeouts)
    , buffer_(std::move(received))
{
}

std::chrono::milliseconds SocketStream::waitLimit(const Direction &d, std::chrono::microseconds step) const
{
    using namespace std::chrono;
    // The deadline grows with progress: at the default 256 KiB/s, after 512 KiB have moved the
    // allowance is 30 s plus 524288*1000/262144 = 2000 ms.
    const auto allowed = timeouts_.grace + milliseconds(d.bytes * 1000 / timeouts_.minBytesPerSecond);
    const auto left = duration_cast<milliseconds>(d.started + allowed - Clock::now());
    // Once the deadline has passed the wait is 0 ms, so poll only reports what is ready at that
    // moment.
    return std::max(milliseconds(0), std::min(duration_cast<milliseconds>(step), left));
}

bool SocketStream::waitFor(short events, const Direction &d, std::chrono::microseconds step) const
{
    const int ms = int(waitLimit(d, step).count());
    pollfd pfd{sock_, events, 0};
    int rc;
    do {
        rc = ::poll(&pfd, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

bool SocketStream::is_readable() const
{
    // Buffered bytes count as readable without touching the socket or starting the read clock.
    if (begin_ < buffer_.size())
        return true;
    if (!in_.active) {
        in_.active = true;
        in_.started = Clock::now();
    }
    return waitFor(POLLIN, in_, timeouts_.read);
}

bool SocketStream::is_writable() const
{
    if (!out_.active) {
        out_.active = true;
        out_.started = Clock::now();
    }
    return waitFor(POLLOUT, out_, timeouts_.write);
}

ssize_t SocketStream::read(char *ptr, size_t size)
{
    if (begin_ < buffer_.size()) {
        const size_t n = std::min(size, buffer_.size() - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, n);
        begin_ += n;
        if (begin_ == buffer_.size()) {
            buffer_.clear();
            begin_ = 0;
        }
        return ssize_t(n);
    }
    if (!is_readable())
        return -1;
    // httplib reads lines byte by byte: a small buffer saves a call per byte.
    if (size >= chunk)
        return recvSome(ptr, size);
    // A smaller read fills the buffer with up to chunk bytes; the recursive call then serves it
    // from the buffered branch.
    buffer_.resize(chunk);
    const ssize_t got = recvSome(buffer_.data(), chunk);
    // On end of stream or error nothing stays buffered, and recv's result is returned unchanged.
    if (got <= 0) {
        buffer_.clear();
        return got;
    }
    buffer_.resize(size_t(got));
    begin_ = 0;
    return read(ptr, size);
}

ssize_t SocketStream::recvSome(char *ptr, size_t size)
{
    ssize_t rc;
    do {
        rc = ::recv(sock_, ptr, size, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc > 0)
        in_.bytes += size_t(rc);
    return rc;
}

ssize_t SocketStream::write(const char *ptr, size_t size)
{
    if (!is_writable())
        return -1;
    ssize_t rc;
    do {
        // With MSG_NOSIGNAL a closed peer gives an error return instead of raising SIGPIPE.
        rc = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (rc < 0 && errno == EINTR);
    if (rc > 0)
        out_.bytes += size_t(rc);
    return rc;
}

void SocketStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(sock_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        addressOf(addr, len, ip, port);
}

void SocketStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(sock_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        addressOf(addr, len, ip, port);
}

std::string SocketStream::takeUnread()
{
    std::string rest = buffer_.substr(begin_);
    buffer_.clear();
    begin_ = 0;
    return rest;
}

} // namespace oaserver

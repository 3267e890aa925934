#include "connection.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace oaserver {

namespace {

thread_local socket_t currentSocket = INVALID_SOCKET;
thread_local bool closeAfter = false;

bool waitFor(socket_t sock, short events, time_t sec, time_t usec)
{
    pollfd pfd{sock, events, 0};
    int ms = int(sec * 1000 + usec / 1000);
    int rc;
    do {
        rc = ::poll(&pfd, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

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

// A socket stream with a small read buffer: httplib reads request lines byte by byte.
class BufferedSocketStream : public httplib::Stream {
public:
    BufferedSocketStream(socket_t sock, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec)
        : sock_(sock), readSec_(readSec), readUsec_(readUsec), writeSec_(writeSec), writeUsec_(writeUsec) {}

    bool is_readable() const override { return begin_ < buffer_.size() || waitFor(sock_, POLLIN, readSec_, readUsec_); }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeSec_, writeUsec_); }

    ssize_t read(char *ptr, size_t size) override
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
        if (!waitFor(sock_, POLLIN, readSec_, readUsec_))
            return -1;
        if (size >= chunk)
            return recvSome(ptr, size);
        buffer_.resize(chunk);
        const ssize_t got = recvSome(buffer_.data(), chunk);
        if (got <= 0) {
            buffer_.clear();
            return got;
        }
        buffer_.resize(size_t(got));
        begin_ = 0;
        return read(ptr, size);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t rc;
        do {
            rc = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (rc < 0 && errno == EINTR);
        return rc;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getpeername(sock_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            addressOf(addr, len, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getsockname(sock_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            addressOf(addr, len, ip, port);
    }

    socket_t socket() const override { return sock_; }

    // Reads the next request line into the buffer's front and rewrites it.
    // False when the peer closed or sent no line end within the limit.
    bool prepareRequestLine()
    {
        std::string line;
        char c = 0;
        while (line.size() < maxLine) {
            if (read(&c, 1) != 1)
                return false;
            line += c;
            if (c == '\n')
                break;
        }
        std::string rewritten = HttpServer::encodeExtraQuestionMarks(line);
        buffer_.erase(0, begin_);
        begin_ = 0;
        buffer_.insert(0, rewritten);
        return true;
    }

private:
    static constexpr size_t chunk = 4096;
    // Longer than httplib's own limit, so that it answers 414 itself.
    static constexpr size_t maxLine = 16 * 1024;

    ssize_t recvSome(char *ptr, size_t size)
    {
        ssize_t rc;
        do {
            rc = ::recv(sock_, ptr, size, 0);
        } while (rc < 0 && errno == EINTR);
        return rc;
    }

    socket_t sock_;
    time_t readSec_, readUsec_, writeSec_, writeUsec_;
    std::string buffer_;
    size_t begin_ = 0;
};

} // namespace

void HttpServer::closeAfterAnswer()
{
    closeAfter = true;
}

bool HttpServer::peerHasGone()
{
    if (currentSocket == INVALID_SOCKET)
        return false;
    pollfd pfd{currentSocket, POLLRDHUP, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void HttpServer::dropCurrentConnection()
{
    if (currentSocket != INVALID_SOCKET)
        ::shutdown(currentSocket, SHUT_RDWR);
}

std::string HttpServer::encodeExtraQuestionMarks(const std::string &line)
{
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    if (first == std::string::npos || last <= first)
        return line;
    const size_t query = line.find('?', first + 1);
    if (query == std::string::npos || query > last)
        return line;
    std::string out = line.substr(0, query + 1);
    for (size_t i = query + 1; i < line.size(); ++i) {
        if (line[i] == '?' && i < last)
            out += "%3F";
        else
            out += line[i];
    }
    return out;
}

bool HttpServer::waitForNextRequest(socket_t sock) const
{
    // Short steps, so that a stopping server does not wait out idle connections.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET) {
        if (waitFor(sock, POLLIN, 0, 100000))
            return true;
        if (steady_clock::now() >= deadline)
            return false;
    }
    return false;
}

bool HttpServer::process_and_close_socket(socket_t sock)
{
    currentSocket = sock;
    BufferedSocketStream stream(sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
    bool ok = false;
    for (size_t left = keep_alive_max_count_; left > 0 && waitForNextRequest(sock); --left) {
        if (!stream.prepareRequestLine())
            break;
        bool closed = false;
        closeAfter = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        if (!ok || closed || closeAfter)
            break;
    }
    currentSocket = INVALID_SOCKET;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace oaserver

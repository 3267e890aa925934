#pragma once
// One request's reading and writing on a client socket for httplib. What the
// reception already received is read first. Besides httplib's time-out for each
// read and write, the request as a whole has a deadline: after a grace period the
// client must keep up a minimum average rate, so a client that trickles a body or
// reads the answer a byte at a time frees its worker in bounded time.

#include <httplib.h>

#include <chrono>
#include <string>

namespace oaserver {

struct StreamTimeouts {
    std::chrono::microseconds read{5'000'000};
    std::chrono::microseconds write{5'000'000};
    std::chrono::seconds grace{30};
    size_t minBytesPerSecond = 256 * 1024;
};

class SocketStream : public httplib::Stream {
public:
    SocketStream(socket_t sock, std::string received, const StreamTimeouts &timeouts);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return sock_; }

    // What was received and no request has read: the start of the next one.
    std::string takeUnread();

private:
    using Clock = std::chrono::steady_clock;
    struct Direction {
        Clock::time_point started{};
        bool active = false;
        size_t bytes = 0;
    };
    // How long the next wait may last: the time-out for one step, cut to the deadline.
    std::chrono::milliseconds waitLimit(const Direction &d, std::chrono::microseconds step) const;
    bool waitFor(short events, const Direction &d, std::chrono::microseconds step) const;
    ssize_t recvSome(char *ptr, size_t size);

    static constexpr size_t chunk = 4096;

    socket_t sock_;
    StreamTimeouts timeouts_;
    std::string buffer_;
    size_t begin_ = 0;
    mutable Direction in_;
    mutable Direction out_;
};

} // namespace oaserver

#pragma once
// Where client connections wait while they are idle or still sending a request:
// one thread watches them all, so that neither an idle connection nor a client
// that sends its head a byte at a time holds one of the workers. A request goes
// to a worker once its head (and a small body) has arrived; a connection comes
// back here between requests. Every waiting connection has a deadline, their
// number and the bytes they hold are bounded, and a head over the limits is
// refused without reaching httplib.

#include "request_head.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oaserver {

// A connection with a request ready for a worker.
struct Guest {
    socket_t sock = INVALID_SOCKET;
    std::string received;   // the request's head and what followed it so far
    size_t served = 0;      // requests answered on the connection before this one
};

struct ReceptionLimits {
    HeadLimits head;
    std::chrono::milliseconds idle{5000};      // from arrival or the last answer to a request's first byte
    std::chrono::milliseconds request{10000};  // from a request's first byte to its head (and small body)
    size_t maxConnections = 512;               // waiting here or with a worker
    size_t maxBufferedBytes = 16 * 1024 * 1024;
};

class Reception {
public:
    // dispatch runs on the reception's thread and must not block; refusalPage
    // gives the HTML body for a refusal status (408, 431, 503).
    Reception(const ReceptionLimits &limits, std::function<void(Guest)> dispatch,
              std::function<std::string(int status)> refusalPage);
    ~Reception();
    Reception(const Reception &) = delete;
    Reception &operator=(const Reception &) = delete;

    void start();
    // Closes every waiting connection; later arrivals are closed at once.
    void stop();
    // Takes a connection: a new one, or one whose request was answered
    // (unread: what the client sent after that request).
    void admit(socket_t sock, std::string unread = {}, size_t served = 0);
    // A dispatched request is done (its connection came back or was closed).
    void requestDone();

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        socket_t sock = INVALID_SOCKET;
        std::string received;
        size_t served = 0;
        Clock::time_point since;        // arrival, or the last answer
        Clock::time_point firstByte;    // of the request being received
    };

    void loop();
    void takeArrivals(Clock::time_point now);
    // False when the connection left (dispatched, refused or closed).
    bool readFrom(Waiting &w, Clock::time_point now);
    bool examine(Waiting &w);
    void makeRoom();
    void refuse(Waiting &w, int status, const char *why);
    void close(Waiting &w);
    static void closeSocket(socket_t sock);
    Clock::time_point deadlineOf(const Waiting &w) const;
    void wake();

    const ReceptionLimits limits_;
    std::function<void(Guest)> dispatch_;
    std::function<std::string(int)> refusalPage_;

    std::mutex mutex_;          // guards arrivals_, stopped_, inFlight_
    std::vector<Waiting> arrivals_;
    bool stopped_ = true;
    size_t inFlight_ = 0;

    int wakeFd_ = -1;
    std::list<Waiting> waiting_;   // the reception thread's own
    size_t buffered_ = 0;
    std::thread thread_;
};

} // namespace oaserver

/*
 * Holds client connections on one thread while they are idle or still sending a request. admit()
 * queues sockets from any thread under mutex_ and wakes loop() through the eventfd. loop() polls
 * them against their deadlines and passes their bytes to checkRequestHead. A complete request
 * leaves through dispatch_ and stays counted in inFlight_ until admit() or requestDone() releases
 * it. admit() before start() or after stop() just closes the socket.
 */
#include "reception.h"

#include "logging.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace oaserver {

namespace {

const char *reasonOf(int status)
{
    switch (status) {
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    default: return "Service Unavailable";
    }
}

std::string peerOf(socket_t sock)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    char host[64] = "?";
    if (getpeername(sock, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        getnameinfo(reinterpret_cast<sockaddr *>(&addr), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    return host;
}

} // namespace

Reception::Reception(const ReceptionLimits &limits, std::function<void(Guest)> dispatch,
                     std::function<std::string(int)> refusalPage)
    : limits_(limits)
    , dispatch_(std::move(dispatch))
    , refusalPage_(std::move(refusalPage))
{
}

Reception::~Reception()
{
    stop();
}

// stopped_ starts true, so the first call passes; while the reception is running, another call
// does nothing.
void Reception::start()
{
    std::lock_guard lock(mutex_);
    if (!stopped_)
        return;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stopped_ = false;
    thread_ = std::thread([this] { loop(); });
}

// Setting stopped_ under the lock makes an admit() that races with stop() close its socket rather
// than queue it. After the join, sockets that were queued but never taken are closed here.
void Reception::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
    }
    wake();
    thread_.join();
    for (Waiting &w : arrivals_)
        closeSocket(w.sock);
    arrivals_.clear();
    ::close(wakeFd_);
    wakeFd_ = -1;
}

// served > 0 marks a connection coming back from a worker and releases its inFlight_ count, so a
// returning connection must pass at least 1; a new one passes 0.
void Reception::admit(socket_t sock, std::string unread, size_t served)
{
    Waiting w;
    w.sock = sock;
    w.received = std::move(unread);
    w.served = served;
    {
        std::lock_guard lock(mutex_);
        if (served > 0)
            --inFlight_;
        if (!stopped_) {
            arrivals_.push_back(std::move(w));
            w.sock = INVALID_SOCKET;
        }
    }
    if (w.sock != INVALID_SOCKET)
        closeSocket(w.sock);
    else
        wake();
}

// For a dispatched request whose connection is not returned through admit(); each of the two
// releases one count.
void Reception::requestDone()
{
    std::lock_guard lock(mutex_);
    --inFlight_;
}

void Reception::wake()
{
    const uint64_t one = 1;
    if (wakeFd_ >= 0)
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

// With idle 5 s and request 10 s, a connection taken at t=0 must send a byte by t=5 s, and a first
// byte at t=3 s must complete the head by t=13 s.
Reception::Clock::time_point Reception::deadlineOf(const Waiting &w) const
{
    return w.received.empty() ? w.since + limits_.idle : w.firstByte + limits_.request;
}

// fds[0] is the eventfd and fds[i] belongs to owners[i - 1]; both are rebuilt each round, and
// rounds are at most a second apart.
void Reception::loop()
{
    std::vector<pollfd> fds;
    std::vector<std::list<Waiting>::iterator> owners;
    for (;;) {
        auto now = Clock::now();
        takeArrivals(now);
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                break;
        }
        makeRoom();

        fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
        owners.clear();
        auto next = now + std::chrono::seconds(1);
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            fds.push_back(pollfd{it->sock, POLLIN, 0});
            owners.push_back(it);
            next = std::min(next, deadlineOf(*it));
        }
        // duration_cast truncates, so 1 ms is added to wake after the deadline rather than just
        // before it: 2.4 ms left gives 3, and a past deadline gives 0.
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        const int rc = ::poll(fds.data(), fds.size(), int(std::max<long long>(0, waitMs)));
        // After a failed poll() every revents is still zero, so the round only checks deadlines.
        if (rc < 0 && errno != EINTR)
            qCWarning(lcRequests) << "reception cannot wait:" << strerror(errno);
        // Draining the counter stops the eventfd reporting readable, which would otherwise end
        // every later poll() at once.
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
        }
        now = Clock::now();
        for (size_t i = 1; i < fds.size(); ++i) {
            auto it = owners[i - 1];
            bool stays = true;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                stays = readFrom(*it, now);
            if (stays && now >= deadlineOf(*it)) {
                if (it->received.empty())
                    close(*it);    // an idle connection may be closed at any time
                else
                    refuse(*it, 408, "request not received in time");
                stays = false;
            }
            if (!stays)
                waiting_.erase(it);
        }
    }
    for (Waiting &w : waiting_)
        close(w);
    waiting_.clear();
    buffered_ = 0;
}

// Unread bytes of a returning connection count toward buffered_ and start the request deadline
// now.
void Reception::takeArrivals(Clock::time_point now)
{
    std::vector<Waiting> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(arrivals_);
    }
    for (Waiting &w : arrived) {
        w.since = now;
        w.firstByte = now;
        buffered_ += w.received.size();
        waiting_.push_back(std::move(w));
        // A client may have sent its next request with the last one.
        if (!waiting_.back().received.empty() && !examine(waiting_.back()))
            waiting_.pop_back();
    }
}

// MSG_DONTWAIT keeps a spurious wake from blocking the thread. A result of 0 means the client
// closed; EAGAIN or EINTR means wait again.
bool Reception::readFrom(Waiting &w, Clock::time_point now)
{
    char buf[16 * 1024];
    const ssize_t n = ::recv(w.sock, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close(w);
        return false;
    }
    if (n < 0)
        return true;
    // The bound covers all waiting connections together: with 16 MiB allowed and 16 MiB - 8 KiB
    // already held, a 16 KiB read is refused.
    if (buffered_ + size_t(n) > limits_.maxBufferedBytes) {
        refuse(w, 503, "the server holds too many waiting request bytes");
        return false;
    }
    if (w.received.empty())
        w.firstByte = now;
    w.received.append(buf, size_t(n));
    buffered_ += size_t(n);
    return examine(w);
}

// Returns true to keep waiting. A ready request's bytes leave buffered_ with it, and inFlight_
// rises before dispatch_ so that makeRoom() counts the connection.
bool Reception::examine(Waiting &w)
{
    const HeadCheck check = checkRequestHead(w.received, limits_.head);
    switch (check.state) {
    case HeadCheck::State::Incomplete:
        return true;
    case HeadCheck::State::TooLarge:
        refuse(w, 431, "request head over the limits");
        return false;
    case HeadCheck::State::Ready:
        break;
    }
    buffered_ -= w.received.size();
    {
        std::lock_guard lock(mutex_);
        ++inFlight_;
    }
    dispatch_(Guest{w.sock, std::move(w.received), w.served});
    w.sock = INVALID_SOCKET;
    return false;
}

// Only waiting connections can be evicted. With 512 allowed, 510 in flight and 4 waiting, two go;
// if workers alone exceed the limit, every waiting one goes.
void Reception::makeRoom()
{
    size_t inFlight;
    {
        std::lock_guard lock(mutex_);
        inFlight = inFlight_;
    }
    while (!waiting_.empty() && waiting_.size() + inFlight > limits_.maxConnections) {
        // The connection idle the longest goes first; failing that, the oldest request.
        auto victim = std::min_element(waiting_.begin(), waiting_.end(), [](const Waiting &a, const Waiting &b) {
            // Idle connections sort first; within each group the earliest time is the minimum.
            if (a.received.empty() != b.received.empty())
                return a.received.empty();
            return a.received.empty() ? a.since < b.since : a.firstByte < b.firstByte;
        });
        if (victim->received.empty())
            close(*victim);
        else
            refuse(*victim, 503, "too many connections");
        waiting_.erase(victim);
    }
}

void Reception::refuse(Waiting &w, int status, const char *why)
{
    qCWarning(lcRequests).noquote() << QString::fromStdString(peerOf(w.sock)) << "refused with" << status << "-"
                                    << why;
    const std::string body = refusalPage_ ? refusalPage_(status) : std::string();
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + ' ' + reasonOf(status)
        + "\r\nContent-Type: text/html; charset=GBK\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
    // Best effort: the client that is refused gets no more of our time.
    [[maybe_unused]] auto n = ::send(w.sock, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // Unread bytes would turn the close into a reset that can discard the answer
    // at the client: read away what has already arrived.
    char sink[16 * 1024];
    // At most 1 MiB is read, so a client that is still sending cannot hold the thread here.
    for (size_t drained = 0; drained < 1024 * 1024;) {
        const ssize_t got = ::recv(w.sock, sink, sizeof sink, MSG_DONTWAIT);
        if (got <= 0)
            break;
        drained += size_t(got);
    }
    close(w);
}

// Repeat calls do nothing more, because received is empty and sock is invalid; min keeps the
// unsigned buffered_ from wrapping.
void Reception::close(Waiting &w)
{
    buffered_ -= std::min(buffered_, w.received.size());
    w.received.clear();
    closeSocket(w.sock);
    w.sock = INVALID_SOCKET;
}

void Reception::closeSocket(socket_t sock)
{
    if (sock == INVALID_SOCKET)
        return;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

} // namespace oaserver

/*
 * Runs httplib's server with its own connection loop. httplib's accept loop calls
 * process_and_close_socket, which only hands the socket to the Reception. The Reception calls back
 * with a Guest once a request has arrived, and serve then runs that request on the worker pool.
 * After the answer, a connection that stays open goes back to the Reception with any bytes read
 * past the request; otherwise it is closed and requestDone is reported. Thread-local state lets a
 * handler reach the socket it is answering.
 */
#include "connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace oaserver {

namespace {

// The socket this worker thread is serving; INVALID_SOCKET between requests, so the static helpers
// do nothing outside a handler.
thread_local socket_t currentSocket = INVALID_SOCKET;
thread_local bool closeAfter = false;

// Rewrites only the first line, up to and including its '\n'; a buffer without a newline is left
// as it is.
void rewriteRequestLine(std::string &received)
{
    const size_t eol = received.find('\n');
    if (eol == std::string::npos)
        return;
    received.replace(0, eol + 1, HttpServer::encodeExtraQuestionMarks(received.substr(0, eol + 1)));
}

} // namespace

HttpServer::HttpServer()
{
    // Handing a connection over takes no time: two threads keep up with any accept rate.
    new_task_queue = [] { return new httplib::ThreadPool(2); };
    set_payload_max_length(maxPayloadBytes);
}

HttpServer::~HttpServer() = default;

bool HttpServer::run()
{
    ReceptionLimits limits;
    limits.idle = std::chrono::seconds(keep_alive_timeout_sec_);
    reception_ = std::make_unique<Reception>(
        limits, [this](Guest guest) { workers_->enqueue([this, guest]() mutable { serve(std::move(guest)); }); },
        refusalPage_);
    // Set before start(), so the Reception's callback always finds workers_.
    workers_ = std::make_unique<httplib::ThreadPool>(workerCount);
    reception_->start();
    const bool ok = listen_after_bind();
    reception_->stop();
    // Requests under way end quickly once the server stops; their connections close.
    workers_->shutdown();
    workers_.reset();
    reception_.reset();
    return ok;
}

void HttpServer::stopServing()
{
    // A listening socket shut down makes accept() fail at once, now or later;
    // httplib's loop then closes it and returns.
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::shutdown(sock, SHUT_RDWR);
}

bool HttpServer::process_and_close_socket(socket_t sock)
{
    reception_->admit(sock);
    return true;
}

void HttpServer::serve(Guest guest)
{
    rewriteRequestLine(guest.received);
    StreamTimeouts timeouts;
    timeouts.read = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
    timeouts.write = std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
    SocketStream stream(guest.sock, std::move(guest.received), timeouts);
    currentSocket = guest.sock;
    closeAfter = false;
    bool closed = false;
    // With keep_alive_max_count_ 5, a guest served 4 times before gets last true, and the
    // connection ends after this answer.
    const bool last = guest.served + 1 >= keep_alive_max_count_;
    const bool ok = process_request(stream, last, closed, nullptr);
    currentSocket = INVALID_SOCKET;
    if (ok && !closed && !closeAfter && !last) {
        // Bytes already read past this request go back with the socket, so a pipelined request is
        // not lost.
        reception_->admit(guest.sock, stream.takeUnread(), guest.served + 1);
        return;
    }
    ::shutdown(guest.sock, SHUT_RDWR);
    ::close(guest.sock);
    reception_->requestDone();
}

void HttpServer::closeAfterAnswer()
{
    closeAfter = true;
}

bool HttpServer::peerHasGone()
{
    if (currentSocket == INVALID_SOCKET)
        return false;
    pollfd pfd{currentSocket, POLLRDHUP, 0};
    // A zero timeout only samples the current state; POLLRDHUP also reports a peer that has shut
    // down its sending side.
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void HttpServer::dropCurrentConnection()
{
    if (currentSocket != INVALID_SOCKET)
        ::shutdown(currentSocket, SHUT_RDWR);
}

// Only a '?' before the last space is encoded: "GET /a?b=1?c HTTP/1.1" becomes "GET /a?b=1%3Fc
// HTTP/1.1". A line with fewer than two spaces, or with no '?' between them, is returned
// unchanged.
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

} // namespace oaserver

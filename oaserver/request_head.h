#pragma once
// What the server must know of a request before a worker takes it: whether its
// head (and a small body) has arrived, and whether the head keeps to the limits.
// Works on the bytes as received; httplib parses them afterwards.

#include <cstddef>
#include <string_view>

namespace oaserver {

struct HeadLimits {
    size_t maxHeadBytes = 32 * 1024;    // request line, header fields and the blank line
    size_t maxFields = 100;
    // A body up to this size (with Content-Length, no Expect) arrives before a worker
    // takes the request, so that a client sending it slowly holds no worker.
    size_t maxWaitedBody = 64 * 1024;
};

struct HeadCheck {
    enum class State {
        Incomplete,  // more bytes are needed
        Ready,       // the head and the waited-for body are there
        TooLarge,    // the head is over a limit
    };
    State state = State::Incomplete;
    size_t headBytes = 0;   // up to and including the blank line, once it is known
    size_t bodyBytes = 0;   // body bytes waited for after the head
};

HeadCheck checkRequestHead(std::string_view received, const HeadLimits &limits);

} // namespace oaserver

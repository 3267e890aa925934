#pragma once
// httplib's server with our own connection loop. Two things need the socket,
// which httplib keeps from handlers: the fault order that drops a connection
// without an answer, and the request line of the clients' login addresses,
// which carry a second unencoded '?' ("direct=Page.jsp?BarCode=599&...") that
// httplib would refuse; the loop encodes it before httplib parses the line.

#include <httplib.h>

#include <string>

namespace oaserver {

class HttpServer : public httplib::Server {
public:
    // Drops the connection of the request being handled on this thread:
    // nothing more reaches the client.
    static void dropCurrentConnection();
    // Ends the connection after the answer: its request body was not read to
    // the end, so what follows on it is no request.
    static void closeAfterAnswer();
    // True when the client of this thread's connection has hung up.
    static bool peerHasGone();
    // The request line with every '?' after the first one of its target written %3F.
    static std::string encodeExtraQuestionMarks(const std::string &requestLine);

private:
    bool process_and_close_socket(socket_t sock) override;
    bool waitForNextRequest(socket_t sock) const;
};

} // namespace oaserver

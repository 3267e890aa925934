#pragma once
// httplib's server with our own connection handling. httplib's thread pool only
// hands each new connection to the reception, which holds connections while
// they are idle or still sending a request; a request that has arrived runs on
// one of our workers, and its connection goes back to the reception afterwards.
// Handlers may reach the socket of their request: the fault order that drops a
// connection without an answer needs it. The request line of the clients' login
// addresses carries a second unencoded '?' ("direct=Page.jsp?BarCode=599&...")
// that httplib would refuse; it is encoded before httplib parses the line.

#include "reception.h"
#include "socket_stream.h"

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

namespace oaserver {

class HttpServer : public httplib::Server {
public:
    // Delay orders hold a worker each; this many keep the other pages and the
    // administration endpoints answering meanwhile.
    static constexpr size_t workerCount = 32;
    // Uploads stream to disk; this bounds one request's disk use.
    static constexpr size_t maxPayloadBytes = size_t(4) << 30;

    HttpServer();
    ~HttpServer() override;

    // Serves until stopServing(); the reception and the workers live for the call.
    bool run();
    // Ends run(), also when it has not begun to listen yet (httplib's own stop()
    // does nothing then, and a stop right after the start would be lost).
    void stopServing();
    // The HTML body of a refusal the reception sends itself (408, 431, 503).
    void setRefusalPage(std::function<std::string(int status)> page) { refusalPage_ = std::move(page); }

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
    void serve(Guest guest);

    std::function<std::string(int)> refusalPage_;
    std::unique_ptr<Reception> reception_;
    std::unique_ptr<httplib::ThreadPool> workers_;
};

} // namespace oaserver

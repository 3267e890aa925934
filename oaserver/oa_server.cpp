/*
 * Runs the demo OA site on one httplib server: each GET and POST goes to serve, which hands admin
 * paths to admin, records the rest in received_, refuses unsafe paths, lets a pending fault order
 * answer first, and otherwise parses query and form fields for routePage. POST bodies go through
 * serveWithReader first, which gives the upload page the raw reader and caps every other body at
 * formBodyLimit. The shared StopSignal stopping_ is checked by every long wait, so stop() ends
 * delays, big answers and body reads in progress. The send helpers set status, content type and,
 * for HTML, the script-blocking policy header.
 */
#include "oa_server.h"

#include "logging.h"
#include "page_renderer.h"
#include "text_codec.h"

#include <QRandomGenerator>

#include <sys/socket.h>


#include <chrono>

namespace oaserver {

namespace {

// 1 MiB (1,048,576 bytes); a form body past this is still read to its end, then dropped and
// answered with 413.
constexpr qsizetype formBodyLimit = 1024 * 1024;
const char *const gbkHtml = "text/html; charset=GBK";
// Pages render uploaded HTML; it may show, never run.
const char *const pagePolicy = "script-src 'none'; object-src 'none'; base-uri 'none'";

// Refuses a NUL, any backslash, and any "." or ".." segment. Empty segments pass, so "a//b" is
// accepted while "a/../b" is not.
bool pathIsSafe(const QString &page)
{
    if (page.contains(QChar(0)) || page.contains(QLatin1Char('\\')))
        return false;
    for (const QString &segment : page.split(QLatin1Char('/')))
        if (segment == QLatin1String("..") || segment == QLatin1String("."))
            return false;
    return true;
}

// Gives size pseudo-random bytes, identical for a given size on each call; the first two bytes are
// then forced to 0xFF and NUL when the size allows.
QByteArray noise(qint64 size)
{
    // Fixed seed: a test that fails on garbage fails the same way every run.
    QRandomGenerator gen(20240506);
    // Uninitialized is enough because the loop writes every byte; size 0 yields an empty array.
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char(gen.bounded(256));
    if (size > 0)
        out[0] = '\xff';
    if (size > 1)
        out[1] = '\0';
    return out;
}

} // namespace

void StopSignal::raise()
{
    {
        // Setting the flag under the mutex keeps a sleeper that has checked the predicate but not
        // yet blocked from missing the notify.
        std::lock_guard lock(mutex_);
        raised_ = true;
    }
    cv_.notify_all();
}

bool StopSignal::sleep(qint64 ms)
{
    std::unique_lock lock(mutex_);
    // The predicate makes wait_for return true as soon as raised_ is set, including when it was
    // set before the call, so sleep returns false then and true only after the full ms passed.
    return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return raised_.load(); });
}

// Encodes with toGbkHtml and labels the bytes GBK; the policy header goes on every page sent here,
// error pages included.
void sendHtml(httplib::Response &res, const QString &html, int status)
{
    res.status = status;
    res.set_header("Content-Security-Policy", pagePolicy);
    res.set_content(toGbkHtml(html).toStdString(), gbkHtml);
}

// Same GBK HTML content type, but encoded with toGbk and sent without the policy header.
void sendGbkText(httplib::Response &res, const QString &text, int status)
{
    res.status = status;
    res.set_content(toGbk(text).toStdString(), gbkHtml);
}

void sendPlain(httplib::Response &res, const QByteArray &utf8, int status)
{
    res.status = status;
    res.set_content(utf8.toStdString(), "text/plain; charset=UTF-8");
}

void redirect(httplib::Response &res, const std::string &location, int status)
{
    res.status = status;
    res.set_header("Location", location);
    // Empty body; the header gives 302 as the default status.
    res.set_content(std::string(), gbkHtml);
}

OaServer::OaServer(OaData &data, const QString &uploadsDir)
    : data_(data)
    , records_(uploadsDir)
{
    // Routes and handlers are set up here, so they exist before bind and run are called.
    registerRoutes();
}

void OaServer::registerRoutes()
{
    using namespace httplib;
    // ".*" matches every path; choosing the page happens in serve, not in httplib's router.
    http_.Get(".*", [this](const Request &req, Response &res) { serve(req, res, {}); });
    http_.Post(".*", [this](const Request &req, Response &res, const ContentReader &reader) {
        serveWithReader(req, res, reader);
    });
    // A POST without a body does not come through a content reader.
    http_.Post(".*", [this](const Request &req, Response &res) { serve(req, res, {}); });

    // Fills in only empty error answers: one that already has a body or a content provider is left
    // as it is, while a bare 404 gets errorPage(404).
    http_.set_error_handler(Server::HandlerWithResponse([](const Request &, Response &res) {
        if (!res.body.empty() || res.content_provider_)
            return Server::HandlerResponse::Unhandled;
        sendHtml(res, pages::errorPage(res.status), res.status);
        return Server::HandlerResponse::Handled;
    }));
    http_.set_exception_handler([](const Request &req, Response &res, std::exception_ptr ep) {
        QString what = QStringLiteral("unknown exception");
        try {
            // Rethrowing recovers the message; a non-std exception keeps "unknown exception". The
            // answer is a 500 page either way.
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        qCWarning(lcRequests).noquote() << "handler failed for" << QString::fromStdString(req.path) << what;
        sendHtml(res, pages::errorPage(500), 500);
    });
    http_.setRefusalPage([](int status) { return toGbkHtml(pages::errorPage(status)).toStdString(); });
    http_.set_logger([this](const Request &req, const Response &res) { logRequest(req, res); });
    // httplib's default adds SO_REUSEPORT, which lets a second server share a
    // port that is in use; a port is ours alone or the start fails.
    http_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

int OaServer::bind(const std::string &address, int port)
{
    // Port 0 asks for any free port and returns the one chosen; otherwise the given port on
    // success or -1. port_ keeps the result.
    if (port == 0)
        port_ = http_.bind_to_any_port(address);
    else
        port_ = http_.bind_to_port(address, port) ? port : -1;
    return port_;
}

void OaServer::run()
{
    http_.run();
}

void OaServer::stop()
{
    // Raising first lets handlers blocked in delays, big answers or body reads return instead of
    // holding up the stop.
    stopping_.raise();
    http_.stopServing();
}

void OaServer::logRequest(const httplib::Request &req, const httplib::Response &res)
{
    // The path alone: queries carry password digests.
    const size_t size = res.body.empty() ? res.content_length_ : res.body.size();
    qCInfo(lcRequests).noquote() << QString::fromStdString(req.remote_addr) << QString::fromStdString(req.method)
                                 << decodeClientText(QByteArray::fromStdString(req.path)) << res.status
                                 << size;
}

void OaServer::serveWithReader(const httplib::Request &req, httplib::Response &res,
                               const httplib::ContentReader &reader)
{
    // The upload page gets the unread body so it can stream it itself.
    if (req.path == "/SYSTEMFILES/message/uploadfile.jsp") {
        upload(req, res, reader);
        return;
    }
    // Every other page takes a small form; a bigger body is read to its end
    // (so the connection stays sound) but not kept.
    QByteArray body;
    bool tooLarge = false;
    // Returning false once stopping ends the read with complete false; otherwise it returns true
    // so the whole body is drained. With chunks of 600 KiB then 500 KiB, the first is kept, the
    // second would reach 1,126,400 bytes, so tooLarge is set and every later chunk is dropped too.
    auto keep = [&](const char *data, size_t n) {
        if (stopping_.raised())
            return false;
        if (!tooLarge && body.size() + qsizetype(n) <= formBodyLimit)
            body.append(data, qsizetype(n));
        else
            tooLarge = true;
        return true;
    };
    // For multipart bodies the part headers are ignored and the part data reaches keep; serve then
    // does not parse such a body as a form.
    bool complete = req.is_multipart_form_data()
        ? reader([](const httplib::MultipartFormData &) { return true; }, keep)
        : reader(keep);
    if (!complete) {
        // The rest of the body was not read, so the connection is closed after this answer.
        HttpServer::closeAfterAnswer();
        received_.add(RequestLog::head(req) + "(body cut off)\n");
        qCWarning(lcRequests) << "request body cut off";
        sendHtml(res, pages::errorPage(400), 400);
        return;
    }
    if (tooLarge) {
        received_.add(RequestLog::head(req) + "(body over the limit, not kept)\n");
        qCWarning(lcRequests) << "request body over the limit of" << formBodyLimit << "bytes";
        sendHtml(res, pages::errorPage(413), 413);
        return;
    }
    serve(req, res, body);
}

void OaServer::serve(const httplib::Request &req, httplib::Response &res, const QByteArray &body)
{
    QString page = decodeClientText(QByteArray::fromStdString(req.path));
    // Every leading slash is stripped, so "//admin" also reaches admin. Admin requests are not
    // added to received_ here.
    while (page.startsWith(QLatin1Char('/')))
        page.remove(0, 1);
    if (page == QLatin1String("admin") || page.startsWith(QLatin1String("admin/"))) {
        admin(req, res, page, body);
        return;
    }
    // Recorded before the path check, so refused requests show up in the received log too.
    received_.add(RequestLog::head(req) + body);
    if (!pathIsSafe(page)) {
        qCWarning(lcRequests).noquote() << "refused path" << page;
        sendHtml(res, pages::errorPage(400), 400);
        return;
    }
    // A delay order that runs out returns false, and the page is then served normally.
    if (applyFault(res, page))
        return;
    const FormFields query(queryOf(req.target));
    // A multipart body yields an empty form.
    const FormFields form(req.is_multipart_form_data() ? QByteArray() : body);
    routePage(req, res, page, query, form);
}

bool OaServer::applyFault(httplib::Response &res, const QString &page, bool *closed)
{
    const auto order = faults_.take(page);
    if (!order)
        return false;
    qCInfo(lcRequests).noquote() << "fault" << FaultOrders::nameOf(order->kind) << order->arg << "on" << page;
    switch (order->kind) {
    case FaultKind::Delay: {
        // A client that gives up ends the wait, so delays never pile up on the pool.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(order->arg);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            // False from sleep means the server is stopping, so the delay is cut short with 503.
            if (!stopping_.sleep(std::min<qint64>(left, 100))) {
                sendHtml(res, pages::errorPage(503), 503);
                return true;
            }
            if (HttpServer::peerHasGone()) {
                qCInfo(lcRequests).noquote() << "client left during the delay on" << page;
                HttpServer::dropCurrentConnection();
                // The status is set only for the request log, since the connection has been
                // dropped.
                res.status = 500;
                if (closed)
                    *closed = true;
                return true;
            }
        }
    }
    case FaultKind::Garbage:
        res.status = 200;
        // Status 200 with arg bytes of noise, labelled as GBK HTML.
        res.set_content(noise(order->arg).toStdString(), gbkHtml);
        return true;
    case FaultKind::Error500:
        sendHtml(res, pages::errorPage(500), 500);
        return true;
    case FaultKind::Close:
        HttpServer::dropCurrentConnection();
        res.status = 500;
        if (closed)
            *closed = true;
        return true;
    case FaultKind::BigBody: {
        // arg counts MiB: 3 gives 3,145,728 bytes, sent as 48 blocks of 64 KiB.
        const size_t total = size_t(order->arg) * 1024 * 1024;
        res.status = 200;
        res.set_content_provider(total, gbkHtml, [this, total](size_t offset, size_t, httplib::DataSink &sink) {
            if (stopping_.raised())
                return false;
            // Built once and cut to exactly 65,536 bytes, shared by every big answer.
            static const std::string block = [] {
                std::string b;
                while (b.size() < 64 * 1024)
                    b += "<p>OA filler OA filler OA filler OA filler OA filler</p>\r\n";
                return b.substr(0, 64 * 1024);
            }();
            // The last block is shorter when total is not a multiple of 64 KiB; returning false
            // when stopping aborts the transfer.
            const size_t n = std::min(block.size(), total - offset);
            return sink.write(block.data(), n);
        });
        return true;
    }
    }
    return false;
}

} // namespace oaserver

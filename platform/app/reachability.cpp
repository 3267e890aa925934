/*
 * Decides whether a server answers a connection. networkAlive reads Qt's network-state backend.
 * checkUrlReachable rules out a missing host or a system that reports no network, then races a TCP
 * connect against a timer. isUrlReachable waits on that check in a local event loop. Every answer,
 * even an immediate failure, arrives through the event loop, and it is dropped once the context
 * object is gone.
 */
#include "reachability.h"

#include "app_log.h"
#include "event_wait.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace Reachability {

namespace {

bool isLoopback(const QString &host)
{
    const QHostAddress address(host);
    if (!address.isNull())
        return address.isLoopback();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<bool> networkAlive()
{
    // Static, so the backend is loaded only on the first call, and a failed load stays failed for
    // the whole process.
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(
        QNetworkInformation::Feature::Reachability);
    if (!loaded || !QNetworkInformation::instance())
        return std::nullopt;
    switch (QNetworkInformation::instance()->reachability()) {
    case QNetworkInformation::Reachability::Disconnected: return false;
    // Unknown means the system cannot tell, so the caller goes on to try the connection. Every
    // other state counts as a network.
    case QNetworkInformation::Reachability::Unknown: return std::nullopt;
    default: return true;
    }
}

void checkUrlReachable(const QString &url, int timeoutMs, QObject *context,
                       std::function<void(bool)> done)
{
    Q_ASSERT(context);
    const QUrl parsed = QUrl::fromUserInput(url);
    const QString host = parsed.host();
    // The QPointer turns null when context is destroyed, and done is then never called.
    auto finish = [context = QPointer<QObject>(context), done](bool reachable) {
        if (context)
            done(reachable);
    };
    if (host.isEmpty()) {
        qCDebug(lcReach) << "no host in" << url;
        // Even this immediate answer is deferred, so done never runs inside checkUrlReachable
        // itself.
        QTimer::singleShot(0, context, [finish] { finish(false); });
        return;
    }
    // Compared with false, so nullopt (no backend) does not stop the attempt.
    if (!isLoopback(host) && networkAlive() == false) {
        qCDebug(lcReach) << "the system reports no network;" << host << "unreachable";
        QTimer::singleShot(0, context, [finish] { finish(false); });
        return;
    }
    const int defaultPort = parsed.scheme() == QLatin1String("https") ? 443 : 80;
    const quint16 port = quint16(parsed.port(defaultPort));

    // The socket belongs to context and the timer to the socket, so destroying context ends the
    // attempt and its timer.
    auto *socket = new QTcpSocket(context);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    // Whichever comes first settles it; the socket goes with the answer.
    auto settle = [socket, finish, host, port](bool reachable, const QString &why) {
        // The flag lets the first outcome win. A later signal, such as an error after the time
        // limit, finds it set and does nothing.
        if (socket->property("settled").toBool())
            return;
        socket->setProperty("settled", true);
        qCDebug(lcReach) << host << port << (reachable ? "reachable" : "unreachable") << why;
        socket->abort();
        socket->deleteLater();
        finish(reachable);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [settle] { settle(true, {}); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [settle, socket] { settle(false, socket->errorString()); });
    QObject::connect(timer, &QTimer::timeout, socket,
                     [settle] { settle(false, QStringLiteral("time limit")); });
    // A zero or negative limit becomes 1 ms instead of firing without delay.
    timer->start(qMax(1, timeoutMs));
    socket->connectToHost(host, port);
}

bool isUrlReachable(const QString &url, int timeoutMs)
{
    // If the wait ends without an answer, this context dies on return and takes the socket with
    // it, so the callback never writes to answer afterwards.
    QObject context;
    std::optional<bool> answer;
    checkUrlReachable(url, timeoutMs, &context, [&answer](bool reachable) { answer = reachable; });
    // The attempt ends itself at its time limit; the margin only covers a slow event loop.
    waitUntil([&answer] { return answer.has_value(); }, timeoutMs + 1000, 0,
              QEventLoop::ExcludeUserInputEvents);
    // No answer within the wait counts as unreachable.
    return answer.value_or(false);
}

} // namespace Reachability

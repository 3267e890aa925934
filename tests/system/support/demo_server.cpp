#include "demo_server.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <signal.h>
#include <sys/prctl.h>

namespace {
constexpr int startTimeoutMs = 15000;
constexpr int requestTimeoutMs = 10000;
}

DemoServer::DemoServer() = default;

DemoServer::~DemoServer()
{
    stop();
}

QString DemoServer::programPath()
{
    return QStringLiteral(PELLARO_BIN_DIR "/oa-demo-server");
}

QString DemoServer::defaultDataDir()
{
    return QStringLiteral(PELLARO_SOURCE_DIR "/oaserver/data");
}

bool DemoServer::start(const QStringList &extraArgs, const QString &dataDir)
{
    stop();
    m_uploads = std::make_unique<QTemporaryDir>();
    if (!m_uploads->isValid()) {
        m_error = QStringLiteral("cannot create an uploads folder");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    // The server's request log goes to the test's own stderr, next to the failure.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies must not leave its server behind.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--uploads"), m_uploads->path(),
                     QStringLiteral("--data"), dataDir.isEmpty() ? defaultDataDir() : dataDir};
    args += extraArgs;
    m_process->start(programPath(), args);
    if (!m_process->waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(programPath(), m_process->errorString());
        m_process.reset();
        return false;
    }
    QDeadlineTimer deadline(startTimeoutMs);
    while (!m_process->canReadLine()) {
        if (m_process->state() != QProcess::Running || deadline.hasExpired()) {
            m_error = QStringLiteral("the server printed no address (exit code %1)").arg(m_process->exitCode());
            stop();
            return false;
        }
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
    m_base = QUrl(line);
    if (!m_base.isValid() || m_base.port() <= 0 || !line.endsWith(QLatin1Char('/'))) {
        m_error = QStringLiteral("the server printed \"%1\" instead of its address").arg(line);
        stop();
        return false;
    }
    return true;
}

bool DemoServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool DemoServer::stop()
{
    if (!m_process)
        return false;
    bool clean = false;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(requestTimeoutMs)) {
            m_error = QStringLiteral("the server did not stop on SIGTERM");
            m_process->kill();
            m_process->waitForFinished(requestTimeoutMs);
        } else {
            clean = m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
        }
    }
    m_process.reset();
    m_base = QUrl();
    return clean;
}

QUrl DemoServer::baseUrl() const
{
    return m_base;
}

QString DemoServer::baseAddress() const
{
    return m_base.toString();
}

QUrl DemoServer::url(const QString &page) const
{
    return QUrl(m_base.toString() + page);
}

QString DemoServer::uploadsDir() const
{
    return m_uploads ? m_uploads->path() : QString();
}

bool DemoServer::postMessage(const QString &user, const QString &sender, const QString &subject, const QString &body)
{
    return adminPost(QStringLiteral("admin/message"), {{QStringLiteral("user"), user},
                                                       {QStringLiteral("sender"), sender},
                                                       {QStringLiteral("subject"), subject},
                                                       {QStringLiteral("body"), body}});
}

bool DemoServer::setFault(const QString &page, const QString &kind, const QString &arg, int count)
{
    return adminPost(QStringLiteral("admin/fault"), {{QStringLiteral("page"), page},
                                                     {QStringLiteral("kind"), kind},
                                                     {QStringLiteral("arg"), arg},
                                                     {QStringLiteral("count"), QString::number(count)}});
}

bool DemoServer::clearFaults()
{
    return adminPost(QStringLiteral("admin/faults/clear"), {});
}

QByteArray DemoServer::received(const QString &pageFilter)
{
    QUrlQuery query;
    if (!pageFilter.isEmpty())
        query.addQueryItem(QStringLiteral("page"), QString::fromLatin1(QUrl::toPercentEncoding(pageFilter)));
    QByteArray answer;
    const QString order = QStringLiteral("admin/received")
        + (pageFilter.isEmpty() ? QString() : QLatin1Char('?') + query.query(QUrl::FullyEncoded));
    request(QStringLiteral("GET"), order, {}, &answer);
    return answer;
}

QList<QByteArray> DemoServer::uploadParts(const QByteArray &receivedText)
{
    QList<QByteArray> parts;
    for (const QByteArray &line : receivedText.split('\n')) {
        if (!line.startsWith("part ") && !line.startsWith("file "))
            continue;
        const qsizetype stored = line.indexOf(" stored=");
        parts << (stored < 0 ? line : line.left(stored));
    }
    return parts;
}

QList<QByteArray> DemoServer::fieldValues(const QByteArray &receivedText, const QByteArray &field)
{
    QList<QByteArray> values;
    const auto valueIn = [&field](const QByteArray &encoded, QByteArray *value) {
        for (const QByteArray &pair : encoded.split('&')) {
            if (pair.startsWith(field + '=')) {
                *value = QByteArray::fromPercentEncoding(pair.mid(field.size() + 1));
                return true;
            }
        }
        return false;
    };
    // Entries begin with "=== N METHOD TARGET"; the body follows the first blank line.
    qsizetype start = receivedText.startsWith("=== ") ? 0 : receivedText.indexOf("\n=== ");
    while (start >= 0) {
        if (receivedText.at(start) == '\n')
            ++start;
        const qsizetype next = receivedText.indexOf("\n=== ", start);
        const QByteArray entry = receivedText.mid(start, next < 0 ? -1 : next - start);
        const QByteArray target = entry.left(entry.indexOf('\n')).split(' ').value(3);
        const qsizetype blank = entry.indexOf("\n\n");
        const QByteArray body = blank < 0 ? QByteArray() : entry.mid(blank + 2).trimmed();
        const qsizetype query = target.indexOf('?');
        QByteArray value;
        if ((query >= 0 && valueIn(target.mid(query + 1), &value)) || valueIn(body, &value))
            values << value;
        start = next;
    }
    return values;
}

QJsonObject DemoServer::storedRecord(const QByteArray &recordId) const
{
    QFile record(uploadsDir() + QLatin1Char('/') + QString::fromLatin1(recordId) + QStringLiteral("/record.json"));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(record.readAll()).object();
}

bool DemoServer::clearReceived()
{
    return adminPost(QStringLiteral("admin/received/clear"), {});
}

bool DemoServer::adminPost(const QString &order, const QList<QPair<QString, QString>> &fields, QByteArray *answer)
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QByteArray text;
    if (!request(QStringLiteral("POST"), order, body, &text))
        return false;
    if (answer)
        *answer = text;
    if (!text.startsWith("OK")) {
        m_error = QString::fromUtf8(text).trimmed();
        return false;
    }
    return true;
}

bool DemoServer::request(const QString &method, const QString &order, const QByteArray &body, QByteArray *answer)
{
    if (!isRunning()) {
        m_error = QStringLiteral("the server is not running");
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkRequest req(url(order));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = method == QLatin1String("POST") ? manager.post(req, body) : manager.get(req);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(requestTimeoutMs);
    loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        m_error = QStringLiteral("%1 timed out").arg(order);
        reply->deleteLater();
        return false;
    }
    *answer = reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (!ok)
        m_error = QStringLiteral("%1: %2 %3").arg(order, reply->errorString(), QString::fromUtf8(*answer).trimmed());
    reply->deleteLater();
    return ok;
}

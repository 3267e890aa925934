/*
 * Fetches one URL through a local QNetworkAccessManager. Each chunk is streamed into a QSaveFile
 * as it arrives, so the target changes only on commit. The function waits until the reply finishes
 * or the time limit passes. A network error, a failed write or an HTTP status of 400 or more
 * discards the temporary file.
 */
#include "download_file.h"

#include "event_wait.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <memory>

Q_LOGGING_CATEGORY(lcDownload, "nimbra.download")

bool downloadFile(const QString &url, const QString &file, int timeLimitMs)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    // Redirects are followed except to a less secure scheme, such as from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // reply is declared after network, so it is destroyed first.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QSaveFile target(file);
    if (!target.open(QIODevice::WriteOnly)) {
        qCWarning(lcDownload) << "cannot write" << file << target.errorString();
        return false;
    }
    bool writeFailed = false;
    QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), [&] {
        if (target.write(reply->readAll()) < 0)
            writeFailed = true;
    });
    ::waitUntil([&] { return reply->isFinished(); }, timeLimitMs);
    if (!reply->isFinished()) {
        reply->abort();
        qCWarning(lcDownload) << "time limit passed:" << url;
        return false;
    }
    // These are the bytes that arrived after the last readyRead.
    target.write(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means no HTTP status was reported, which on its own does not count as a
    // failure.
    if (reply->error() != QNetworkReply::NoError || writeFailed || (status != 0 && status >= 400)) {
        qCWarning(lcDownload) << "failed:" << url << reply->errorString() << status;
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

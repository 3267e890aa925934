/*
 * Routes every download requested on an attached web engine profile through one application-wide
 * WebDownloads object. attach() marks the profile with a dynamic property, so a repeated attach
 * adds no second connection. requested() then picks the download folder and a file name that does
 * not overwrite an existing file, accepts the download and hands it to the progress window. Both
 * signals carry the final path, so listeners see the same name that ends up on disk.
 */
#include "web_downloads.h"

#include "browser.h"
#include "download_progress_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

Q_DECLARE_LOGGING_CATEGORY(lcWebBrowser)

WebDownloads::WebDownloads(QObject *parent)
    : QObject(parent)
{
}

WebDownloads *WebDownloads::instance()
{
    // The QPointer turns null if the object is destroyed, so a later call creates a new one under
    // the current application object.
    static QPointer<WebDownloads> downloads;
    if (!downloads)
        downloads = new WebDownloads(QCoreApplication::instance());
    return downloads;
}

void WebDownloads::attach(QWebEngineProfile *profile)
{
    // The flag lives on the profile itself, so the guard holds however many browsers attach that
    // same profile.
    if (profile->property("pellaroDownloads").toBool())
        return;
    profile->setProperty("pellaroDownloads", true);
    connect(profile, &QWebEngineProfile::downloadRequested, instance(), &WebDownloads::requested);
}

QString WebDownloads::downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

QString WebDownloads::freeFileName(const QString &folder, const QString &name)
{
    // The server names the file; it must not reach outside the folder.
    QString plain = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // Backslashes become slashes first, so "a\\b\\report.pdf" keeps only "report.pdf"; an empty
    // result, "." or ".." falls back to "download".
    if (plain.isEmpty() || plain == QLatin1String(".") || plain == QLatin1String(".."))
        plain = QStringLiteral("download");
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(plain)))
        return plain;
    // The number goes before the last suffix, so the file still opens with its
    // program; a name that is all suffix (".profile") is numbered at the end.
    const QFileInfo info(plain);
    // Example: "report.tar.gz" splits into base "report.tar" and suffix ".gz", giving "report.tar
    // (1).gz"; ".profile" has an empty completeBaseName and becomes ".profile (1)".
    const bool split = !info.completeBaseName().isEmpty() && !info.suffix().isEmpty();
    const QString base = split ? info.completeBaseName() : plain;
    const QString suffix = split ? QLatin1Char('.') + info.suffix() : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

void WebDownloads::requested(QWebEngineDownloadRequest *download)
{
    // Save-page downloads are left alone here.
    if (download->isSavePageDownload())
        return;
    const QString folder = downloadFolder();
    // mkpath also succeeds when the folder already exists; only a real failure cancels the
    // download.
    if (!QDir().mkpath(folder)) {
        qCWarning(lcWebBrowser) << "download folder cannot be made:" << folder;
        download->cancel();
        return;
    }
    const QString fileName = freeFileName(folder, download->downloadFileName());
    download->setDownloadDirectory(folder);
    download->setDownloadFileName(fileName);
    const QString path = QDir(folder).filePath(fileName);
    qCInfo(lcWebBrowser) << "download of" << Browser::loggedAddress(download->url()) << "to" << path;

    // path is captured by value, so the finished signal reports the name chosen here.
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, path] {
        if (!download->isFinished())
            return;
        const bool ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
        if (!ok)
            qCWarning(lcWebBrowser) << "download of" << path << "failed:"
                                    << download->interruptReasonString();
        emit downloadFinished(path, ok);
    });
    // The folder and file name are set before accept(), which fixes where the engine writes the
    // file.
    download->accept();
    DownloadProgressWindow::instance()->add(download, path);
    emit downloadStarted(path);
}

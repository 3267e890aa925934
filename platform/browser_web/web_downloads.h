#pragma once

#include <QObject>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

// Files that pages hand out land in the user's download folder, never over a
// file that is already there, with a window that shows their progress.
class WebDownloads : public QObject
{
    Q_OBJECT

public:
    // Takes over the downloads of profile (once per profile).
    static void attach(QWebEngineProfile *profile);
    // The program's one instance, for tests that watch the downloads.
    static WebDownloads *instance();

    // The user's download folder (QStandardPaths::DownloadLocation).
    static QString downloadFolder();
    // name in folder, or "name (1).ext", "name (2).ext", ... when taken. A name
    // that carries directories or is empty is reduced to a plain file name.
    static QString freeFileName(const QString &folder, const QString &name);

signals:
    void downloadStarted(const QString &path);
    // ok: the file is complete at path; otherwise the partial file is gone.
    void downloadFinished(const QString &path, bool ok);

private:
    explicit WebDownloads(QObject *parent = nullptr);
    void requested(QWebEngineDownloadRequest *download);
};

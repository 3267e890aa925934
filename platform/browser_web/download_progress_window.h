#pragma once

#include <QWidget>

class QVBoxLayout;
class QWebEngineDownloadRequest;

// One small window listing the program's downloads with their progress; it
// appears when a download starts and the user closes it.
class DownloadProgressWindow : public QWidget
{
    Q_OBJECT

public:
    static DownloadProgressWindow *instance();

    void add(QWebEngineDownloadRequest *download, const QString &path);

private:
    DownloadProgressWindow();

    QVBoxLayout *m_rows;
};

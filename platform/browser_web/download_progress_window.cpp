/*
 * Shows download progress in one top-level window that instance() creates on first use and creates
 * again after it has been deleted. add puts in one row per download, then shows and raises the
 * window. Each row follows its QWebEngineDownloadRequest and redraws its bar and state line
 * whenever the size, the progress or the finished state changes. Once a download completes, the
 * row offers a button that opens the folder holding the file.
 */
#include "download_progress_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

namespace {

// One download: its name, a bar and a line for the state.
class DownloadRow : public QWidget
{
public:
    DownloadRow(QWebEngineDownloadRequest *download, const QString &path, QWidget *parent)
        : QWidget(parent)
        , m_download(download)
        , m_path(path)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 4);
        auto *name = new QLabel(QDir::toNativeSeparators(path), this);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_bar = new QProgressBar(this);
        m_state = new QLabel(this);
        m_open = new QPushButton(QStringLiteral("打开文件夹"), this);
        m_open->hide();
        layout->addWidget(name);
        layout->addWidget(m_bar);
        layout->addWidget(m_state);
        layout->addWidget(m_open, 0, Qt::AlignRight);
        connect(m_open, &QPushButton::clicked, this, [this] {
            // Opens the folder that holds the saved file, not the file itself.
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_path).absolutePath()));
        });
        // All three signals lead to the same full redraw, so the row never depends on the order in
        // which they arrive.
        connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this] { refresh(); });
        connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, [this] { refresh(); });
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this] { refresh(); });
        // The first refresh shows whatever state the download already has when the row is made.
        refresh();
    }

private:
    void refresh()
    {
        // m_download is a QPointer, so a download deleted elsewhere leaves the row as it was last
        // drawn.
        if (!m_download)
            return;
        const qint64 total = m_download->totalBytes();
        const qint64 received = m_download->receivedBytes();
        if (total > 0) {
            m_bar->setRange(0, 1000);
            // Progress is shown in thousandths of the total; for example, 512 KB received of 2 MB
            // gives 250.
            m_bar->setValue(int(received * 1000 / total));
        } else {
            m_bar->setRange(0, 0); // size unknown: a busy bar
        }
        if (!m_download->isFinished()) {
            m_state->setText(QStringLiteral("正在下载… %1 KB").arg(received / 1024));
            return;
        }
        // A finished download always gets range 0..1, which also stops the busy bar shown for an
        // unknown size.
        m_bar->setRange(0, 1);
        if (m_download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
            m_bar->setValue(1);
            m_state->setText(QStringLiteral("下载完成（%1 KB）").arg(received / 1024));
            m_open->show();
        } else {
            m_bar->setValue(0);
            m_state->setText(QStringLiteral("下载失败：") + m_download->interruptReasonString());
        }
    }

    QPointer<QWebEngineDownloadRequest> m_download;
    QString m_path;
    QProgressBar *m_bar;
    QLabel *m_state;
    QPushButton *m_open;
};

} // namespace

DownloadProgressWindow::DownloadProgressWindow()
    : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(QStringLiteral("文件下载"));
    // With this flag off, closing this window does not end the program even when it is the last
    // window shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *outer = new QVBoxLayout(this);
    m_rows = new QVBoxLayout;
    outer->addLayout(m_rows);
    // The stretch keeps the rows packed at the top of the window.
    outer->addStretch();
    resize(420, 160);
}

DownloadProgressWindow *DownloadProgressWindow::instance()
{
    // The QPointer turns null once the window is deleted, so the next call makes a new window.
    static QPointer<DownloadProgressWindow> window;
    if (!window)
        window = new DownloadProgressWindow;
    return window;
}

void DownloadProgressWindow::add(QWebEngineDownloadRequest *download, const QString &path)
{
    // Each row is a child of the window, so it lives until the window itself is deleted.
    m_rows->addWidget(new DownloadRow(download, path, this));
    show();
    raise();
}

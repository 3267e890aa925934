#pragma once

#include "browser.h"
#include "link_actions.h"

#include <QList>
#include <QPair>
#include <QPointer>

class LightDocument;
class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

// The light engine: pages fetched with Qt Network and laid out as rich text. It
// runs no scripts and knows no frames, which is all the agent's hidden requests
// and its message window need, and it keeps the agent far below its memory limit.
// The view is created only when widget() is asked for; a hidden request never
// builds one.
class LightBrowser : public Browser
{
    Q_OBJECT

public:
    // An answer is kept up to this many bytes. The agent restarts itself at 50 MB
    // of memory, so a runaway answer (a 50 MB page, an endless stream) is cut
    // here: reading stops, the connection is dropped and the part received is
    // taken as the whole page, which then reads as garbled text to its caller.
    // OA pages are a few kilobytes. Laid out, dense HTML takes about 55 bytes of
    // memory per byte of source, so this cap costs at most some 14 MB.
    static constexpr qint64 MaxPageBytes = 256 * 1024;

    // Uses sharedNetwork(): cookies are shared by every light browser of the
    // program, as the control shares its session between windows.
    explicit LightBrowser(QObject *parent = nullptr);
    // Uses network, with its cookie jar, instead (a session of its own).
    explicit LightBrowser(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~LightBrowser() override;

    // The program-wide network access of the light engine, created on first use
    // and owned by the application object.
    static QNetworkAccessManager *sharedNetwork();

    void navigate(const QString &url, NavigateFlags flags = NoFlags) override;
    void navigate(const QString &url, const QByteArray &postData,
                  const QByteArray &headers) override;
    void reload() override;
    void stop() override;

    bool isBusy() const override;
    QString url() const override;
    bool hasDocument() const override;
    QString bodyText() const override;
    QString selectedText() const override;
    QString errorString() const override;
    QWidget *widget() override;

    // True when the last page was cut at MaxPageBytes.
    bool isTruncated() const;
    // The HTTP status of the last page; 0 for none (file pages, failures).
    int httpStatus() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Request
    {
        QUrl url;
        QByteArray verb; // "GET" or "POST"
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool bypassCache = false;
    };

    void start(const Request &request);
    void cancelReply();
    void readAnswer();
    void answerFinished();
    void finishBlank(quint64 generation);
    void showPage(LightDocument *document);
    void emitLoaded(const QString &error);
    void linkClicked(const QUrl &link);
    void requestNewWindow(const QUrl &url);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QPointer<QTextBrowser> m_view;
    LightDocument *m_document = nullptr;
    LinkActions::PreparedPage m_links; // links of the page shown (html dropped)

    Request m_request;  // the navigation under way, then the page shown
    QByteArray m_body;  // the answer received so far
    quint64 m_generation = 0;
    QString m_location = QStringLiteral("about:blank");
    QString m_error;
    int m_status = 0;
    bool m_busy = false;
    bool m_hasDocument = false;
    bool m_truncated = false;
};

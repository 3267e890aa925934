#pragma once

#include "browser.h"

#include <QPointer>

class QWebEnginePage;
class WebPage;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;

// The full engine (Qt WebEngine) for the companions: scripts, frames, downloads.
// Every WebBrowser of a program shares one profile, so the windows a page opens
// are logged in as it is. Call WebEngineSetup::prepare() in main() first.
class WebBrowser : public Browser
{
    Q_OBJECT

public:
    // How long bodyText() waits for the page's answer.
    static constexpr int BodyTextWaitMs = 5000;

    explicit WebBrowser(QObject *parent = nullptr);
    ~WebBrowser() override;

    // The program's profile: cookies in memory only, shared by all its pages;
    // downloads go to the user's download folder with a progress window.
    static QWebEngineProfile *profile();

    void navigate(const QString &url, NavigateFlags flags = NoFlags) override;
    void navigate(const QString &url, const QByteArray &postData,
                  const QByteArray &headers) override;
    void reload() override;
    void stop() override;

    bool isBusy() const override;
    QString url() const override;
    bool hasDocument() const override;
    // The engine answers asynchronously: this waits for it (at most
    // BodyTextWaitMs) in a local event loop that keeps serving events.
    QString bodyText() const override;
    QString selectedText() const override;
    QString errorString() const override;
    QWidget *widget() override;

    QWebEnginePage *page() const;

signals:
    void titleChanged(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void openNewWindow(QWebEngineNewWindowRequest &request);
    void navigateLater(const QString &url, const QString &error);
    void watchMouse(QObject *child);

    WebPage *m_page;
    QPointer<QWebEngineView> m_view;
    QString m_error;
    bool m_busy = false;
    bool m_hasDocument = false;
};

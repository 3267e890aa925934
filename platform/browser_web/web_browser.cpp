#include "web_browser.h"

#include "web_downloads.h"
#include "web_page.h"
#include "web_popup_window.h"

#include <QChildEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcWebBrowser, "pellaro.browser.web", QtInfoMsg)

WebBrowser::WebBrowser(QObject *parent)
    : Browser(parent)
    , m_page(new WebPage(profile(), this))
{
    connect(m_page, &WebPage::scriptClosedWindow, this, &Browser::closeRequested);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebBrowser::loadingChanged);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &WebBrowser::openNewWindow);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &Browser::closeRequested);
    connect(m_page, &QWebEnginePage::titleChanged, this, &WebBrowser::titleChanged);
}

WebBrowser::~WebBrowser()
{
    if (!m_view)
        return;
    // Deleting the view sends events to it and its children while this object is
    // half gone; it must not filter them any more.
    m_view->removeEventFilter(this);
    for (QObject *child : m_view->findChildren<QObject *>())
        child->removeEventFilter(this);
    delete m_view.data();
}

QWebEngineProfile *WebBrowser::profile()
{
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        // Pages that name no character set are in the OA server's code page.
        profile->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
        profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        WebDownloads::attach(profile);
    }
    return profile;
}

void WebBrowser::navigate(const QString &url, NavigateFlags flags)
{
    const QUrl address = addressOf(url);
    if (!address.isValid())
        return navigateLater(url, QStringLiteral("invalid address"));
    QWebEngineHttpRequest request(address);
    if (flags.testFlag(NoReadFromCache)) {
        // Chromium reads these request headers as "bypass the cache".
        request.setHeader("Cache-Control", "no-cache");
        request.setHeader("Pragma", "no-cache");
    }
    m_busy = true;
    m_error.clear();
    m_page->load(request);
}

void WebBrowser::navigate(const QString &url, const QByteArray &postData,
                          const QByteArray &headers)
{
    const QUrl address = addressOf(url);
    if (!address.isValid())
        return navigateLater(url, QStringLiteral("invalid address"));
    QWebEngineHttpRequest request(address, QWebEngineHttpRequest::Post);
    request.setPostData(postData);
    bool typed = false;
    for (const auto &[name, value] : headerLines(headers)) {
        request.setHeader(name, value);
        typed = typed || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!typed)
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    m_busy = true;
    m_error.clear();
    m_page->load(request);
}

void WebBrowser::reload()
{
    if (url() == QLatin1String("about:blank"))
        return;
    m_busy = true;
    m_error.clear();
    m_page->triggerAction(QWebEnginePage::Reload);
}

void WebBrowser::stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
    m_busy = false;
}

bool WebBrowser::isBusy() const
{
    return m_busy;
}

QString WebBrowser::url() const
{
    const QUrl url = m_page->url();
    return url.isEmpty() ? QStringLiteral("about:blank") : url.toString();
}

bool WebBrowser::hasDocument() const
{
    return m_hasDocument && !m_busy;
}

QString WebBrowser::bodyText() const
{
    if (!hasDocument())
        return {};
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto answer = std::make_shared<QString>();
    auto answered = std::make_shared<bool>(false);
    QPointer<QEventLoop> waiting(&loop);
    m_page->runJavaScript(
        QStringLiteral("document.body ? document.body.innerText : ''"),
        [answer, answered, waiting](const QVariant &result) {
            *answer = result.toString();
            *answered = true;
            if (waiting)
                waiting->quit();
        });
    limit.start(BodyTextWaitMs);
    if (!*answered)
        loop.exec();
    if (!*answered)
        qCWarning(lcWebBrowser) << "page did not give its text within" << BodyTextWaitMs << "ms";
    return *answer;
}

QString WebBrowser::selectedText() const
{
    // Kept current by the engine on every selection change, so no wait.
    return m_page->selectedText();
}

QString WebBrowser::errorString() const
{
    return m_error;
}

QWidget *WebBrowser::widget()
{
    if (!m_view) {
        m_view = new QWebEngineView;
        m_view->setPage(m_page);
        // The page is drawn by a child widget that the engine creates and may
        // replace; mouse movement is seen there.
        m_view->installEventFilter(this);
        for (QObject *child : m_view->children())
            watchMouse(child);
    }
    return m_view;
}

QWebEnginePage *WebBrowser::page() const
{
    return m_page;
}

bool WebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // The view is looked at for these two events only: the others also come while
    // a parent deletes it, when it is no longer a view.
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (m_view && watched == m_view.data())
            watchMouse(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::MouseMove:
        if (!m_view || watched != m_view.data())
            emit mouseMoved();
        break;
    default:
        break;
    }
    return Browser::eventFilter(watched, event);
}

void WebBrowser::watchMouse(QObject *child)
{
    if (child->isWidgetType()) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
}

void WebBrowser::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_busy = true;
        m_error.clear();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Stopped, or turned into a download: the page shown stays as it was
        // and no load events follow.
        m_busy = false;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    const bool failed = info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    m_busy = false;
    // An answer with an error status still shows the server's page; only the
    // engine's own error page means nothing came.
    m_hasDocument = !info.isErrorPage();
    m_error = failed ? QStringLiteral("%1 (%2)").arg(info.errorString()).arg(info.errorCode())
                     : QString();
    const QString url = info.url().toString();
    qCDebug(lcWebBrowser) << (failed ? "failed" : "loaded") << loggedAddress(info.url()) << m_error;

    QPointer<WebBrowser> self(this);
    if (failed) {
        emit navigationFailed(url, m_error);
        if (!self)
            return;
    }
    emit navigationComplete(url);
    if (!self || m_busy)
        return;
    emit documentComplete(url);
}

void WebBrowser::navigateLater(const QString &url, const QString &error)
{
    qCWarning(lcWebBrowser) << "cannot navigate to" << loggedAddress(url) << error;
    m_error = error;
    m_busy = false;
    QTimer::singleShot(0, this, [this, url, error] {
        QPointer<WebBrowser> self(this);
        emit navigationFailed(url, error);
        if (self)
            emit documentComplete(url);
    });
}

void WebBrowser::openNewWindow(QWebEngineNewWindowRequest &request)
{
    NewWindowRequest ask;
    ask.url = request.requestedUrl();
    ask.userInitiated = request.isUserInitiated();
    QPointer<WebBrowser> self(this);
    emit newWindowRequested(&ask);
    if (!self || ask.cancel)
        return;
    if (ask.browser) {
        if (auto *target = qobject_cast<WebBrowser *>(ask.browser)) {
            request.openIn(target->page());
            return;
        }
        qCWarning(lcWebBrowser) << "a new window needs a browser of the web engine";
        return;
    }
    // A window of this program, so it shares the login.
    auto *window = new WebPopupWindow(request.requestedGeometry());
    request.openIn(window->browser()->page());
    window->show();
}

#ifdef PELLARO_SANITIZER_DIR
// The sanitizer build only. Qt WebEngine deletes some objects of its own with the
// size of another type when a page goes (every frame inside the Qt library), which
// AddressSanitizer reports and no suppression file can name. Programs that show
// web pages read the options that leave that one report out from the file named
// here; every other program keeps the check. (Defined here, in the unit every such
// program links, as the sanitizer's own weak default would win over a unit of its own.)
extern "C" const char *__asan_default_options()
{
    return "include_if_exists=" PELLARO_SANITIZER_DIR "/webengine.asan";
}
#endif

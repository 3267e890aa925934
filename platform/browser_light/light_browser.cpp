/*
 * Fetches pages through a QNetworkAccessManager and shows them as rich text in a LightDocument.
 * start() resets the state and sends a GET or POST. readAnswer() collects the body up to
 * MaxPageBytes, and answerFinished() decodes it, builds a new document and swaps it in through
 * showPage(). emitLoaded() then reports the result. A generation counter, raised by each start()
 * and stop(), lets deferred work and signal handlers see that a newer navigation has taken over.
 * Links clicked in the view are resolved through LinkActions into a navigation, a new window, a
 * scroll or an external open.
 */
#include "light_browser.h"

#include "light_document.h"
#include "page_decoding.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextBrowser>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcLightBrowser, "pellaro.browser.light", QtInfoMsg)

namespace {

// Headers the network layer writes itself from the request; a caller's copy
// would contradict them.
bool isTransportHeader(const QByteArray &name)
{
    // Names are compared in lower case, as header names are case-insensitive.
    const QByteArray n = name.toLower();
    return n == "content-length" || n == "host" || n == "connection"
        || n == "transfer-encoding";
}

} // namespace

LightBrowser::LightBrowser(QObject *parent)
    : LightBrowser(sharedNetwork(), parent)
{
}

LightBrowser::LightBrowser(QNetworkAccessManager *network, QObject *parent)
    : Browser(parent)
    , m_network(network)
    , m_document(new LightDocument(network, this))
{
}

LightBrowser::~LightBrowser()
{
    cancelReply();
    delete m_view.data();
}

QNetworkAccessManager *LightBrowser::sharedNetwork()
{
    // A QPointer, so a manager deleted with the application is made again on next use.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

void LightBrowser::navigate(const QString &url, NavigateFlags flags)
{
    Request request;
    request.url = addressOf(url);
    request.verb = "GET";
    request.bypassCache = flags.testFlag(NoReadFromCache);
    start(request);
}

void LightBrowser::navigate(const QString &url, const QByteArray &postData,
                            const QByteArray &headers)
{
    // The post form always posts, an empty body included.
    Request request;
    request.url = addressOf(url);
    request.verb = "POST";
    request.body = postData;
    request.headers = headerLines(headers);
    start(request);
}

void LightBrowser::reload()
{
    if (m_location == QLatin1String("about:blank"))
        return;
    // The last request's verb, body and headers are kept, so a posted page posts again. The
    // address is the one last shown, after redirects.
    Request request = m_request;
    request.url = QUrl(m_location);
    request.bypassCache = true;
    start(request);
}

void LightBrowser::stop()
{
    cancelReply();
    // Raising the generation makes a pending about: page drop itself.
    ++m_generation;
    m_busy = false;
}

bool LightBrowser::isBusy() const
{
    return m_busy;
}

QString LightBrowser::url() const
{
    return m_location;
}

bool LightBrowser::hasDocument() const
{
    // While a navigation runs, the previous page does not count.
    return m_hasDocument && !m_busy;
}

QString LightBrowser::bodyText() const
{
    if (!hasDocument())
        return {};
    return m_document->toPlainText();
}

QString LightBrowser::selectedText() const
{
    if (!m_view)
        return {};
    // QTextCursor marks paragraph and line breaks with Unicode separators and keeps non-breaking
    // spaces. They are turned into plain text here.
    QString text = m_view->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

QString LightBrowser::errorString() const
{
    return m_error;
}

QWidget *LightBrowser::widget()
{
    if (!m_view) {
        // The view has no parent; the destructor deletes it.
        m_view = new QTextBrowser;
        // The view follows no links itself; anchorClicked goes to linkClicked(), which decides.
        m_view->setOpenLinks(false);
        m_view->setOpenExternalLinks(false);
        m_view->setDocument(m_document);
        // Mouse tracking makes the viewport send moves without a pressed button, which
        // eventFilter() turns into mouseMoved().
        m_view->viewport()->setMouseTracking(true);
        m_view->viewport()->installEventFilter(this);
        connect(m_view, &QTextBrowser::anchorClicked, this, &LightBrowser::linkClicked);
        // Images are switched on only once a view exists; showPage() does the same for each new
        // document.
        m_document->setLoadImages(true);
    }
    return m_view;
}

bool LightBrowser::isTruncated() const
{
    return m_truncated;
}

int LightBrowser::httpStatus() const
{
    return m_status;
}

bool LightBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && m_view && watched == m_view->viewport())
        emit mouseMoved();
    return Browser::eventFilter(watched, event);
}

void LightBrowser::start(const Request &request)
{
    // Any earlier reply is dropped first, so its data never reaches the new page.
    cancelReply();
    const quint64 generation = ++m_generation;
    m_request = request;
    m_body.clear();
    m_error.clear();
    m_status = 0;
    m_truncated = false;
    m_busy = true;

    if (request.url.scheme() == QLatin1String("about")) {
        // Loaded at once, but reported from the event loop as every other page.
        QTimer::singleShot(0, this, [this, generation] { finishBlank(generation); });
        return;
    }

    QNetworkRequest req(request.url);
    // Redirects are followed, except those to a less safe scheme such as HTTPS to HTTP.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.bypassCache) {
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
        req.setRawHeader("Cache-Control", "no-cache");
        req.setRawHeader("Pragma", "no-cache");
    }
    for (const auto &[name, value] : request.headers) {
        if (!isTransportHeader(name))
            req.setRawHeader(name, value);
    }
    if (request.verb == "POST" && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));

    qCDebug(lcLightBrowser) << request.verb << loggedAddress(request.url);
    QNetworkReply *reply = request.verb == "POST" ? m_network->post(req, request.body)
                                                  : m_network->get(req);
    // Qt would otherwise buffer the whole answer however large it is.
    reply->setReadBufferSize(64 * 1024);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &LightBrowser::readAnswer);
    connect(reply, &QNetworkReply::finished, this, &LightBrowser::answerFinished);
}

void LightBrowser::cancelReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // m_reply is cleared and the reply disconnected before abort(), which can emit finished at
    // once. That way answerFinished() does not take the aborted reply for the page.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    // deleteLater() is used because this may run inside one of the reply's own signals.
    reply->deleteLater();
}

void LightBrowser::readAnswer()
{
    if (!m_reply)
        return;
    // One byte beyond the cap is asked for, so a longer answer shows up as overflow. With 262,000
    // bytes held, at most 145 more are read, and a total of 262,145 means the answer is cut.
    m_body += m_reply->read(MaxPageBytes + 1 - m_body.size());
    if (m_body.size() <= MaxPageBytes)
        return;
    qCWarning(lcLightBrowser) << "answer of" << loggedAddress(m_reply->url()) << "cut at" << MaxPageBytes
                              << "bytes";
    m_body.truncate(MaxPageBytes);
    m_truncated = true;
    QNetworkReply *reply = m_reply;
    reply->disconnect(this);
    // The part received stands for the page; the rest is never read.
    QTimer::singleShot(0, this, [this, reply] {
        if (m_reply != reply)
            return;
        answerFinished();
    });
    reply->abort();
}

void LightBrowser::answerFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    // A cut answer is not read further; otherwise the data buffered since the last readyRead is
    // taken.
    if (!m_truncated)
        m_body += reply->read(MaxPageBytes + 1 - m_body.size());
    if (m_body.size() > MaxPageBytes) {
        m_body.truncate(MaxPageBytes);
        m_truncated = true;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_status = status.toInt();
    // An aborted, cut answer carries an error yet counts as answered. So does any answer with an
    // HTTP status, even 404.
    const bool answered = status.isValid() || reply->error() == QNetworkReply::NoError
        || m_truncated;
    QString error;

    if (!answered) {
        // Nothing came back: the address stays the one asked for, without a page.
        error = reply->errorString();
        m_location = m_request.url.toString();
        m_hasDocument = false;
        showPage(new LightDocument(m_network, this));
        qCDebug(lcLightBrowser) << "no answer from" << loggedAddress(m_request.url) << error;
    } else {
        // The reply's address is the final one, after redirects.
        m_location = reply->url().toString();
        if (m_status >= 400)
            error = QStringLiteral("HTTP %1 %2")
                        .arg(m_status)
                        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const bool html = PageDecoding::isHtml(contentType, m_body);
        const QString text = PageDecoding::decode(m_body, contentType, html);
        // The raw bytes are released before the document is laid out, so they are not held
        // together with the layout.
        m_body.clear();
        m_body.squeeze();

        auto *document = new LightDocument(m_network, this);
        document->setBaseUrl(reply->url());
        if (html) {
            // prepare() gives html whose links map back by index into m_links.links, as
            // linkClicked() expects. Its copy of the html is dropped once set.
            m_links = LinkActions::prepare(text);
            document->setHtml(m_links.html);
            m_links.html.clear();
        } else {
            m_links = {};
            document->setPlainText(text);
        }
        m_hasDocument = true;
        showPage(document);
    }
    emitLoaded(error);
}

void LightBrowser::finishBlank(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_location = QStringLiteral("about:blank");
    m_links = {};
    m_hasDocument = true;
    showPage(new LightDocument(m_network, this));
    emitLoaded({});
}

void LightBrowser::showPage(LightDocument *document)
{
    LightDocument *old = m_document;
    // The size is measured before the old document is deleted; more than 65,536 characters counts
    // as large.
    const bool large = old->characterCount() > 64 * 1024;
    m_document = document;
    if (m_view) {
        m_document->setLoadImages(true);
        m_view->setDocument(m_document);
    }
    // The old document goes only after the view shows the new one, so the view never holds a
    // deleted document.
    delete old;
#ifdef __GLIBC__
    // A large page leaves the heap full of freed blocks that the C library
    // keeps; the agent's memory watchdog counts them until they are returned.
    if (large)
        malloc_trim(0);
#endif
}

void LightBrowser::emitLoaded(const QString &error)
{
    m_busy = false;
    m_error = error;
    // These are copies, as a handler can change m_location or delete this object.
    const QString url = m_location;
    const quint64 generation = m_generation;
    // Handlers may navigate again or delete this browser.
    QPointer<LightBrowser> self(this);
    if (!error.isEmpty()) {
        emit navigationFailed(url, error);
        // A handler that navigated again has raised the generation; the later signals then belong
        // to no page and are skipped.
        if (!self || generation != m_generation)
            return;
    }
    emit navigationComplete(url);
    if (!self || generation != m_generation)
        return;
    emit documentComplete(url);
}

void LightBrowser::linkClicked(const QUrl &link)
{
    const int index = LinkActions::linkIndex(link);
    // An index outside the current links, such as a stale or foreign link, is ignored.
    if (index < 0 || index >= m_links.links.size())
        return;
    const LinkActions::Action action =
        LinkActions::resolve(m_links.links.at(index), m_links, QUrl(m_location));
    switch (action.kind) {
    case LinkActions::Kind::Navigate:
        navigate(action.url.toString());
        break;
    case LinkActions::Kind::NewWindow:
        requestNewWindow(action.url);
        break;
    case LinkActions::Kind::Fragment:
        if (m_view)
            m_view->scrollToAnchor(action.fragment);
        break;
    case LinkActions::Kind::External:
        QDesktopServices::openUrl(action.url);
        break;
    case LinkActions::Kind::Ignore:
        break;
    }
}

void LightBrowser::requestNewWindow(const QUrl &url)
{
    NewWindowRequest request;
    request.url = url;
    // Set because the request always comes from a click in the view.
    request.userInitiated = true;
    QPointer<LightBrowser> self(this);
    emit newWindowRequested(&request);
    if (!self || request.cancel)
        return;
    // A handler that supplied a browser gets the page loaded there.
    if (request.browser) {
        request.browser->navigate(url.toString());
        return;
    }
    // A page's new window opens outside the program, in the desktop's browser.
    qCDebug(lcLightBrowser) << "new window for" << loggedAddress(url) << "opened in the default browser";
    if (!QDesktopServices::openUrl(url))
        qCWarning(lcLightBrowser) << "the default browser did not take" << loggedAddress(url);
}

/*
 * Exercises LightBrowser, a QTextBrowser-based engine, on pages written to a temporary folder and
 * on a demo server started once in initTestCase. Each test calls navigate, reload or stop, then
 * waits for documentComplete with a QSignalSpy and checks isBusy, url, hasDocument, bodyText and
 * errorString. UrlCatcher is registered as the desktop URL handler, so new-window requests that
 * nobody takes end up in its list instead of an outside browser. Server tests clear the server's
 * received log or faults first, then search the raw request text the server kept.
 */
#include "demo_server.h"
#include "page_folder.h"
#include "light_browser.h"
#include "server_requests.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

// Receives the addresses the desktop would open in its default browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Holds the addresses in the order the handler got them. linkClicks clears it before each
    // click and compares it whole.
    QList<QUrl> opened;
public slots:
    // Its name must match the "open" string given to setUrlHandler, which calls the slot by that
    // name.
    void open(const QUrl &url) { opened.append(url); }
};

// QTest runs the private slots in their declared order on one object, so the page folder, catcher
// and server below live through every test.
class TestLightBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startsBlank();
    void loadsPageAndReportsEvents();
    void blankPageIsLoadedLater();
    void browserMayBeDeletedInItsHandler();
    void decodesCharsets_data();
    void decodesCharsets();
    void missingPageReportsErrorWithoutDocument();
    void bigAnswerIsCut();
    void linkClicks_data();
    void linkClicks();
    void newWindowHandlerCancelsOrSupplies();
    void mouseMoveIsReported();
    void selectionText();

    // Against the demo OA server.
    void formPostReachesServer();
    void noCacheFlagAsksServer();
    void redirectAndSharedCookies();
    void gbkAddressBytesReachServer();
    void serverFailures_data();
    void serverFailures();
    void fiftyMegabyteAnswerIsCut();
    void stopEndsLoadWithoutEvents();

private:
    // Clicks the link whose text is label in the browser's view.
    void clickLink(LightBrowser &browser, const QString &label);
    // Returns true only when documentComplete arrives within ten seconds and the browser is idle
    // afterwards. A failed load also completes, so it passes here too.
    bool load(LightBrowser &browser, const QString &url);

    PageFolder m_pages;
    UrlCatcher m_catcher;
    // Its received log and faults outlive each test, so every test that reads or sets them resets
    // them first.
    DemoServer m_server;
};

void TestLightBrowser::initTestCase()
{
    QVERIFY(m_pages.isValid());
    // New windows of the light engine go to the desktop's browser: catch them.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
    // http is caught as well as file, so links to web addresses opened from test pages never reach
    // a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_catcher, "open");
    // If the server cannot start, its error text becomes the failure message, and every server
    // test depends on this.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
}

void TestLightBrowser::cleanupTestCase()
{
    // Removes each handler registered in initTestCase.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

bool TestLightBrowser::load(LightBrowser &browser, const QString &url)
{
    // The spy exists before navigate. QSignalSpy::wait only counts emissions that occur while it
    // waits, so this helper relies on navigate never completing inside the call, which
    // loadsPageAndReportsEvents checks.
    QSignalSpy done(&browser, &Browser::documentComplete);
    browser.navigate(url);
    return done.wait(10000) && !browser.isBusy();
}

void TestLightBrowser::clickLink(LightBrowser &browser, const QString &label)
{
    auto *view = qobject_cast<QTextBrowser *>(browser.widget());
    QVERIFY(view);
    // find selects the label's first occurrence in the document; a label that also appears earlier
    // as plain text would be clicked there.
    const QTextCursor found = view->document()->find(label);
    QVERIFY2(!found.isNull(), qPrintable(label));
    QTextCursor middle(view->document());
    // The click goes to the cursor rectangle of the label's middle character, so it lands inside
    // the link text rather than on its edge.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPoint at = view->cursorRect(middle).center();
    // A QTextBrowser takes mouse events on its viewport, not on the widget itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

void TestLightBrowser::startsBlank()
{
    LightBrowser browser;
    // A new browser already reports about:blank without having navigated, and has no document.
    QCOMPARE(browser.url(), QStringLiteral("about:blank"));
    QVERIFY(!browser.isBusy());
    QVERIFY(!browser.hasDocument());
    QVERIFY(browser.bodyText().isEmpty());
}

void TestLightBrowser::loadsPageAndReportsEvents()
{
    const QString url = m_pages.write(QStringLiteral("page.html"),
        "<html><head><title>t</title><script>var hidden = 1;</script></head>"
        "<body><p>First&nbsp;line</p><table><tr><td>7</td></tr></table></body></html>");
    LightBrowser browser;
    QStringList order;
    connect(&browser, &Browser::navigationComplete, this, [&](const QString &u) {
        order << QStringLiteral("navigate ") + u;
    });
    connect(&browser, &Browser::documentComplete, this, [&](const QString &u) {
        // The browser must already be idle when it emits documentComplete; the check runs inside
        // the handler.
        QVERIFY(!browser.isBusy());
        order << QStringLiteral("document ") + u;
    });
    QSignalSpy done(&browser, &Browser::documentComplete);
    browser.navigate(url);
    // navigate only starts the load, so the browser is busy when the call returns.
    QVERIFY(browser.isBusy());
    QVERIFY(order.isEmpty()); // the call returns before any event
    QVERIFY(done.wait(10000));
    QVERIFY(!browser.isBusy());
    // navigationComplete comes before documentComplete, and each carries the requested address.
    QCOMPARE(order, QStringList({QStringLiteral("navigate ") + url, QStringLiteral("document ") + url}));
    QCOMPARE(browser.url(), url);
    QVERIFY(browser.hasDocument());
    QVERIFY(browser.errorString().isEmpty());
    // The expected text shows that the title and script are left out, &nbsp; becomes a plain
    // space, and the table cell is placed on its own line.
    QCOMPARE(browser.bodyText().trimmed(), QStringLiteral("First line\n7"));

    browser.reload();
    QVERIFY(browser.isBusy());
    QVERIFY(done.wait(10000));
    // The same spy counts the first load and the reload.
    QCOMPARE(done.count(), 2);
    QCOMPARE(browser.url(), url);
}

void TestLightBrowser::blankPageIsLoadedLater()
{
    LightBrowser browser;
    QVERIFY(load(browser, m_pages.write(QStringLiteral("text.html"), "<p>text</p>")));
    QSignalSpy done(&browser, &Browser::documentComplete);
    // Going back to about:blank after a real page is asynchronous too; the count is still zero
    // after the call.
    browser.navigate(QStringLiteral("about:blank"));
    QVERIFY(browser.isBusy());
    QCOMPARE(done.count(), 0);
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toString(), QStringLiteral("about:blank"));
    QCOMPARE(browser.url(), QStringLiteral("about:blank"));
    // The previous page's text is gone once the blank page completes.
    QVERIFY(browser.bodyText().isEmpty());
}

void TestLightBrowser::browserMayBeDeletedInItsHandler()
{
    // The agent frees a request's window as soon as the page is there.
    const QString url = m_pages.write(QStringLiteral("gone.html"), "<p>gone</p>");
    auto *browser = new LightBrowser;
    // QPointer becomes null when the browser is deleted, which is how the test sees the deletion.
    QPointer<LightBrowser> watch(browser);
    QString text;
    // The handler deletes the browser while it is still emitting navigationComplete. The test
    // passes only if the browser touches nothing of itself after that signal.
    connect(browser, &Browser::navigationComplete, this, [&] {
        // The text is read before the delete; afterwards browser is dangling.
        text = browser->bodyText();
        delete browser;
    });
    browser->navigate(url);
    // The delete happens from within the event loop, so the test polls instead of checking once.
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 10000);
    QCOMPARE(text.trimmed(), QStringLiteral("gone"));
}

void TestLightBrowser::decodesCharsets_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("text");

    const QString chinese = QStringLiteral("当前您有3条新消息");
    QStringEncoder gbk("GBK");
    // The same sentence is encoded as GBK and as UTF-8, so every row must decode to one identical
    // string.
    const QByteArray gbkBytes = gbk.encode(chinese);
    const QByteArray utf8Bytes = chinese.toUtf8();
    QTest::newRow("meta gb2312 read as GBK")
        << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                      "</head><body>") + gbkBytes + "</body></html>"
        << chinese;
    QTest::newRow("meta charset utf-8")
        << QByteArray("<meta charset=\"utf-8\"><body>") + utf8Bytes + "</body>" << chinese;
    // Rows with no declaration leave the browser to pick the charset from the bytes alone.
    QTest::newRow("no declaration, GBK bytes")
        << QByteArray("<body>") + gbkBytes + "</body>" << chinese;
    QTest::newRow("no declaration, UTF-8 bytes")
        << QByteArray("<body>") + utf8Bytes + "</body>" << chinese;
    // The UTF-8 byte order mark must win over a meta that names GBK.
    QTest::newRow("byte order mark beats the meta")
        << QByteArray("\xEF\xBB\xBF<meta charset=gbk><body>") + utf8Bytes + "</body>" << chinese;
    // Text without markup, with leading spaces and CR LF, reads back as just 12 after trimming.
    QTest::newRow("plain text") << QByteArray("  12\r\n") << QStringLiteral("12");
}

void TestLightBrowser::decodesCharsets()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, text);
    LightBrowser browser;
    // Every row rewrites the same charset.html file, so each load sees only that row's bytes.
    QVERIFY(load(browser, m_pages.write(QStringLiteral("charset.html"), page)));
    QCOMPARE(browser.bodyText().trimmed(), text);
}

void TestLightBrowser::missingPageReportsErrorWithoutDocument()
{
    LightBrowser browser;
    QSignalSpy failed(&browser, &Browser::navigationFailed);
    QSignalSpy done(&browser, &Browser::documentComplete);
    // The address points to a file that was never written.
    browser.navigate(m_pages.url(QStringLiteral("no-such-page.html")));
    // A failed load still ends with documentComplete; the load helper depends on this.
    QVERIFY(done.wait(10000));
    // navigationFailed is emitted exactly once.
    QCOMPARE(failed.count(), 1);
    QVERIFY(!browser.isBusy());
    QVERIFY(!browser.hasDocument());
    QVERIFY(!browser.errorString().isEmpty());
    QVERIFY(browser.bodyText().isEmpty());
}

void TestLightBrowser::bigAnswerIsCut()
{
    // The loop adds short paragraphs until the buffer reaches 8 * 1024 * 1024 bytes, well over the
    // page limit.
    QByteArray big;
    big.reserve(8 * 1024 * 1024);
    while (big.size() < 8 * 1024 * 1024)
        big += "<p>0123456789 abcdefghij 0123456789 abcdefghij</p>\n";
    LightBrowser browser;
    QVERIFY(load(browser, m_pages.write(QStringLiteral("big.html"), big)));
    // The bytes are no longer needed once the file is written, and clearing them frees several
    // megabytes for the rest of the test.
    big.clear();
    QVERIFY(browser.isTruncated());
    QVERIFY(browser.hasDocument());
    const QString text = browser.bodyText();
    QVERIFY(!text.isEmpty());
    // Even cut, the page keeps a document, and its text length stays within MaxPageBytes.
    QVERIFY(text.size() <= LightBrowser::MaxPageBytes);

    // The next page is whole again.
    QVERIFY(load(browser, m_pages.write(QStringLiteral("small.html"), "<p>small</p>")));
    // The truncation flag belongs to each load, and a small page clears it.
    QVERIFY(!browser.isTruncated());
}

void TestLightBrowser::linkClicks_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("newWindow");   // address given to NewWindow2, or empty
    QTest::addColumn<QString>("navigatedTo"); // page loaded in place, or empty

    // The &amp; in the href must become a plain & in the requested address.
    QTest::newRow("target _blank")
        << QByteArray("<a href=\"detail.html?id=1&amp;k=2\" target=\"_blank\">open</a>")
        << "open" << "detail.html?id=1&k=2" << "";
    // A named target, unquoted and not _blank, still asks for a new window.
    QTest::newRow("named target")
        << QByteArray("<a href='detail.html' target=main>open</a>") << "open" << "detail.html" << "";
    // A base element's target applies to links that have none of their own.
    QTest::newRow("base target")
        << QByteArray("<base target=\"_blank\"><a href=\"detail.html\">open</a>")
        << "open" << "detail.html" << "";
    // Only the first argument of window.open becomes the address; the name and features are
    // ignored.
    QTest::newRow("script window.open")
        << QByteArray("<a href=\"javascript:window.open('detail.html?x=1','w','width=300')\">open</a>")
        << "open" << "detail.html?x=1" << "";
    QTest::newRow("click script window.open")
        << QByteArray("<a href=\"#\" onclick=\"window.open('detail.html');return false;\">open</a>")
        << "open" << "detail.html" << "";
    QTest::newRow("plain link loads in place")
        << QByteArray("<a href=\"target.html\">go</a>") << "go" << "" << "target.html";
    QTest::newRow("_self loads in place")
        << QByteArray("<a href=\"target.html\" target=\"_self\">go</a>") << "go" << "" << "target.html";
    // Any other javascript: link neither asks for a window nor navigates.
    QTest::newRow("other script does nothing")
        << QByteArray("<a href=\"javascript:void(0)\">nothing</a>") << "nothing" << "" << "";
}

void TestLightBrowser::linkClicks()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, label);
    QFETCH(QString, newWindow);
    QFETCH(QString, navigatedTo);

    // target.html is written for every row, so the in-place rows have a page to load.
    m_pages.write(QStringLiteral("target.html"), "<p>target page</p>");
    const QString url = m_pages.write(QStringLiteral("links.html"), "<html><body>" + page + "</body></html>");
    LightBrowser browser;
    QWidget *view = browser.widget();
    // The view is shown and exposed so the text has a layout and the click has coordinates to hit.
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(load(browser, url));

    QList<QUrl> requested;
    // The connection is made after the load, so only the click's requests are recorded.
    connect(&browser, &Browser::newWindowRequested, this, [&](NewWindowRequest *request) {
        requested << request->url;
        // A request caused by a click must be marked as user-initiated.
        QVERIFY(request->userInitiated);
    });
    QSignalSpy done(&browser, &Browser::documentComplete);
    // The catcher is cleared so addresses from earlier rows do not count.
    m_catcher.opened.clear();
    clickLink(browser, label);

    if (!newWindow.isEmpty()) {
        const QUrl expected = QUrl(url).resolved(QUrl(newWindow));
        QCOMPARE(requested, QList<QUrl>{expected});
        // Nobody took the request: the desktop's browser opens it.
        QCOMPARE(m_catcher.opened, QList<QUrl>{expected});
    } else {
        QVERIFY(requested.isEmpty());
        QVERIFY(m_catcher.opened.isEmpty());
    }
    if (!navigatedTo.isEmpty()) {
        // The in-place load completes later, so the test waits for it.
        QVERIFY(done.wait(10000));
        QCOMPARE(browser.url(), m_pages.url(navigatedTo));
    } else {
        // Without navigation the browser stays idle on the links page.
        QVERIFY(!browser.isBusy());
        QCOMPARE(browser.url(), url);
    }
}

void TestLightBrowser::newWindowHandlerCancelsOrSupplies()
{
    m_pages.write(QStringLiteral("target.html"), "<p>target page</p>");
    const QString url = m_pages.write(QStringLiteral("blank.html"),
                                  "<a href=\"target.html\" target=\"_blank\">open</a>");
    LightBrowser browser;
    browser.widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser.widget()));
    QVERIFY(load(browser, url));
    m_catcher.opened.clear();

    // The connection handle is kept so this handler can be removed. Otherwise it would also answer
    // the second click below.
    auto cancel = connect(&browser, &Browser::newWindowRequested, this,
                          [](NewWindowRequest *request) { request->cancel = true; });
    clickLink(browser, QStringLiteral("open"));
    QVERIFY(m_catcher.opened.isEmpty());
    disconnect(cancel);

    LightBrowser second;
    connect(&browser, &Browser::newWindowRequested, this,
            [&](NewWindowRequest *request) { request->browser = &second; });
    QSignalSpy secondDone(&second, &Browser::documentComplete);
    clickLink(browser, QStringLiteral("open"));
    QVERIFY(secondDone.wait(10000));
    QCOMPARE(second.url(), m_pages.url(QStringLiteral("target.html")));
    QCOMPARE(second.bodyText().trimmed(), QStringLiteral("target page"));
    QVERIFY(m_catcher.opened.isEmpty());
    QCOMPARE(browser.url(), url);
}

void TestLightBrowser::mouseMoveIsReported()
{
    LightBrowser browser;
    QWidget *view = browser.widget();
    view->resize(250, 184);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(load(browser, m_pages.write(QStringLiteral("move.html"), "<p>move over me</p>")));
    QSignalSpy moved(&browser, &Browser::mouseMoved);
    auto *viewport = qobject_cast<QTextBrowser *>(view)->viewport();
    // Two moves go to different points, and at least one must come back as mouseMoved. Delivery
    // can lag, hence QTRY.
    QTest::mouseMove(viewport, QPoint(20, 20));
    QTest::mouseMove(viewport, QPoint(40, 30));
    QTRY_VERIFY(moved.count() >= 1);
}

void TestLightBrowser::selectionText()
{
    LightBrowser browser;
    // Before any load there is nothing to select.
    QVERIFY(browser.selectedText().isEmpty());
    auto *view = qobject_cast<QTextBrowser *>(browser.widget());
    QVERIFY(load(browser, m_pages.write(QStringLiteral("select.html"), "<p>one two</p><p>three</p>")));
    QVERIFY(browser.selectedText().isEmpty());
    view->selectAll();
    // QTextCursor marks paragraph breaks with U+2029. The expected \n shows that selectedText
    // turns each break into a line feed.
    QCOMPARE(browser.selectedText(), QStringLiteral("one two\nthree"));
}

void TestLightBrowser::formPostReachesServer()
{
    // The agent's form post: the account body and its one header line, which
    // ends with LF CR.
    const QByteArray body = ServerRequests::accountBody(QStringLiteral("demo"), QStringLiteral("demo"));
    const QString address = ServerRequests::encodedAddress(ServerRequests::loginCheckAddress(m_server.baseAddress()));
    // The received log is cleared, so the checks below see only this test's requests.
    QVERIFY(m_server.clearReceived());
    LightBrowser browser;
    QSignalSpy done(&browser, &Browser::documentComplete);
    // A body and header string make navigate send a POST instead of a GET.
    browser.navigate(address, body, "Content-Type: application/x-www-form-urlencoded\n\r");
    QVERIFY(browser.isBusy());
    QVERIFY(done.wait(10000));
    QVERIFY(!browser.isBusy());
    // The status of the server's answer is kept after the load.
    QCOMPARE(browser.httpStatus(), 200);
    // The answer is GBK, named so by the Content-Type header only.
    QCOMPARE(browser.bodyText().trimmed(), QStringLiteral("25;演示用户"));

    const QByteArray received = m_server.received(QStringLiteral("checkuser.jsp"));
    QVERIFY2(received.contains("POST /SYSTEMFILES/message/checkuser.jsp"), received.constData());
    QVERIFY2(received.contains("Content-Type: application/x-www-form-urlencoded"), received.constData());
    // The body must follow an empty line, that is, arrive as the request body and not inside a
    // header.
    QVERIFY2(received.contains("\n\n" + body), received.constData());

    // Loading the page again posts again.
    browser.reload();
    QVERIFY(done.wait(10000));
    // The received log collects every request to the path, so the reload shows as a second POST.
    QCOMPARE(m_server.received(QStringLiteral("checkuser.jsp")).count("POST /SYSTEMFILES"), 2);
    QCOMPARE(browser.bodyText().trimmed(), QStringLiteral("25;演示用户"));
}

void TestLightBrowser::noCacheFlagAsksServer()
{
    QVERIFY(m_server.clearReceived());
    LightBrowser browser;
    QSignalSpy done(&browser, &Browser::documentComplete);
    // NoReadFromCache must reach the server as a no-cache request header.
    browser.navigate(m_server.url(QStringLiteral("help.html")).toString(), Browser::NoReadFromCache);
    QVERIFY(done.wait(10000));
    const QByteArray received = m_server.received(QStringLiteral("help.html"));
    QVERIFY2(received.contains("GET /help.html"), received.constData());
    QVERIFY2(received.contains("Cache-Control: no-cache"), received.constData());
}

void TestLightBrowser::redirectAndSharedCookies()
{
    // Browsers built on one QNetworkAccessManager share its cookie jar, and so share the session
    // opened by the login.
    QNetworkAccessManager network;
    LightBrowser login(&network);
    QSignalSpy done(&login, &Browser::documentComplete);
    // The login form answers 303 to the start page and opens a session.
    login.navigate(m_server.url(QStringLiteral("login.jsp")).toString(), "Userno=demo&Psw=demo", {});
    QVERIFY(done.wait(10000));
    // After the 303, the browser's url is the redirect's target, not the login address.
    QCOMPARE(login.url(), m_server.url(QStringLiteral("index.jsp")).toString());
    QVERIFY2(login.bodyText().contains(QStringLiteral("演示用户")), qPrintable(login.bodyText()));

    // Another browser on the same network access shares the session ...
    LightBrowser sameSession(&network);
    QVERIFY(load(sameSession, m_server.url(QStringLiteral("index.jsp")).toString()));
    QVERIFY2(sameSession.bodyText().contains(QStringLiteral("演示用户")), qPrintable(sameSession.bodyText()));
    // ... one with its own does not.
    QNetworkAccessManager otherNetwork;
    // A separate QNetworkAccessManager has its own cookies, so this browser gets the page for a
    // visitor without a session.
    LightBrowser otherSession(&otherNetwork);
    QVERIFY(load(otherSession, m_server.url(QStringLiteral("index.jsp")).toString()));
    QVERIFY2(otherSession.bodyText().contains(QStringLiteral("尚未登录")), qPrintable(otherSession.bodyText()));
}

void TestLightBrowser::gbkAddressBytesReachServer()
{
    QVERIFY(m_server.clearReceived());
    // The raw GBK bytes go into the address unescaped; encodedAddress must turn them into percent
    // escapes.
    const QByteArray gbkName = QStringEncoder("GBK").encode(QStringLiteral("演示"));
    LightBrowser browser;
    QVERIFY(load(browser, ServerRequests::encodedAddress(m_server.baseAddress().toLatin1() + "help.html?name=" + gbkName)));
    const QByteArray received = m_server.received(QStringLiteral("help.html"));
    QByteArray escaped;
    // Each GBK byte of these characters is 0x80 or more, so QByteArray::number always gives two
    // hex digits, uppercased here to match the escapes.
    for (char c : gbkName)
        escaped += '%' + QByteArray::number(uchar(c), 16).toUpper();
    QVERIFY2(received.contains("GET /help.html?name=" + escaped), received.constData());
}

void TestLightBrowser::serverFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("hasDocument");
    // A 500 answer and garbage still leave a document. A closed connection leaves none.
    QTest::newRow("HTTP 500") << "500" << true;
    QTest::newRow("connection closed") << "close" << false;
    QTest::newRow("garbage") << "garbage" << true;
}

void TestLightBrowser::serverFailures()
{
    QFETCH(QString, fault);
    QFETCH(bool, hasDocument);
    // Until cleared: the network layer asks once more when a kept-alive
    // connection closes without an answer.
    QVERIFY(m_server.setFault(QStringLiteral("checkuserhints.jsp"), fault));
    LightBrowser browser;
    QSignalSpy failed(&browser, &Browser::navigationFailed);
    // load still returns true for a failed page, because a failure also completes.
    QVERIFY(load(browser, m_server.url(QStringLiteral("SYSTEMFILES/message/checkuserhints.jsp")).toString()));
    QVERIFY(m_server.clearFaults());
    QCOMPARE(browser.hasDocument(), hasDocument);
    // Garbage is read as a page without an error, while the other faults report one.
    const bool error = fault != QLatin1String("garbage");
    QCOMPARE(failed.count(), error ? 1 : 0);
    QCOMPARE(browser.errorString().isEmpty(), !error);

    // The next request is served normally.
    QVERIFY(load(browser, m_server.url(QStringLiteral("help.html")).toString()));
    QVERIFY(browser.hasDocument());
    QVERIFY(browser.errorString().isEmpty());
}

void TestLightBrowser::fiftyMegabyteAnswerIsCut()
{
    // The fault makes this path's answer larger than the limit; the last two arguments are the
    // fault's settings.
    QVERIFY(m_server.setFault(QStringLiteral("checkuserhints.jsp"), QStringLiteral("big"), QStringLiteral("50"), 1));
    LightBrowser browser;
    browser.widget()->show();
    QVERIFY(load(browser, m_server.url(QStringLiteral("SYSTEMFILES/message/checkuserhints.jsp")).toString()));
    QVERIFY(browser.isTruncated());
    QVERIFY(browser.hasDocument());
    // A cut server answer is kept within MaxPageBytes, just like the big file.
    QVERIFY(browser.bodyText().size() <= LightBrowser::MaxPageBytes);
    QVERIFY(load(browser, m_server.url(QStringLiteral("help.html")).toString()));
    QVERIFY(!browser.isTruncated());
}

void TestLightBrowser::stopEndsLoadWithoutEvents()
{
    // The delay keeps the answer back, so the load is still running when stop is called.
    QVERIFY(m_server.setFault(QStringLiteral("checkuserhints.jsp"), QStringLiteral("delay"), QStringLiteral("3000"), 1));
    LightBrowser browser;
    QSignalSpy done(&browser, &Browser::documentComplete);
    browser.navigate(m_server.url(QStringLiteral("SYSTEMFILES/message/checkuserhints.jsp")).toString());
    QVERIFY(browser.isBusy());
    // stop takes effect during the call, and the browser is idle at once.
    browser.stop();
    QVERIFY(!browser.isBusy());
    // Any events already queued are delivered now; none of them may be a documentComplete for the
    // stopped load.
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);
    // The only page that completes is the next one.
    const QString next = m_server.url(QStringLiteral("help.html")).toString();
    browser.navigate(next);
    QVERIFY(done.wait(10000));
    QCOMPARE(done.count(), 1);
    // The single completion belongs to the next page, so the stopped load emitted nothing late.
    QCOMPARE(done.at(0).at(0).toString(), next);
}

QTEST_MAIN(TestLightBrowser)
#include "tst_light_browser.moc"

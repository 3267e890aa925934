#include "light_browser.h"
#include "link_actions.h"
#include "page_decoding.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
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
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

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

private:
    QString writePage(const QString &name, const QByteArray &bytes);
    QString pageUrl(const QString &name) const;
    // Clicks the link whose text is label in the browser's view.
    void clickLink(LightBrowser &browser, const QString &label);
    bool load(LightBrowser &browser, const QString &url);

    QTemporaryDir m_dir;
    UrlCatcher m_catcher;
};

void TestLightBrowser::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // New windows of the light engine go to the desktop's browser: catch them.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_catcher, "open");
}

void TestLightBrowser::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

QString TestLightBrowser::writePage(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return pageUrl(name);
}

QString TestLightBrowser::pageUrl(const QString &name) const
{
    return QUrl::fromLocalFile(m_dir.filePath(name)).toString();
}

bool TestLightBrowser::load(LightBrowser &browser, const QString &url)
{
    QSignalSpy done(&browser, &Browser::DocumentComplete);
    browser.Navigate(url);
    return done.wait(10000) && !browser.Busy();
}

void TestLightBrowser::clickLink(LightBrowser &browser, const QString &label)
{
    auto *view = qobject_cast<QTextBrowser *>(browser.widget());
    QVERIFY(view);
    const QTextCursor found = view->document()->find(label);
    QVERIFY2(!found.isNull(), qPrintable(label));
    QTextCursor middle(view->document());
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPoint at = view->cursorRect(middle).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

void TestLightBrowser::startsBlank()
{
    LightBrowser browser;
    QCOMPARE(browser.LocationURL(), QStringLiteral("about:blank"));
    QVERIFY(!browser.Busy());
    QVERIFY(!browser.HasDocument());
    QVERIFY(browser.BodyText().isEmpty());
}

void TestLightBrowser::loadsPageAndReportsEvents()
{
    const QString url = writePage(QStringLiteral("page.html"),
        "<html><head><title>t</title><script>var hidden = 1;</script></head>"
        "<body><p>First&nbsp;line</p><table><tr><td>7</td></tr></table></body></html>");
    LightBrowser browser;
    QStringList order;
    connect(&browser, &Browser::NavigateComplete2, this, [&](const QString &u) {
        order << QStringLiteral("navigate ") + u;
    });
    connect(&browser, &Browser::DocumentComplete, this, [&](const QString &u) {
        QVERIFY(!browser.Busy());
        order << QStringLiteral("document ") + u;
    });
    QSignalSpy done(&browser, &Browser::DocumentComplete);
    browser.Navigate(url);
    QVERIFY(browser.Busy());
    QVERIFY(order.isEmpty()); // the call returns before any event
    QVERIFY(done.wait(10000));
    QVERIFY(!browser.Busy());
    QCOMPARE(order, QStringList({QStringLiteral("navigate ") + url, QStringLiteral("document ") + url}));
    QCOMPARE(browser.LocationURL(), url);
    QVERIFY(browser.HasDocument());
    QVERIFY(browser.ErrorString().isEmpty());
    QCOMPARE(browser.BodyText().trimmed(), QStringLiteral("First line\n7"));

    browser.Refresh2();
    QVERIFY(browser.Busy());
    QVERIFY(done.wait(10000));
    QCOMPARE(done.count(), 2);
    QCOMPARE(browser.LocationURL(), url);
}

void TestLightBrowser::blankPageIsLoadedLater()
{
    LightBrowser browser;
    QVERIFY(load(browser, writePage(QStringLiteral("text.html"), "<p>text</p>")));
    QSignalSpy done(&browser, &Browser::DocumentComplete);
    browser.Navigate(QStringLiteral("about:blank"));
    QVERIFY(browser.Busy());
    QCOMPARE(done.count(), 0);
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toString(), QStringLiteral("about:blank"));
    QCOMPARE(browser.LocationURL(), QStringLiteral("about:blank"));
    QVERIFY(browser.BodyText().isEmpty());
}

void TestLightBrowser::browserMayBeDeletedInItsHandler()
{
    // The agent frees a request's window as soon as the page is there.
    const QString url = writePage(QStringLiteral("gone.html"), "<p>gone</p>");
    auto *browser = new LightBrowser;
    QPointer<LightBrowser> watch(browser);
    QString text;
    connect(browser, &Browser::NavigateComplete2, this, [&] {
        text = browser->BodyText();
        delete browser;
    });
    browser->Navigate(url);
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 10000);
    QCOMPARE(text.trimmed(), QStringLiteral("gone"));
}

void TestLightBrowser::decodesCharsets_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("text");

    const QString chinese = QStringLiteral("当前您有3条新消息");
    QStringEncoder gbk("GBK");
    const QByteArray gbkBytes = gbk.encode(chinese);
    const QByteArray utf8Bytes = chinese.toUtf8();
    QTest::newRow("meta gb2312 read as GBK")
        << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                      "</head><body>") + gbkBytes + "</body></html>"
        << chinese;
    QTest::newRow("meta charset utf-8")
        << QByteArray("<meta charset=\"utf-8\"><body>") + utf8Bytes + "</body>" << chinese;
    QTest::newRow("no declaration, GBK bytes")
        << QByteArray("<body>") + gbkBytes + "</body>" << chinese;
    QTest::newRow("no declaration, UTF-8 bytes")
        << QByteArray("<body>") + utf8Bytes + "</body>" << chinese;
    QTest::newRow("byte order mark beats the meta")
        << QByteArray("\xEF\xBB\xBF<meta charset=gbk><body>") + utf8Bytes + "</body>" << chinese;
    QTest::newRow("plain text") << QByteArray("  12\r\n") << QStringLiteral("12");
}

void TestLightBrowser::decodesCharsets()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, text);
    LightBrowser browser;
    QVERIFY(load(browser, writePage(QStringLiteral("charset.html"), page)));
    QCOMPARE(browser.BodyText().trimmed(), text);
}

void TestLightBrowser::missingPageReportsErrorWithoutDocument()
{
    LightBrowser browser;
    QSignalSpy failed(&browser, &Browser::NavigateError);
    QSignalSpy done(&browser, &Browser::DocumentComplete);
    browser.Navigate(pageUrl(QStringLiteral("no-such-page.html")));
    QVERIFY(done.wait(10000));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!browser.Busy());
    QVERIFY(!browser.HasDocument());
    QVERIFY(!browser.ErrorString().isEmpty());
    QVERIFY(browser.BodyText().isEmpty());
}

void TestLightBrowser::bigAnswerIsCut()
{
    QByteArray big;
    big.reserve(8 * 1024 * 1024);
    while (big.size() < 8 * 1024 * 1024)
        big += "<p>0123456789 abcdefghij 0123456789 abcdefghij</p>\n";
    LightBrowser browser;
    QVERIFY(load(browser, writePage(QStringLiteral("big.html"), big)));
    big.clear();
    QVERIFY(browser.isTruncated());
    QVERIFY(browser.HasDocument());
    const QString text = browser.BodyText();
    QVERIFY(!text.isEmpty());
    QVERIFY(text.size() <= LightBrowser::MaxPageBytes);

    // The next page is whole again.
    QVERIFY(load(browser, writePage(QStringLiteral("small.html"), "<p>small</p>")));
    QVERIFY(!browser.isTruncated());
}

void TestLightBrowser::linkClicks_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("newWindow");   // address given to NewWindow2, or empty
    QTest::addColumn<QString>("navigatedTo"); // page loaded in place, or empty

    QTest::newRow("target _blank")
        << QByteArray("<a href=\"detail.html?id=1&amp;k=2\" target=\"_blank\">open</a>")
        << "open" << "detail.html?id=1&k=2" << "";
    QTest::newRow("named target")
        << QByteArray("<a href='detail.html' target=main>open</a>") << "open" << "detail.html" << "";
    QTest::newRow("base target")
        << QByteArray("<base target=\"_blank\"><a href=\"detail.html\">open</a>")
        << "open" << "detail.html" << "";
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
    QTest::newRow("other script does nothing")
        << QByteArray("<a href=\"javascript:void(0)\">nothing</a>") << "nothing" << "" << "";
}

void TestLightBrowser::linkClicks()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, label);
    QFETCH(QString, newWindow);
    QFETCH(QString, navigatedTo);

    writePage(QStringLiteral("target.html"), "<p>target page</p>");
    const QString url = writePage(QStringLiteral("links.html"), "<html><body>" + page + "</body></html>");
    LightBrowser browser;
    QWidget *view = browser.widget();
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(load(browser, url));

    QList<QUrl> requested;
    connect(&browser, &Browser::NewWindow2, this, [&](NewWindowRequest *request) {
        requested << request->url;
        QVERIFY(request->userInitiated);
    });
    QSignalSpy done(&browser, &Browser::DocumentComplete);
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
        QVERIFY(done.wait(10000));
        QCOMPARE(browser.LocationURL(), pageUrl(navigatedTo));
    } else {
        QVERIFY(!browser.Busy());
        QCOMPARE(browser.LocationURL(), url);
    }
}

void TestLightBrowser::newWindowHandlerCancelsOrSupplies()
{
    writePage(QStringLiteral("target.html"), "<p>target page</p>");
    const QString url = writePage(QStringLiteral("blank.html"),
                                  "<a href=\"target.html\" target=\"_blank\">open</a>");
    LightBrowser browser;
    browser.widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser.widget()));
    QVERIFY(load(browser, url));
    m_catcher.opened.clear();

    auto cancel = connect(&browser, &Browser::NewWindow2, this,
                          [](NewWindowRequest *request) { request->cancel = true; });
    clickLink(browser, QStringLiteral("open"));
    QVERIFY(m_catcher.opened.isEmpty());
    disconnect(cancel);

    LightBrowser second;
    connect(&browser, &Browser::NewWindow2, this,
            [&](NewWindowRequest *request) { request->browser = &second; });
    QSignalSpy secondDone(&second, &Browser::DocumentComplete);
    clickLink(browser, QStringLiteral("open"));
    QVERIFY(secondDone.wait(10000));
    QCOMPARE(second.LocationURL(), pageUrl(QStringLiteral("target.html")));
    QCOMPARE(second.BodyText().trimmed(), QStringLiteral("target page"));
    QVERIFY(m_catcher.opened.isEmpty());
    QCOMPARE(browser.LocationURL(), url);
}

void TestLightBrowser::mouseMoveIsReported()
{
    LightBrowser browser;
    QWidget *view = browser.widget();
    view->resize(250, 184);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(load(browser, writePage(QStringLiteral("move.html"), "<p>move over me</p>")));
    QSignalSpy moved(&browser, &Browser::MouseMove);
    auto *viewport = qobject_cast<QTextBrowser *>(view)->viewport();
    QTest::mouseMove(viewport, QPoint(20, 20));
    QTest::mouseMove(viewport, QPoint(40, 30));
    QTRY_VERIFY(moved.count() >= 1);
}

void TestLightBrowser::selectionText()
{
    LightBrowser browser;
    QVERIFY(browser.SelectionText().isEmpty());
    auto *view = qobject_cast<QTextBrowser *>(browser.widget());
    QVERIFY(load(browser, writePage(QStringLiteral("select.html"), "<p>one two</p><p>three</p>")));
    QVERIFY(browser.SelectionText().isEmpty());
    view->selectAll();
    QCOMPARE(browser.SelectionText(), QStringLiteral("one two\nthree"));
}

QTEST_MAIN(TestLightBrowser)
#include "tst_light_browser.moc"

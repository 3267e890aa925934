/*
 * Exercises WebBrowser, a Qt WebEngine-based engine, together with its popup windows, download
 * handling and engine setup. main gives the process a temporary HOME before calling
 * WebEngineSetup::prepare and creating QApplication, so the download folder lies inside it. The
 * test object receives that path to check this. Popups are found by scanning top-level widgets for
 * WebPopupWindow, and cleanup deletes them after every test so each count starts at zero. Pages
 * come from a PageFolder, and server tests talk to the demo server started in initTestCase.
 */
#include "demo_server.h"
#include "page_folder.h"
#include "download_progress_window.h"
#include "server_requests.h"
#include "web_browser.h"
#include "web_downloads.h"
#include "web_engine_setup.h"
#include "web_popup_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include <unistd.h>

class TestWebBrowser : public QObject
{
    Q_OBJECT

public:
    // The temporary home path from main is kept so the download test can check that its folder
    // lies inside it.
    explicit TestWebBrowser(const QString &home)
        : m_home(home)
    {
    }

private slots:
    void initTestCase();
    void cleanup();

    void loadsPageAndReportsEvents();
    void windowOpenGivesWindowOfTheProgram();
    void newWindowHandlerCancelsOrSupplies();
    void windowCloseRaisesCloseRequested_data();
    void windowCloseRaisesCloseRequested();
    void downloadLandsInDownloadFolder();
    void freeFileName_data();
    void freeFileName();
    void mouseMoveAndSelection();
    void setupDecisions_data();
    void setupDecisions();

    // Against the demo OA server.
    void formPostAndNoCacheReachServer();
    void newWindowSharesTheLogin();

private:
    bool load(WebBrowser &browser, const QString &url);
    QList<WebPopupWindow *> popups() const;

    QString m_home;
    PageFolder m_pages;
    DemoServer m_server;
};

// Same as the light browser helper, but the engine gets thirty seconds, and the browser must be
// idle after documentComplete.
bool TestWebBrowser::load(WebBrowser &browser, const QString &url)
{
    QSignalSpy done(&browser, &Browser::documentComplete);
    browser.navigate(url);
    return done.wait(30000) && !browser.isBusy();
}

// Popups have no parent object to ask, so every top-level widget of the application is checked.
QList<WebPopupWindow *> TestWebBrowser::popups() const
{
    QList<WebPopupWindow *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *popup = qobject_cast<WebPopupWindow *>(w))
            found << popup;
    }
    return found;
}

void TestWebBrowser::initTestCase()
{
    QVERIFY(m_pages.isValid());
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    // second.html is written once here and opened by several tests as a relative link or a
    // starting page.
    m_pages.write(QStringLiteral("second.html"),
              "<html><head><title>second</title></head><body><p>second page</p></body></html>");
}

// QTest calls cleanup after each test function, so a popup left by one test never counts toward
// the next one's popups().
void TestWebBrowser::cleanup()
{
    for (WebPopupWindow *popup : popups())
        delete popup;
}

void TestWebBrowser::loadsPageAndReportsEvents()
{
    // The page declares gbk and adds a paragraph with document.write, so the text checks charset
    // decoding and script output together.
    const QString url = m_pages.write(QStringLiteral("page.html"),
        "<html><head><meta charset=\"gbk\"><title>t</title></head><body><p>"
        + QStringEncoder("GBK").encode(QStringLiteral("当前您有3条新消息"))
        + "</p><script>document.write('<p>written</p>')</script></body></html>");
    WebBrowser browser;
    QCOMPARE(browser.url(), QStringLiteral("about:blank"));
    QVERIFY(!browser.isBusy());
    QStringList order;
    connect(&browser, &Browser::navigationComplete, this, [&](const QString &u) { order << "navigate " + u; });
    connect(&browser, &Browser::documentComplete, this, [&](const QString &u) {
        QVERIFY(!browser.isBusy());
        order << "document " + u;
    });
    QSignalSpy done(&browser, &Browser::documentComplete);
    browser.navigate(url);
    QVERIFY(browser.isBusy());
    QVERIFY(done.wait(30000));
    QCOMPARE(order, QStringList({"navigate " + url, "document " + url}));
    QCOMPARE(browser.url(), url);
    QVERIFY(browser.hasDocument());
    // bodyText puts a blank line between the two paragraphs, and the script-written paragraph is
    // part of the text.
    QCOMPARE(browser.bodyText(), QStringLiteral("当前您有3条新消息\n\nwritten"));

    browser.reload();
    QVERIFY(browser.isBusy());
    QVERIFY(done.wait(30000));
    QVERIFY(!browser.isBusy());

    QSignalSpy failed(&browser, &Browser::navigationFailed);
    // Following a good page, a missing file reports one failure and clears the document.
    browser.navigate(m_pages.url(QStringLiteral("missing.html")));
    QVERIFY(done.wait(30000));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!browser.hasDocument());
    QVERIFY(!browser.errorString().isEmpty());
}

void TestWebBrowser::windowOpenGivesWindowOfTheProgram()
{
    const QString url = m_pages.write(QStringLiteral("opener.html"),
        "<html><body><p>opener</p><script>window.open('second.html', 'w', 'width=400,height=300');"
        "</script></body></html>");
    WebBrowser browser;
    browser.widget()->show();
    QList<QUrl> asked;
    // The handler is connected before the load, because the script calls window.open while the
    // page loads.
    connect(&browser, &Browser::newWindowRequested, this,
            [&](NewWindowRequest *request) { asked << request->url; });
    QVERIFY(load(browser, url));
    // Nobody took the request, so the program opens its own popup window, not the desktop's
    // browser.
    QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 30000);
    // The handler saw the relative address resolved against the opener's folder.
    QCOMPARE(asked, QList<QUrl>{QUrl(m_pages.url(QStringLiteral("second.html")))});
    WebPopupWindow *popup = popups().constFirst();
    QVERIFY(popup->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(popup->browser()->url(), m_pages.url(QStringLiteral("second.html")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!popup->browser()->isBusy(), 30000);
    // The popup uses the opener's profile, so both share the same cookies and storage.
    QCOMPARE(popup->browser()->page()->profile(), browser.page()->profile());
    // The popup's title follows the title of the page loaded in it.
    QTRY_COMPARE_WITH_TIMEOUT(popup->windowTitle(), QStringLiteral("second"), 30000);

    // Its page's script closes it.
    QPointer<WebPopupWindow> watch(popup);
    // A script's window.close deletes the popup, which the QPointer shows.
    popup->browser()->page()->runJavaScript(QStringLiteral("window.close()"));
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 30000);
}

void TestWebBrowser::newWindowHandlerCancelsOrSupplies()
{
    const QString url = m_pages.write(QStringLiteral("opener2.html"),
        "<html><body><script>window.open('second.html');</script></body></html>");
    {
        WebBrowser browser;
        connect(&browser, &Browser::newWindowRequested, this,
                [](NewWindowRequest *request) { request->cancel = true; });
        QSignalSpy asked(&browser, &Browser::newWindowRequested);
        QVERIFY(load(browser, url));
        // window.open may run before load returns, so an earlier emission is accepted before
        // waiting for one.
        QVERIFY(asked.count() > 0 || asked.wait(30000));
        // A window would have been made while the request was answered.
        QVERIFY(popups().isEmpty());
    }
    {
        WebBrowser browser;
        WebBrowser target;
        connect(&browser, &Browser::newWindowRequested, this,
                [&](NewWindowRequest *request) { request->browser = &target; });
        QSignalSpy targetDone(&target, &Browser::documentComplete);
        QVERIFY(load(browser, url));
        QVERIFY(targetDone.count() > 0 || targetDone.wait(30000));
        QCOMPARE(target.url(), m_pages.url(QStringLiteral("second.html")));
        QVERIFY(popups().isEmpty());
    }
}

void TestWebBrowser::windowCloseRaisesCloseRequested_data()
{
    QTest::addColumn<bool>("afterNavigation");
    QTest::newRow("first page") << false;
    QTest::newRow("after a navigation") << true;
}

void TestWebBrowser::windowCloseRaisesCloseRequested()
{
    QFETCH(bool, afterNavigation);
    const QString closer = m_pages.write(QStringLiteral("closer.html"),
        "<html><body><p>closing</p><script>setTimeout(function(){ window.close(); }, 50);</script></body></html>");
    WebBrowser browser;
    browser.widget()->show();
    QSignalSpy closing(&browser, &Browser::closeRequested);
    // In the second row the browser already has a page in its history before the closing page
    // loads; closeRequested must come either way.
    if (afterNavigation)
        QVERIFY(load(browser, m_pages.url(QStringLiteral("second.html"))));
    browser.navigate(closer);
    QVERIFY(closing.wait(30000));
}

void TestWebBrowser::downloadLandsInDownloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The folder must be inside the temporary home. Otherwise the test would write into the real
    // user's download folder.
    QVERIFY2(folder.startsWith(m_home), qPrintable(folder));
    QByteArray content(200 * 1024, 'z');
    m_pages.write(QStringLiteral("report.bin"), content);
    const QString url = m_pages.write(QStringLiteral("links.html"),
        "<html><body><a id=l href=\"report.bin\" download>report</a>"
        "<script>document.getElementById('l').click();</script></body></html>");

    WebBrowser browser;
    browser.widget()->show();
    QSignalSpy finished(WebDownloads::instance(), &WebDownloads::downloadFinished);
    QVERIFY(load(browser, url));
    // The download may end while the page is still loading: the spy has it then already.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 30000);
    // The first argument is the saved path and the second is the success flag.
    QCOMPARE(finished.at(0).at(0).toString(), QDir(folder).filePath(QStringLiteral("report.bin")));
    QVERIFY(finished.at(0).at(1).toBool());
    QFile saved(QDir(folder).filePath(QStringLiteral("report.bin")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), content);
    // A download shows the shared progress window.
    QVERIFY(DownloadProgressWindow::instance()->isVisible());

    // The same file again does not overwrite the first.
    browser.reload();
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 2, 30000);
    // The second copy takes the first free counted name, so the first file stays intact.
    QCOMPARE(finished.at(1).at(0).toString(), QDir(folder).filePath(QStringLiteral("report (1).bin")));
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("report (1).bin"))));
    // The progress window is a shared instance and is closed so it does not stay open for later
    // tests.
    DownloadProgressWindow::instance()->close();
}

void TestWebBrowser::freeFileName_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << "a.doc" << "a.doc";
    // The counter goes before the last dot, so report.2024.xls becomes report.2024 (1).xls.
    QTest::newRow("taken") << QStringList{"a.doc"} << "a.doc" << "a (1).doc";
    QTest::newRow("taken twice") << QStringList{"a.doc", "a (1).doc"} << "a.doc" << "a (2).doc";
    QTest::newRow("dotted name") << QStringList{"report.2024.xls"} << "report.2024.xls" << "report.2024 (1).xls";
    // A name whose only dot is its first character gets the counter at the end.
    QTest::newRow("all suffix") << QStringList{".profile"} << ".profile" << ".profile (1)";
    QTest::newRow("no suffix") << QStringList{"readme"} << "readme" << "readme (1)";
    // Directory parts are dropped whether they are written with / or \, and only the last part is
    // kept.
    QTest::newRow("directories dropped") << QStringList() << "../../etc/passwd" << "passwd";
    QTest::newRow("backslash path") << QStringList() << "..\\x\\b.xls" << "b.xls";
    // An empty name and .. both become download.
    QTest::newRow("empty") << QStringList() << "" << "download";
    QTest::newRow("dot dot") << QStringList() << ".." << "download";
}

void TestWebBrowser::freeFileName()
{
    QFETCH(QStringList, present);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &p : present) {
        // Opening a file for writing creates an empty file, which is enough to mark a name as
        // taken.
        QFile f(dir.filePath(p));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(WebDownloads::freeFileName(dir.path(), name), expected);
}

void TestWebBrowser::mouseMoveAndSelection()
{
    WebBrowser browser;
    QWidget *view = browser.widget();
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(load(browser, m_pages.write(QStringLiteral("move.html"), "<html><body><p>move over me</p></body></html>")));
    QVERIFY(browser.selectedText().isEmpty());

    QSignalSpy moved(&browser, &Browser::mouseMoved);
    // Input goes to the view's focus proxy when it has one, otherwise to the view itself.
    QWidget *surface = view->focusProxy() ? view->focusProxy() : view;
    // QTRY evaluates the lambda again on each try. Each try moves one pixel further right, so
    // every move goes to a new position until one is reported.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        QTest::mouseMove(surface, QPoint(20 + moved.count(), 20));
        return moved.count() > 0;
    }(), 10000);

    // The selection is set by script inside the page, not by the mouse.
    browser.page()->runJavaScript(QStringLiteral("window.getSelection().selectAllChildren(document.body)"));
    // The page's selection reaches selectedText later, hence the retry.
    QTRY_COMPARE_WITH_TIMEOUT(browser.selectedText(), QStringLiteral("move over me"), 10000);
}

void TestWebBrowser::setupDecisions_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("disableSandbox");
    QTest::addColumn<bool>("gpuOff");
    QTest::addColumn<bool>("sandboxOffByUs"); // only where we run as root

    // An effective user id of 0 means root, the only case where the setup itself turns the sandbox
    // off.
    const bool root = geteuid() == 0;
    // No renderD* device node under /dev/dri means no GPU here, and the GPU is expected to be
    // turned off.
    const bool noGpuHere = QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << true << root;
    QTest::newRow("display") << QByteArray("xcb") << QByteArray() << QByteArray() << noGpuHere << root;
    // Once the flags already turn off the sandbox and the GPU, detect must not report either need
    // again.
    QTest::newRow("flags already say it")
        << QByteArray("offscreen") << QByteArray("--no-sandbox --disable-gpu") << QByteArray() << false << false;
    // Since the sandbox variable is already set, detect leaves the sandbox alone even as root.
    QTest::newRow("sandbox already off")
        << QByteArray("xcb") << QByteArray() << QByteArray("1") << noGpuHere << false;
}

void TestWebBrowser::setupDecisions()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, disableSandbox);
    QFETCH(bool, gpuOff);
    QFETCH(bool, sandboxOffByUs);

    // The three variables are saved, set for detect, and put back before any check, so a failing
    // comparison cannot leave them changed for later tests.
    const QByteArray keptPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray keptFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray keptSandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disableSandbox);
    const WebEngineSetup::Needs needs = WebEngineSetup::detect();
    qputenv("QT_QPA_PLATFORM", keptPlatform);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", keptFlags);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", keptSandbox);

    QCOMPARE(needs.disableGpu, gpuOff);
    // Whenever the GPU is turned off, a reason must be given.
    QVERIFY(!needs.gpuReason.isEmpty() || !gpuOff);
    // The sandbox result is checked only in rows where it is decided. As non-root with nothing
    // set, the row says nothing about it.
    if (sandboxOffByUs || !disableSandbox.isEmpty() || flags.contains("--no-sandbox"))
        QCOMPARE(needs.disableSandbox, sandboxOffByUs);
}

void TestWebBrowser::formPostAndNoCacheReachServer()
{
    QVERIFY(m_server.clearReceived());
    const QByteArray body = ServerRequests::accountBody(QStringLiteral("demo"), QStringLiteral("demo"));
    WebBrowser browser;
    QSignalSpy done(&browser, &Browser::documentComplete);
    // The same form post as in the light browser test, with the header string ending in LF CR.
    browser.navigate(ServerRequests::encodedAddress(ServerRequests::loginCheckAddress(m_server.baseAddress())), body,
                     "Content-Type: application/x-www-form-urlencoded\n\r");
    QVERIFY(done.wait(30000));
    QCOMPARE(browser.bodyText().trimmed(), QStringLiteral("25;演示用户"));
    QByteArray received = m_server.received(QStringLiteral("checkuser.jsp"));
    QVERIFY2(received.contains("POST /SYSTEMFILES/message/checkuser.jsp"), received.constData());
    QVERIFY2(received.contains("Content-Type: application/x-www-form-urlencoded"), received.constData());
    QVERIFY2(received.contains(body), received.constData());

    // The next request must carry a no-cache header even in the web engine.
    browser.navigate(m_server.url(QStringLiteral("help.html")).toString(), Browser::NoReadFromCache);
    QVERIFY(done.wait(30000));
    received = m_server.received(QStringLiteral("help.html"));
    QVERIFY2(received.contains("Cache-Control: no-cache"), received.constData());
}

void TestWebBrowser::newWindowSharesTheLogin()
{
    // The message page opens a session and lists the messages with links into
    // it that open new windows.
    QVERIFY(m_server.postMessage(QStringLiteral("demo"), QStringLiteral("sender"), QStringLiteral("cookie check")));
    QVERIFY(m_server.clearReceived());
    WebBrowser browser;
    browser.widget()->show();
    QVERIFY(load(browser, ServerRequests::encodedAddress(ServerRequests::messagePageAddress(
        m_server.baseAddress(), QStringLiteral("demo"), QStringLiteral("demo"), QDateTime::currentDateTime()))));
    QVERIFY2(browser.bodyText().contains(QStringLiteral("cookie check")), qPrintable(browser.bodyText()));

    // The script clicks the _blank link whose text contains the posted message.
    browser.page()->runJavaScript(QStringLiteral(
        "Array.from(document.querySelectorAll('a[target=_blank]'))"
        ".find(function (a) { return a.textContent.indexOf('cookie check') >= 0; }).click()"));
    QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 30000);
    WebBrowser *popup = popups().constFirst()->browser();
    // The popup's address may change after it opens, so the test waits until it shows the message
    // page.
    QTRY_VERIFY_WITH_TIMEOUT(popup->url().contains(QStringLiteral("showmessage.jsp")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(popup->hasDocument(), 30000);
    const QString text = popup->bodyText();
    QVERIFY2(text.contains(QStringLiteral("cookie check")), qPrintable(text));
    const QByteArray received = m_server.received(QStringLiteral("showmessage.jsp"));
    // A Cookie header on the popup's request shows that it used the opener's login session.
    QVERIFY2(received.contains("Cookie:"), received.constData());
}

int main(int argc, char **argv)
{
    // Downloads go to the user's folder: give the test a home of its own.
    QTemporaryDir home;
    // If no temporary home can be made, the run fails before anything can write into the real one.
    if (!home.isValid())
        return 1;
    // QStandardPaths derives the download folder from HOME. The XDG variables are removed so they
    // cannot point it anywhere else.
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOWNLOAD_DIR");
    // prepare is called before QApplication exists, so its settings are in place when the
    // application starts.
    WebEngineSetup::prepare();
    QApplication app(argc, argv);
    TestWebBrowser test(home.path());
    // The custom main replaces QTEST_MAIN so the environment above is set before the application
    // and the test object exist.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_browser.moc"

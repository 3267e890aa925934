// Lumeno's window inside this test, with the real web engine under Xvfb and deskmsg
// standing in for the agent on a private session bus: keys, the refresh that always asks
// and goes back to the start address, the clock, the page's own close, the swallowed
// close of the view, and the end when the agent is gone.
#include "lumeno_window.h"
#include "app_message_box.h"
#include "browser.h"
#include "clock.h"
#include "desk_bus.h"
#include "desktop_windows.h"
#include "event_wait.h"
#include "private_bus_main.h"
#include "stand_in_agent.h"
#include "web_browser.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QWebEnginePage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A page that writes every key it receives into its body: "^" marks Ctrl.
const char KeyPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>keys</title></head>
<body><div id="out">keys:</div><a id="next" href="second.html">next</a>
<script>
document.addEventListener('keydown', function (e) {
  document.getElementById('out').textContent += (e.ctrlKey ? '^' : '') + e.key;
});
</script></body></html>)";
const char SecondPage[] = "<html><body>second page</body></html>";
const char ClosingPage[] = "<html><body>closing<script>function bye(){window.close();}</script></body></html>";

} // namespace

class TestLumenoForm : public QObject
{
    Q_OBJECT

    QTemporaryDir pages;
    StandInAgent agent;

    QString pageUrl(const QString &name) const
    {
        return QUrl::fromLocalFile(pages.filePath(name)).toString();
    }

    static QWidget *pageWidget(LumenoWindow &form)
    {
        QWidget *view = form.browser()->widget();
        return view->focusProxy() ? view->focusProxy() : view;
    }

    static bool loaded(LumenoWindow &form)
    {
        return waitUntil([&] { return !form.browser()->isBusy() && form.browser()->hasDocument(); },
                         20000);
    }

private slots:
    void initTestCase()
    {
        if (!DeskBus::isAvailable())
            QSKIP("no session bus: run under scripts/with-desktop.sh");
        const std::pair<const char *, const char *> files[] = {
            {"keys.html", KeyPage}, {"second.html", SecondPage}, {"closing.html", ClosingPage}};
        for (const auto &[name, text] : files) {
            QFile file(pages.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        QVERIFY(agent.start({}));
        AppMessageBox::setHeadless(true);
    }

    void init() { AppMessageBox::clearShownBoxes(); }
    void cleanup() { Clock::setSource({}); }

    void captionFromArguments_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("address only") << QString() << QStringLiteral("Pellaro--WEB访问");
        QTest::newRow("with caption") << QStringLiteral("公告") << QStringLiteral("公告");
    }
    void captionFromArguments()
    {
        QFETCH(QString, caption);
        QFETCH(QString, title);
        LumenoWindow form(new WebBrowser, {pageUrl("second.html"), caption});
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(form.popupMenu()->actions().last()->text(), QStringLiteral("退出 ") + title);
        QCOMPARE(form.size(), QSize(711, 522));
        QVERIFY(form.panelText(0).isEmpty() && form.panelText(1).isEmpty());
        QTRY_VERIFY(!DeskBus::findWindow(QStringLiteral("Tfrm_Lumeno"), title).isNull());
    }

    // F5 asks before it reloads; N with Ctrl never reaches the page, the letters do.
    void keys()
    {
        LumenoWindow form(new WebBrowser, {pageUrl("keys.html"), {}});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Framed by the window manager, the whole window lies inside the work area.
        const DesktopWindows::Window shown = DesktopWindows::framedWindow(form.winId());
        QVERIFY(shown.found);
        QVERIFY(DesktopWindows::workArea().contains(shown.frame()));

        QVERIFY(loaded(form));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget *page = pageWidget(form);
        page->setFocus();

        QTest::keyClick(page, Qt::Key_N);
        QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(page, Qt::Key_X);
        // The page sees the Ctrl key go down, never the N that comes with it.
        const QRegularExpression typed(QStringLiteral("keys:n(\\^Control)*x"));
        QTRY_VERIFY2_WITH_TIMEOUT(typed.match(form.browser()->bodyText()).hasMatch(),
                                  qPrintable(form.browser()->bodyText()), 10000);

        AppMessageBox::setNextAnswer(AppMessageBox::IdCancel);
        QTest::keyClick(page, Qt::Key_F5);
        QTRY_COMPARE(AppMessageBox::shownBoxes().size(), 1);
        QCOMPARE(AppMessageBox::shownBoxes().first().text, QStringLiteral("确定要刷新当前程序吗？"));
        // Cancel: the page was not loaded again, so what was typed is still there.
        waitFor(300);
        QVERIFY(typed.match(form.browser()->bodyText()).hasMatch());
    }

    // Refresh goes back to the address of the command line, not to the page now shown,
    // and sends the agent nothing.
    void refreshReturnsToTheStartAddress()
    {
        LumenoWindow form(new WebBrowser, {pageUrl("keys.html"), {}});
        form.show();
        QVERIFY(loaded(form));
        form.browser()->navigate(pageUrl("second.html"));
        QTRY_VERIFY(form.browser()->bodyText().contains(QStringLiteral("second page")));

        const int receivedBefore = agent.received().size();
        const QDateTime before = form.navStart();
        AppMessageBox::setNextAnswer(AppMessageBox::IdOk);
        QVERIFY(form.refresh(true));
        QCOMPARE(form.browser()->url(), pageUrl("keys.html"));
        QVERIFY(form.navStart() >= before);
        QVERIFY(form.isClockRunning());
        waitFor(300);
        QCOMPARE(agent.received().size(), receivedBefore);
    }

    // The fourth panel counts from the last navigation's start, in seconds and then in
    // minutes.
    void clock()
    {
        LumenoWindow form(new WebBrowser, {pageUrl("second.html"), {}});
        const QDateTime start = form.navStart();
        Clock::setSource([start] { return start.addMSecs(61000); });
        QTRY_VERIFY_WITH_TIMEOUT(!form.panelText(3).isEmpty(), 5000);
        QCOMPARE(form.panelText(3), QStringLiteral("当前时间:")
                                        + start.addMSecs(61000).toString("yyyy-MM-dd hh:mm:ss")
                                        + QStringLiteral("       已经运行 1分1.00"));
    }

    // A page that closes its window closes the viewer; a close addressed to the view
    // alone is swallowed with a warning and the page stays.
    void closes()
    {
        LumenoWindow form(new WebBrowser, {pageUrl("closing.html"), {}});
        QSignalSpy quit(&form, &CompanionWindow::quitRequested);
        form.show();
        QVERIFY(loaded(form));

        QVERIFY(!form.browser()->widget()->close());
        QTRY_COMPARE(AppMessageBox::shownBoxes().size(), 1);
        QCOMPARE(AppMessageBox::shownBoxes().first().text, QStringLiteral("CommandStateChange"));
        QCOMPARE(AppMessageBox::shownBoxes().first().flags,
                 unsigned(AppMessageBox::MbOk | AppMessageBox::MbIconWarning));
        QVERIFY(form.browser()->widget()->isVisible());
        QCOMPARE(quit.count(), 0);

        auto *web = qobject_cast<WebBrowser *>(form.browser());
        QVERIFY(web);
        web->page()->runJavaScript(QStringLiteral("bye()"));
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 10000);
        QVERIFY(!form.isVisible());
        QVERIFY(!form.isClockRunning());
    }

    // Without the agent's window the viewer closes at its next clock tick.
    void closesWhenTheAgentIsGone()
    {
        LumenoWindow form(new WebBrowser, {pageUrl("second.html"), {}});
        QSignalSpy quit(&form, &CompanionWindow::quitRequested);
        form.show();
        waitFor(2 * CompanionWindow::ClockIntervalMs);
        QCOMPARE(quit.count(), 0); // the stand-in is there
        agent.terminate();
        QVERIFY(agent.waitForEnd(10000));
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 10000);
        QVERIFY(!form.isClockRunning());
    }
};

PELLARO_PRIVATE_BUS_MAIN(TestLumenoForm)
#include "tst_lumeno_window.moc"

// Prints the resident memory (VmRSS) of a small program that shows one light
// browser view the size of the agent's message window: before any browser, with
// a message page loaded, after 200 further loads (it must not grow), after a
// 50 MB answer (cut at the engine's cap) and after the next small page. The agent
// restarts itself at 50 MB, so these figures have to stay well below that.
//
// Run on a display or with QT_QPA_PLATFORM=offscreen.

#include "light_browser.h"

#include <QApplication>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return -1;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return QUrl::fromLocalFile(file.fileName()).toString();
}

bool load(LightBrowser &browser, const QString &url)
{
    QEventLoop loop;
    bool done = false;
    QObject::connect(&browser, &Browser::documentComplete, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    browser.navigate(url);
    loop.exec();
    return done;
}

void print(const char *what, double mb)
{
    std::printf("%-48s %7.1f MB\n", what, mb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;

    QByteArray message = "<html><head><meta charset=gbk></head><body><table>";
    for (int i = 0; i < 20; ++i)
        message += "<tr><td><a href=\"detail.jsp?id=" + QByteArray::number(i)
            + "\" target=\"_blank\">\xcd\xa8\xd6\xaa " + QByteArray::number(i)
            + "</a></td><td>2024-01-01 08:00</td></tr>";
    message += "</table></body></html>";
    const QString page = writeFile(dir, QStringLiteral("message.html"), message);

    QByteArray big;
    big.reserve(50 * 1024 * 1024);
    const QByteArray line = "<p>0123456789 abcdefghij \xcd\xa8\xd6\xaa 0123456789</p>\n";
    while (big.size() < 50 * 1024 * 1024)
        big += line;
    const QString bigPage = writeFile(dir, QStringLiteral("big.html"), big);
    big = QByteArray();

    print("application only", residentMB());
    {
        LightBrowser browser;
        QWidget *view = browser.widget();
        view->resize(250, 156);
        view->show();
        if (!load(browser, page))
            return 1;
        app.processEvents();
        print("one view, message page loaded", residentMB());

        for (int i = 0; i < 200; ++i) {
            if (!load(browser, page))
                return 1;
        }
        app.processEvents();
        print("after 200 more loads of the page", residentMB());

        if (!load(browser, bigPage))
            return 1;
        app.processEvents();
        print(browser.isTruncated() ? "after a 50 MB answer (cut)" : "after a 50 MB answer (NOT cut)",
              residentMB());

        if (!load(browser, page))
            return 1;
        app.processEvents();
        print("after the next message page", residentMB());

        // A hidden request as the agent makes it: no view.
        LightBrowser hidden;
        if (!load(hidden, page))
            return 1;
        print("plus one hidden request browser", residentMB());
    }
    print("browsers deleted", residentMB());
    return 0;
}

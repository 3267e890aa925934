// bench_agent [--minutes M] [--message-every S] [--themes LIST] [--idle-seconds S] [--slow-seconds S]
//
// Runs the real Nimbra (from a temporary portable directory, as the demo user) against the
// demo OA server under the current display (scripts/with-desktop.sh), one copy per platform
// theme side by side (default "default,gtk": Qt's own theme, and the GTK theme that Qt
// loads on GNOME and similar desktops), and prints for each:
//   - its resident memory (VmRSS) and its own memory as its watchdog measures it (the
//     private anonymous and shared-anonymous pages, RssAnon + RssShmem), with the
//     file-backed part and the proportional share PSS, after 1 minute and at the end of
//     M minutes while a new message arrives every S seconds (default 10 minutes, 30 s);
//     --minutes 60 is the hour-long run;
//   - how often it restarted itself;
//   - its processor time over an idle spell (default 60 s: no new messages, window hidden);
//   - its processor time while a poll waits for a page the server delays (default 20 s).
// An idle or slow spell of 0 seconds is left out. E.g. --minutes 2 --idle-seconds 20
// --slow-seconds 10 is short.
#include "agent_fixture.h"
#include "demo_server.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {

struct Memory
{
    double rssMB = 0, ownMB = 0, anonMB = 0, shmemMB = 0, fileMB = 0, pssMB = 0;
};

double kbField(const QByteArray &text, const QByteArray &name)
{
    const qsizetype at = text.indexOf('\n' + name + ':');
    if (at < 0)
        return 0;
    return text.mid(at + name.size() + 2).simplified().split(' ').value(0).toDouble() / 1024.0;
}

Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = '\n' + status.readAll();
        m.rssMB = kbField(text, "VmRSS");
        m.anonMB = kbField(text, "RssAnon");
        m.shmemMB = kbField(text, "RssShmem");
        m.fileMB = kbField(text, "RssFile");
        m.ownMB = m.anonMB + m.shmemMB;
    }
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly))
        m.pssMB = kbField('\n' + rollup.readAll(), "Pss");
    return m;
}

// User plus system time of the process, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

void print(const QString &theme, const QString &label, const Memory &m)
{
    std::printf("%-8s %-22s RSS %6.1f MB  own %5.1f MB  (anonymous %5.1f MB, shared anonymous %4.1f MB, "
                "file-backed %5.1f MB, PSS %5.1f MB)\n",
                qPrintable(theme), qPrintable(label), m.rssMB, m.ownMB, m.anonMB, m.shmemMB, m.fileMB, m.pssMB);
    std::fflush(stdout);
}

bool mapsLibrary(qint64 pid, const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// One agent with its own server, under one platform theme.
struct Run
{
    QString theme;
    DemoServer server;
    AgentFixture agent;
    qint64 pid = 0;
    int posted = 0;
    int restarts = 0;
};

bool start(Run &run, int timeOut)
{
    if (!run.server.start()) {
        std::fprintf(stderr, "bench_agent: %s\n", qPrintable(run.server.errorString()));
        return false;
    }
    // Qt picks its theme from the desktop's name; the default theme is the one without.
    run.agent.setEnvironment(QStringLiteral("QT_QPA_PLATFORMTHEME"), {});
    run.agent.setEnvironment(QStringLiteral("DESKTOP_SESSION"), {});
    run.agent.setEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"),
                             run.theme == QLatin1String("gtk") ? QStringLiteral("GNOME") : QString());
    AgentFixture::Options options;
    options.timeOut = timeOut;
    if (!run.agent.prepare(run.server.baseAddress(), QStringLiteral("demo"), QStringLiteral("demo"), options)
        || !run.agent.start() || !run.agent.waitForLog("started; online true logged in true", 60000)) {
        std::fprintf(stderr, "bench_agent: the agent did not start: %s\n%s\n",
                     qPrintable(run.agent.errorString()), run.agent.log().constData());
        return false;
    }
    run.pid = run.agent.pid();
    std::printf("%-8s Nimbra pid %lld against %s%s\n", qPrintable(run.theme), run.pid,
                qPrintable(run.server.baseAddress()),
                mapsLibrary(run.pid, "libqgtk3") ? " (GTK theme loaded)" : "");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("Length of the message run."),
                      QStringLiteral("M"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("message-every"), QStringLiteral("Seconds between new messages."),
                      QStringLiteral("S"), QStringLiteral("30")});
    parser.addOption({QStringLiteral("themes"), QStringLiteral("Platform themes, one agent each: default, gtk."),
                      QStringLiteral("LIST"), QStringLiteral("default,gtk")});
    parser.addOption({QStringLiteral("idle-seconds"), QStringLiteral("Length of the idle spell."),
                      QStringLiteral("S"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("slow-seconds"), QStringLiteral("Delay of the slow page."),
                      QStringLiteral("S"), QStringLiteral("20")});
    parser.process(app);
    const double minutes = parser.value(QStringLiteral("minutes")).toDouble();
    const int every = parser.value(QStringLiteral("message-every")).toInt();
    const int idle = parser.value(QStringLiteral("idle-seconds")).toInt();
    const int slow = parser.value(QStringLiteral("slow-seconds")).toInt();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_agent: needs a display; run under scripts/with-desktop.sh\n");
        return 1;
    }

    std::vector<std::unique_ptr<Run>> runs;
    for (const QString &theme : parser.value(QStringLiteral("themes")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        runs.push_back(std::make_unique<Run>());
        runs.back()->theme = theme.trimmed();
        if (!start(*runs.back(), slow + 15))
            return 1;
    }
    std::printf("a new message every %d s for %.1f min\n", every, minutes);

    QElapsedTimer clock;
    clock.start();
    const qint64 runMs = qint64(minutes * 60000);
    qint64 nextMessage = 0;
    bool oneMinutePrinted = false;
    while (clock.elapsed() < runMs) {
        if (clock.elapsed() >= nextMessage) {
            for (auto &run : runs)
                run->server.postMessage(QStringLiteral("demo"), QStringLiteral("bench"),
                                        QStringLiteral("消息 %1").arg(++run->posted));
            nextMessage += every * 1000;
        }
        if (!oneMinutePrinted && clock.elapsed() >= 60000) {
            for (auto &run : runs)
                print(run->theme, QStringLiteral("after 1 minute:"), memoryOf(run->pid));
            oneMinutePrinted = true;
        }
        QTest::qWait(500);
        for (auto &run : runs) {
            // A copy that restarted itself goes on as a process of its own.
            const QList<qint64> copies = run->agent.agentProcesses();
            if (copies.contains(run->pid))
                continue;
            if (copies.isEmpty()) {
                std::fprintf(stderr, "bench_agent: the agent (%s) ended\n%s\n", qPrintable(run->theme),
                             run->agent.log().constData());
                return 1;
            }
            run->pid = copies.last();
            ++run->restarts;
        }
    }
    for (auto &run : runs) {
        print(run->theme, QStringLiteral("after %1 minutes:").arg(minutes), memoryOf(run->pid));
        std::printf("%-8s messages posted %d, windows shown %d, restarts %d (logged %d)\n",
                    qPrintable(run->theme), run->posted, run->agent.logCount("message window shown"),
                    run->restarts, run->agent.errorCount(QStringLiteral("内存占用过大")));
    }

    if (idle > 0) {
        // Idle: no new messages; the windows hide after their countdown first.
        for (auto &run : runs)
            if (!run->agent.waitForLog("message window hidden", 45000,
                                       run->agent.log().lastIndexOf("message window shown")))
                std::printf("%-8s (the message window did not hide)\n", qPrintable(run->theme));
        QTest::qWait(2000);
        std::vector<double> before;
        for (auto &run : runs)
            before.push_back(cpuSeconds(run->pid));
        QTest::qWait(idle * 1000);
        for (size_t i = 0; i < runs.size(); ++i) {
            const double used = cpuSeconds(runs[i]->pid) - before[i];
            std::printf("%-8s idle %d s: processor time %.3f s = %.3f %%\n", qPrintable(runs[i]->theme),
                        idle, used, 100.0 * used / idle);
        }
    }

    if (slow > 0) {
        // A poll that waits for a slow page: the count page answers after `slow` seconds.
        for (auto &run : runs) {
            run->server.setFault(QStringLiteral("checkuserhints.jsp"), QStringLiteral("delay"),
                                 QString::number(slow * 1000), 1);
            const qsizetype mark = run->server.received("checkuserhints.jsp").count("=== ");
            if (!QTest::qWaitFor([&] { return run->server.received("checkuserhints.jsp").count("=== ") > mark; },
                                 30000))
                std::printf("%-8s (no poll reached the slow page)\n", qPrintable(run->theme));
            const double before = cpuSeconds(run->pid);
            QElapsedTimer waited;
            waited.start();
            QTest::qWait(qMax(1, slow - 1) * 1000);
            const double used = cpuSeconds(run->pid) - before;
            const double seconds = waited.elapsed() / 1000.0;
            std::printf("%-8s waiting %.1f s for a slow page: processor time %.3f s = %.3f %%\n",
                        qPrintable(run->theme), seconds, used, 100.0 * used / seconds);
        }
    }
    for (auto &run : runs)
        print(run->theme, QStringLiteral("at the end:"), memoryOf(run->pid));
    return 0;
}

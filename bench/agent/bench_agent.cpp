// bench_agent [--minutes M] [--message-every S] [--idle-seconds S] [--slow-seconds S]
//
// Runs the real Nimbra (from a temporary portable directory, as the demo user) against the
// demo OA server under the current display (scripts/with-desktop.sh) and prints:
//   - its resident memory (VmRSS, with the anonymous and file-backed parts and the
//     proportional share PSS) after 1 minute and at the end of M minutes while a new
//     message arrives every S seconds (default 10 minutes, 30 s);
//   - its processor time over an idle spell (default 60 s: no new messages, window hidden);
//   - its processor time while a poll waits for a page the server delays (default 20 s).
// Defaults are the full run; e.g. --minutes 2 --idle-seconds 20 --slow-seconds 10 is short.
#include "agent_fixture.h"
#include "demo_server.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

struct Memory
{
    double rssMB = 0, anonMB = 0, fileMB = 0, pssMB = 0;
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
        m.fileMB = kbField(text, "RssFile");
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

void print(const char *label, const Memory &m)
{
    std::printf("%-34s RSS %6.1f MB  (anonymous %5.1f MB, file-backed %5.1f MB, PSS %5.1f MB)\n",
                label, m.rssMB, m.anonMB, m.fileMB, m.pssMB);
    std::fflush(stdout);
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

    DemoServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_agent: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    AgentFixture agent;
    AgentFixture::Options options;
    options.timeOut = slow + 15;
    if (!agent.prepare(server.baseAddress(), QStringLiteral("demo"), QStringLiteral("demo"), options)
        || !agent.start() || !agent.waitForLog("started; online true logged in true", 60000)) {
        std::fprintf(stderr, "bench_agent: the agent did not start: %s\n%s\n",
                     qPrintable(agent.errorString()), agent.log().constData());
        return 1;
    }
    const qint64 pid = agent.pid();
    std::printf("Nimbra pid %lld against %s; a new message every %d s for %.1f min\n",
                pid, qPrintable(server.baseAddress()), every, minutes);

    QElapsedTimer clock;
    clock.start();
    const qint64 runMs = qint64(minutes * 60000);
    qint64 nextMessage = 0;
    bool oneMinutePrinted = false;
    int posted = 0;
    while (clock.elapsed() < runMs) {
        if (clock.elapsed() >= nextMessage) {
            server.postMessage(QStringLiteral("demo"), QStringLiteral("bench"),
                               QStringLiteral("消息 %1").arg(++posted));
            nextMessage += every * 1000;
        }
        if (!oneMinutePrinted && clock.elapsed() >= 60000) {
            print("after 1 minute:", memoryOf(pid));
            oneMinutePrinted = true;
        }
        QTest::qWait(500);
        if (!agent.isRunning()) {
            std::fprintf(stderr, "bench_agent: the agent ended\n%s\n", agent.log().constData());
            return 1;
        }
    }
    print(qPrintable(QStringLiteral("after %1 minutes:").arg(minutes)), memoryOf(pid));
    std::printf("messages posted %d, windows shown %d, restarts %d\n", posted,
                agent.logCount("message window shown"),
                agent.errorCount(QStringLiteral("内存占用过大")));

    // Idle: no new messages; the window hides after its countdown first.
    if (!agent.waitForLog("message window hidden", 45000,
                          agent.log().lastIndexOf("message window shown")))
        std::printf("(the message window did not hide)\n");
    QTest::qWait(2000);
    double before = cpuSeconds(pid);
    QTest::qWait(idle * 1000);
    double used = cpuSeconds(pid) - before;
    std::printf("idle %d s: processor time %.3f s = %.3f %%\n", idle, used, 100.0 * used / idle);

    // A poll that waits for a slow page: the count page answers after `slow` seconds.
    server.setFault(QStringLiteral("checkuserhints.jsp"), QStringLiteral("delay"),
                    QString::number(slow * 1000), 1);
    const qsizetype mark = server.received("checkuserhints.jsp").count("=== ");
    if (!QTest::qWaitFor([&] { return server.received("checkuserhints.jsp").count("=== ") > mark; },
                         30000))
        std::printf("(no poll reached the slow page)\n");
    before = cpuSeconds(pid);
    QElapsedTimer waited;
    waited.start();
    QTest::qWait(qMax(1, slow - 1) * 1000);
    used = cpuSeconds(pid) - before;
    const double seconds = waited.elapsed() / 1000.0;
    std::printf("waiting %.1f s for a slow page: processor time %.3f s = %.3f %%\n", seconds, used,
                100.0 * used / seconds);
    print("at the end:", memoryOf(pid));
    return 0;
}

/*
 * Runs the deskmsg program as a child process and turns its standard output into lines. Each line
 * is kept in m_lines and also announced through lineRead. serve and run start the program, then
 * block inside local event loops so that the output signal keeps being delivered. waitForLine
 * searches the collected lines for a prefix, and field picks a name=value part out of one line.
 * Lines pile up for the object's whole life, so a later search also sees lines that came earlier.
 */
#include "desk_peer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

DeskPeer::DeskPeer(QObject *parent) : QObject(parent)
{
    m_process.setProgram(QStringLiteral(PELLARO_BIN_DIR "/deskmsg"));
    // Separate channels keep standard error out of the line buffer, so only standard output is
    // parsed.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &DeskPeer::readLines);
}

DeskPeer::~DeskPeer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void DeskPeer::start(const QStringList &arguments)
{
    m_process.setArguments(arguments);
    m_process.start();
}

DeskHandle DeskPeer::serve(const QStringList &arguments)
{
    start(QStringList{QStringLiteral("serve")} + arguments);
    const QString ready = waitForLine(QStringLiteral("ready "));
    // mid(6) drops the six characters of "ready " that were waited for. If no such line came in
    // time, fromString gets an empty string.
    return DeskHandle::fromString(ready.mid(6));
}

int DeskPeer::run(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    QEventLoop loop;
    connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // If the process already ended or never started, finished has already fired, so exec would
    // only return at the timeout.
    if (m_process.state() != QProcess::NotRunning)
        loop.exec();
    // Drains output that was not read before finished ended the loop.
    readLines();
    // -1 stands for a program still running when the time limit was reached.
    return m_process.state() == QProcess::NotRunning ? m_process.exitCode() : -1;
}

QString DeskPeer::waitForLine(const QString &prefix, int timeoutMs)
{
    auto find = [&]() -> QString {
        for (const QString &line : m_lines) {
            if (line.startsWith(prefix))
                return line;
        }
        return {};
    };
    QElapsedTimer clock;
    clock.start();
    QString found = find();
    // The loop stops on a match, when the time is up, or once the process is no longer running.
    while (found.isEmpty() && clock.elapsed() < timeoutMs
           && m_process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        connect(this, &DeskPeer::lineRead, &loop, &QEventLoop::quit);
        connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Waits only for what remains of the limit: with timeoutMs 10000 and 3000 elapsed, the
        // timer gets 7000.
        QTimer::singleShot(int(timeoutMs - clock.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
        found = find();
    }
    readLines();
    // The last read may have added the matching line after the process ended, so the search is
    // repeated.
    return found.isEmpty() ? find() : found;
}

QString DeskPeer::field(const QString &line, const QString &name)
{
    const QString key = name + QLatin1Char('=');
    // For example, field("received len=3 sha256=ab", "len") gives "3". The first matching part
    // wins, and a missing name gives an empty string.
    for (const QString &part : line.split(QLatin1Char(' '))) {
        if (part.startsWith(key))
            return part.mid(key.size());
    }
    return {};
}

void DeskPeer::readLines()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        // A trailing part with no newline stays in m_partial and does not become a line.
        const QString line = QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
        m_lines.append(line);
        emit lineRead(line);
    }
}

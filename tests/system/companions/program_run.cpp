/*
 * Runs a program with its standard output and standard error merged and collects its complete
 * output lines. It also records the time the program ended, counted from its start. waitForLine
 * and waitForEnd poll this state through waitUntil from event_wait.h. The finished handler reads
 * what output remains, so the last lines are there by the time the end is seen.
 */
#include "program_run.h"

#include "event_wait.h"

#include <QProcessEnvironment>

ProgramRun::ProgramRun(QObject *parent)
    : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyRead, this, &ProgramRun::readLines);
    connect(&m_process, &QProcess::finished, this, [this] {
        // Milliseconds from start to finish, measured on the clock started in start.
        m_endedAt = m_clock.elapsed();
        readLines();
    });
}

ProgramRun::~ProgramRun()
{
    // Asks the program to end first, and kills it only if it has not ended within 5 s.
    if (isRunning()) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

void ProgramRun::start(const QString &program, const QStringList &arguments,
                       const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environment) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // The entry is split at its first '=', so the value may contain more of them. Each entry
        // overrides the variable of the same name in the system environment.
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    start(program, arguments, env);
}

void ProgramRun::start(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    // The clock starts right before launch, so m_endedAt measures the run from its start.
    m_clock.start();
    m_process.start(program, arguments);
}

void ProgramRun::readLines()
{
    m_partial += m_process.readAll();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
        m_lines.append(line);
    }
}

bool ProgramRun::hasLine(const QString &text) const
{
    for (const QString &line : m_lines) {
        // Matches text anywhere in a line, not only as a prefix.
        if (line.contains(text))
            return true;
    }
    return false;
}

QString ProgramRun::waitForLine(const QString &text, int timeoutMs)
{
    QString found;
    waitUntil(
        [&] {
            for (const QString &line : std::as_const(m_lines)) {
                if (line.contains(text)) {
                    found = line;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    // Empty when no line matched within the time limit.
    return found;
}

bool ProgramRun::waitForEnd(int timeoutMs)
{
    return waitUntil([this] { return !isRunning(); }, timeoutMs);
}

void ProgramRun::terminate()
{
    m_process.terminate();
}

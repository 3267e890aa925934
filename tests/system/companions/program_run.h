#pragma once
// One program of the suite started by a test: its output (stdout and stderr together) is
// read line by line as it comes, so a test can wait for a line while the program runs.
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

class ProgramRun : public QObject
{
    Q_OBJECT
public:
    explicit ProgramRun(QObject *parent = nullptr);
    ~ProgramRun() override; // ends the program when it still runs

    // environment: "NAME=value" entries added to this process's environment.
    void start(const QString &program, const QStringList &arguments,
               const QStringList &environment = {});
    void start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment);

    // Waits for a line that contains text; returns it, or an empty string.
    QString waitForLine(const QString &text, int timeoutMs = 20000);
    bool hasLine(const QString &text) const;
    QStringList lines() const { return m_lines; }
    QString output() const { return m_lines.join(QLatin1Char('\n')); }

    // Waits for the end; true when it ended within timeoutMs.
    bool waitForEnd(int timeoutMs);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    // Milliseconds since start().
    qint64 elapsed() const { return m_clock.elapsed(); }
    // When the program ended, in milliseconds since start(); -1 while it runs.
    qint64 endedAt() const { return m_endedAt; }
    qint64 pid() const { return m_process.processId(); }
    void terminate();

private:
    void readLines();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    QElapsedTimer m_clock;
    qint64 m_endedAt = -1;
};

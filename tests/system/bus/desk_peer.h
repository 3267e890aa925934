#pragma once
#include "desk_handle.h"

#include <QProcess>
#include <QStringList>

// A deskmsg process as the other end of an exchange: its output is read line by line as
// it comes, so a test can wait for one line while its own bus call is still running.
class DeskPeer : public QObject
{
    Q_OBJECT
public:
    explicit DeskPeer(QObject *parent = nullptr);
    ~DeskPeer() override;

    void start(const QStringList &arguments);
    // Starts "deskmsg serve" and waits until its window is registered.
    DeskHandle serve(const QStringList &arguments);
    // Runs deskmsg to its end and returns its exit code.
    int run(const QStringList &arguments, int timeoutMs = 30000);

    // The first line beginning with prefix, waiting for it up to timeoutMs.
    QString waitForLine(const QString &prefix, int timeoutMs = 10000);
    QStringList lines() const { return m_lines; }
    QProcess &process() { return m_process; }

    // A field "name=value" of a "received" line.
    static QString field(const QString &line, const QString &name);

signals:
    void lineRead(const QString &line);

private:
    void readLines();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
};

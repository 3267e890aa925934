#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a signal of the event loop (a socket pair that the
// signal handler writes to), so that a logout or Ctrl+C ends the program through its
// normal shutdown and never in the middle of writing a file.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

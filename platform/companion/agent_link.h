#pragma once

#include "desk_handle.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

// What a companion program knows of the agent: its main window on the desktop bus,
// found by class alone, and the page-load samples it is sent.
namespace AgentLink {

inline constexpr char AgentWindowClass[] = "TFrm_mivomain";

DeskHandle FindAgentWindow();
bool AgentWindowPresent();

// Sends the load time to the agent's window, when there is one, as the text
// "#0.00" (a SpeedSample); no reply follows. Returns the text, which the caller
// also shows. `from` names the sending window.
QByteArray SendSpeedSample(double seconds, const DeskHandle &from = {});

} // namespace AgentLink

// Looks for the agent's window every 1.5 seconds and reports once when it is gone.
// For companion windows that have no clock of their own to do it on.
class AgentWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1500;

    explicit AgentWatch(QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

signals:
    // The watch has stopped; the companion closes.
    void agentGone();

private:
    void check();

    QTimer m_timer;
};

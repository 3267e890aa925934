#pragma once

#include "desk_handle.h"

#include <QByteArray>

// What a companion program knows of the agent: its main window on the desktop bus,
// found by class alone (the companions' clock looks for it every 1.5 seconds and closes
// them when it is gone), and the page-load samples it is sent.
namespace AgentLink {

DeskHandle findAgentWindow();
bool agentWindowPresent();

// Sends the load time to the agent's window, when there is one, as the text
// "#0.00" (a SpeedSample); no reply follows. Returns the text, which the caller
// also shows. `from` names the sending window.
QByteArray sendSpeedSample(double seconds, const DeskHandle &from = {});

} // namespace AgentLink

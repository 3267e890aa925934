/*
 * Finds the agent's main window on the desktop bus by class name alone and sends it load-time
 * samples. Each lookup asks the bus afresh; nothing is cached here.
 */
#include "agent_link.h"

#include "bus_classes.h"
#include "companion_log.h"
#include "credential_texts.h"
#include "desk_bus.h"

namespace AgentLink {

DeskHandle findAgentWindow()
{
    return DeskBus::findWindow(QString::fromLatin1(BusClass::Agent));
}

bool agentWindowPresent()
{
    return !findAgentWindow().isNull();
}

QByteArray sendSpeedSample(double seconds, const DeskHandle &from)
{
    const QByteArray text = speedSampleText(seconds);
    const DeskHandle agent = findAgentWindow();
    if (agent.isNull()) {
        qCDebug(lcCompanion) << "no agent window for the speed sample" << text;
        return text;
    }
    // A failed send is only logged, and the text is returned either way.
    const DeskBus::SendResult result = DeskBus::sendCopyData(agent, text, from);
    if (result != DeskBus::SendResult::Delivered)
        qCWarning(lcCompanion) << "speed sample not delivered:" << DeskBus::describe(result);
    return text;
}

} // namespace AgentLink

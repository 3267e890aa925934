#include "agent_link.h"

#include "companion_log.h"
#include "credential_texts.h"
#include "desk_bus.h"

namespace AgentLink {

DeskHandle FindAgentWindow()
{
    return DeskBus::findWindow(QString::fromLatin1(AgentWindowClass));
}

bool AgentWindowPresent()
{
    return !FindAgentWindow().isNull();
}

QByteArray SendSpeedSample(double seconds, const DeskHandle &from)
{
    const QByteArray text = speedSampleText(seconds);
    const DeskHandle agent = FindAgentWindow();
    if (agent.isNull()) {
        qCDebug(lcCompanion) << "no agent window for the speed sample" << text;
        return text;
    }
    const DeskBus::SendResult result = DeskBus::sendCopyData(agent, text, from);
    if (result != DeskBus::SendResult::Delivered)
        qCWarning(lcCompanion) << "speed sample not delivered:" << DeskBus::describe(result);
    return text;
}

} // namespace AgentLink

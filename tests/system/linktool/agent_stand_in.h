#pragma once
// The agent's window on the session bus, played by "deskmsg serve": a window of class
// TFrm_mivomain that answers every text it receives with one credential reply, sent
// as the agent sends it, to the link tool's window of the given caption.

#include "credential_texts.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

class AgentStandIn
{
public:
    AgentStandIn() = default;
    ~AgentStandIn();
    AgentStandIn(const AgentStandIn &) = delete;
    AgentStandIn &operator=(const AgentStandIn &) = delete;

    // Registers the window and waits until it is on the bus.
    bool start(const CredentialReply &reply, const QString &replyCaption);
    void stop();
    // The texts the window received, GBK decoded, in order.
    QStringList received();
    // How many replies reached the link tool's window.
    int repliesDelivered();
    QString errorString() const { return m_error; }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_error;
};

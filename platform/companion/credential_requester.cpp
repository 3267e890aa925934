#include "credential_requester.h"

#include "agent_link.h"
#include "companion_log.h"
#include "desk_bus.h"
#include "desk_window.h"
#include "event_wait.h"


CredentialRequester::CredentialRequester(DeskWindow *window, StatusTextFunction statusText,
                                         QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_statusText(statusText)
{
    Q_ASSERT(window && statusText);
    connect(window, &DeskWindow::copyDataReceived, this,
            [this](const DeskCopyData &message) { parseCredentialReply(message.text()); });
}

bool CredentialRequester::requestCredentials(const char *marker)
{
    if (!m_window) // the window went away: nothing to answer to
        return false;
    const QByteArray request = credentialRequest(marker, m_window->caption());
    const DeskHandle agent = AgentLink::findAgentWindow();
    m_credentials.authenticated = false;
    m_requesting = true;

    if (agent.isNull()) {
        qCInfo(lcCompanionCredentials) << "no agent window; waiting for a reply all the same";
    } else {
        // The agent answers from inside its handler: in the normal case the reply has
        // been parsed by the time the send returns. Its own limit keeps a hung agent
        // from holding the companion longer than the wait that follows.
        const DeskBus::SendResult sent =
            DeskBus::sendCopyData(agent, request, m_window ? m_window->handle() : DeskHandle{},
                                  m_waitMs);
        if (sent != DeskBus::SendResult::Delivered)
            qCWarning(lcCompanionCredentials) << "request not delivered:" << DeskBus::describe(sent);
    }

    QPointer<CredentialRequester> self(this);
    waitUntil([&] { return !self || m_credentials.authenticated; }, m_waitMs);
    if (!self)
        return false;
    m_requesting = false;
    qCDebug(lcCompanionCredentials) << "request done, authenticated:" << m_credentials.authenticated;
    return m_credentials.authenticated;
}

void CredentialRequester::parseCredentialReply(const QByteArray &text)
{
    if (!::parseCredentialReply(text, m_credentials)) {
        qCDebug(lcCompanionCredentials) << "copy-data text that is no reply ignored," << text.size()
                                        << "bytes";
        return;
    }
    // The reply holds the plain password: only what identifies it goes to the log.
    qCDebug(lcCompanionCredentials) << "reply taken: online" << m_credentials.online
                                    << "user id" << m_credentials.userId << "authenticated"
                                    << m_credentials.authenticated;
    emit statusTextChanged(m_statusText(m_credentials));
}

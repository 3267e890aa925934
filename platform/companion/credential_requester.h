#pragma once

#include "credential_texts.h"

#include <QObject>
#include <QPointer>

class DeskWindow;

// The companion end of the credential hand-off. It asks the agent for the login
// values in the name of one window of the companion and takes every reply that
// reaches that window, asked for or not.
class CredentialRequester : public QObject
{
    Q_OBJECT
public:
    // The words a program writes into its status bar for the values it holds:
    // browserUserStatus or linkToolUserStatus.
    using StatusTextFunction = QString (*)(const CompanionCredentials &);

    static constexpr int WaitMs = 2000;

    // Replies are read from the copy-data messages that reach window, whose caption
    // names the requester to the agent.
    CredentialRequester(DeskWindow *window, StatusTextFunction statusText,
                        QObject *parent = nullptr);

    // Sends marker + the window's caption to the agent's window and returns once a
    // reply has made the companion authenticated, or WaitMs after the send when
    // none did (no agent, an agent that is offline, a reply that went to another
    // window). Window messages, timers and bus messages are served meanwhile.
    // Returns isAuthenticated().
    bool requestCredentials(const char *marker);

    // The handler of every copy-data text that reaches the window. A text without
    // "G_OAURL:" changes nothing.
    void parseCredentialReply(const QByteArray &text);

    const CompanionCredentials &credentials() const { return m_credentials; }
    bool isAuthenticated() const { return m_credentials.authenticated; }
    // True while requestCredentials waits.
    bool isRequesting() const { return m_requesting; }
    QString statusText() const { return m_statusText(m_credentials); }

    // For tests: how long a request waits after its send.
    void setWaitMs(int ms) { m_waitMs = ms; }

signals:
    // A reply was taken; text is the program's status text for it.
    void statusTextChanged(const QString &text);

private:
    QPointer<DeskWindow> m_window;
    StatusTextFunction m_statusText;
    CompanionCredentials m_credentials;
    int m_waitMs = WaitMs;
    bool m_requesting = false;
};

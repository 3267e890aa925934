/*
 * Answers bus calls on one window's object path by handing them to its DeskWindow. Copy-data
 * messages go to deliver() with the sender turned into a handle, activation goes to
 * requestActivation(), and the two getters read the window's class and caption.
 */
#include "desk_window_port.h"

#include "desk_log.h"
#include "desk_protocol.h"
#include "desk_registry.h"
#include "desk_window.h"

#include <QDBusConnection>

DeskWindowPort::DeskWindowPort(DeskWindow *window) : QObject(window), m_window(window) {}

int DeskWindowPort::CopyData(const QDBusObjectPath &sender, const QByteArray &data,
                             const QDBusMessage &message)
{
    // For oversized messages, setDelayedReply keeps the slot's return value from being sent, so
    // the caller receives only the error reply sent here.
    if (data.size() > DeskProtocol::MaxCopyDataBytes) {
        qCWarning(lcDeskBus) << "refused a copy-data message of" << data.size() << "bytes from"
                             << message.service();
        message.setDelayedReply(true);
        DeskRegistry::instance()->connection().send(message.createErrorReply(
            QString::fromLatin1(DeskProtocol::ErrorTooLarge),
            QStringLiteral("message larger than %1 bytes").arg(DeskProtocol::MaxCopyDataBytes)));
        return 0;
    }
    DeskHandle from;
    const QString senderPath = sender.path();
    // A sender path equal to NoWindowPath leaves the handle null, which marks a message from no
    // window.
    if (senderPath != QLatin1String(DeskProtocol::NoWindowPath))
        from = {message.service(), senderPath};
    m_window->deliver(data, from);
    return 0;
}

void DeskWindowPort::Activate()
{
    m_window->requestActivation();
}

QString DeskWindowPort::GetClass() const
{
    return m_window->className();
}

QString DeskWindowPort::GetCaption() const
{
    return m_window->caption();
}

// AgentWindow as the server of the credential hand-off: companions ask for the login
// values over the desktop bus, and the direct-login browser reports its page-load times.
#include "agent_window.h"

#include "ansi_text.h"
#include "credential_request.h"
#include "credential_texts.h"
#include "desk_bus.h"
#include "desk_window.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHandoff, "nimbra.handoff")

namespace {

// The window that asked gets the reply when it is one the request names: two windows of
// one class (the direct-login browser's start page and a file send) each get their own
// answer instead of both answers going to whichever the bus lists first. Otherwise the
// first window of the class (and caption) found. An empty caption names a window whose
// caption is empty, not any window of the class.
DeskHandle findReplyTarget(const CopyDataPlan &plan, const DeskHandle &requester)
{
    DeskHandle first;
    for (const DeskWindowInfo &window : DeskBus::listWindows()) {
        if (!replyMayGoTo(plan, window.className, window.caption))
            continue;
        if (!requester.isNull() && window.handle == requester)
            return window.handle;
        if (first.isNull())
            first = window.handle;
    }
    return first;
}

} // namespace

void AgentWindow::answerCopyData(const DeskCopyData &message)
{
    // Only the text up to its first zero counts, whatever length the sender claimed.
    const CopyDataPlan plan = planCopyData(message.text());
    switch (plan.kind) {
    case CopyDataPlan::Kind::SpeedSample: {
        const double before = speed.speedAverage;
        addSpeedSample(plan.sample);
        qCInfo(lcHandoff).nospace() << "speed sample " << plan.sample << ": average " << before
                                    << " -> " << speed.speedAverage;
        refreshStatus();
        return;
    }
    case CopyDataPlan::Kind::Rejected:
        if (!plan.errorClass.isEmpty())
            reportUnhandled(plan.errorClass, plan.error);
        else
            qCWarning(lcHandoff) << "request not answered:" << plan.error;
        return;
    case CopyDataPlan::Kind::Reply:
        break;
    }

    CredentialReply reply;
    reply.online = online;
    reply.serverAddress = m_settings.serverAddress;
    reply.userNo = m_settings.userNo;
    reply.password = m_settings.password;
    reply.userId = userId;
    reply.userName = userName;
    reply.path = plan.functionSlot > 0 ? functionEntry(plan.functionSlot).path : agentDirectory();
    const QByteArray text = composeCredentialReply(reply);

    // The reply carries the password, so it goes only to the window the request names.
    const DeskHandle target = findReplyTarget(plan, message.sender);
    if (target.isNull()) {
        qCInfo(lcHandoff) << "no window" << plan.targetClass << plan.targetCaption
                          << "for a request; nothing sent";
        return;
    }
    const DeskBus::SendResult sent = DeskBus::sendCopyData(target, text, busWindow->handle());
    qCInfo(lcHandoff) << "reply to" << plan.targetClass << plan.targetCaption << ":"
                      << DeskBus::describe(sent);
}

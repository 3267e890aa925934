#pragma once
// deskmsg as the agent's window (class TFrm_mivomain) on the bus: it answers every text
// with one fixed reply sent back to the sender's window and prints what it receives, so a
// test chooses exactly what the agent says (offline, a blank name, an id that is not a
// number) and sees the samples it is sent.
#include "credential_texts.h"
#include "program_run.h"

class StandInAgent : public ProgramRun
{
    Q_OBJECT
public:
    using ProgramRun::ProgramRun;

    // Starts it and waits until its window is on the bus; reply empty: it answers nothing.
    bool start(const QByteArray &reply);
    static QByteArray reply(const CredentialReply &values) { return composeCredentialReply(values); }
    // The texts it received, in order.
    QStringList received() const;
};

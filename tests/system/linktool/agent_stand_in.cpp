#include "agent_stand_in.h"

#include "ansi_text.h"

#include <QDeadlineTimer>

AgentStandIn::~AgentStandIn()
{
    stop();
}

bool AgentStandIn::start(const CredentialReply &reply, const QString &replyCaption)
{
    stop();
    m_output.clear();
    m_process.setProgram(QStringLiteral(PELLARO_BIN_DIR "/deskmsg"));
    m_process.setArguments({QStringLiteral("serve"), QStringLiteral("--class"), QStringLiteral("TFrm_mivomain"),
                            QStringLiteral("--reply-hex"), QString::fromLatin1(ComposeCredentialReply(reply).toHex()),
                            QStringLiteral("--reply-class"), QStringLiteral("Tfrm_QuilletMain"),
                            QStringLiteral("--reply-caption"), replyCaption});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(15000);
    while (!m_output.contains("ready ") && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            m_error = QStringLiteral("deskmsg serve did not get ready: ") + QString::fromUtf8(m_output);
            return false;
        }
        m_output += m_process.readAllStandardOutput();
    }
    return m_output.contains("ready ");
}

void AgentStandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QStringList AgentStandIn::received()
{
    m_output += m_process.readAllStandardOutput();
    QStringList texts;
    for (const QByteArray &line : m_output.split('\n')) {
        if (!line.startsWith("received "))
            continue;
        // The hex field holds the bytes exactly, the terminating zero included.
        const qsizetype at = line.indexOf(" hex=");
        if (at < 0)
            continue;
        QByteArray hex = line.mid(at + 5);
        hex.truncate(hex.indexOf(' ') < 0 ? hex.size() : hex.indexOf(' '));
        QByteArray bytes = QByteArray::fromHex(hex);
        bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
        texts << Ansi::toUnicode(bytes);
    }
    return texts;
}

int AgentStandIn::repliesDelivered()
{
    m_output += m_process.readAllStandardOutput();
    return int(m_output.count("replied delivered"));
}

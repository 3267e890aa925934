/*
 * Runs deskmsg under the agent's bus class with one fixed reply, then reads its "received" lines
 * back as the texts sent to it.
 */
#include "stand_in_agent.h"

#include "bus_classes.h"

bool StandInAgent::start(const QByteArray &reply)
{
    QStringList arguments{QStringLiteral("serve"), QStringLiteral("--class"),
                          QString::fromLatin1(BusClass::Agent)};
    if (!reply.isEmpty())
        arguments << QStringLiteral("--reply-hex") << QString::fromLatin1(reply.toHex());
    ProgramRun::start(QStringLiteral(PELLARO_BIN_DIR "/deskmsg"), arguments);
    // False when no "ready " line comes within waitForLine's default 20 s.
    return !waitForLine(QStringLiteral("ready ")).isEmpty();
}

QStringList StandInAgent::received() const
{
    QStringList texts;
    for (const QString &line : lines()) {
        // Keeps everything after the first " text=", so a text that itself holds " text=" stays
        // whole.
        if (line.startsWith(QLatin1String("received ")))
            texts.append(line.section(QStringLiteral(" text="), 1));
    }
    return texts;
}

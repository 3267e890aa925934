#include "log_redaction.h"

#include <QRegularExpression>

namespace LogRedaction {

namespace {

QtMessageHandler previousHandler = nullptr;

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, redact(message));
}

} // namespace

QString redact(const QString &message)
{
    // Query values end at the next parameter, a blank or a quote; a reply's plain password,
    // which may hold blanks, at the next field's ";".
    static const QRegularExpression secrets(
        QStringLiteral("((?:password|psw)=)[^&\\s'\"]+|(G_PSW:)[^;]*"),
        QRegularExpression::CaseInsensitiveOption);
    if (!message.contains(QLatin1String("psw"), Qt::CaseInsensitive)
        && !message.contains(QLatin1String("password"), Qt::CaseInsensitive))
        return message;
    QString result = message;
    return result.replace(secrets, QStringLiteral("\\1\\2***"));
}

void install()
{
    const QtMessageHandler previous = qInstallMessageHandler(redactingHandler);
    if (previous != redactingHandler)
        previousHandler = previous;
}

} // namespace LogRedaction

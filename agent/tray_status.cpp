/*
 * Builds the tray tip and picks the status picture. composeTrayTip adds CR-separated user, speed
 * and memory lines to the caller's text. It converts the result to Ansi bytes and cuts them to
 * TrayTipMaxBytes, keeping the uncut text in composed, and displayText turns those bytes back into
 * text for display. chooseStatus takes back the blink phase it returned on the previous refresh.
 */
#include "tray_status.h"

#include "ansi_text.h"

namespace {
QString oneDecimal(double value, QLocale locale)
{
    // With 1234.56, an English locale gives 1234.6, not 1,234.6.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 1);
}
} // namespace

QString TrayTip::displayText() const
{
    QString text = Ansi::toUnicode(bytes);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

TrayTip composeTrayTip(const QString &text, const TrayTipFacts &facts, const QLocale &locale)
{
    const QChar cr(u'\r');
    QString tip = text;
    if (!facts.userName.isEmpty())
        tip += cr + QStringLiteral("用户：") + facts.userName + QStringLiteral("(已验证)");
    else if (!facts.userNo.isEmpty())
        tip += cr + QStringLiteral("用户：") + facts.userNo + QStringLiteral("(未验证)");
    if (facts.sampleCount > 0)
        tip += cr + QStringLiteral("速度：") + oneDecimal(facts.speedAverage, locale)
               + QStringLiteral("秒");
    tip += cr + QStringLiteral("内存：") + oneDecimal(facts.memoryMB, locale)
           + QStringLiteral("MB   ");

    TrayTip result;
    // The cut counts encoded bytes, not characters, so the conversion has to come first.
    QByteArray bytes = Ansi::trimmed(Ansi::fromUnicode(tip));
    result.composed = Ansi::toUnicode(bytes);
    if (bytes.size() > TrayTipMaxBytes) {
        result.truncated = true;
        bytes.truncate(TrayTipMaxBytes);
    }
    result.bytes = bytes;
    return result;
}

StatusChoice chooseStatus(bool online, bool noPopup, int messageCount, int blinkPhase,
                          const QString &systemName)
{
    if (!online)
        return {StatusPicture::Unreachable, systemName + QStringLiteral("(不可访问)"), blinkPhase};
    const QString count = QString::number(messageCount);
    if (noPopup) {
        if (messageCount > 0)
            return {StatusPicture::NewMessages,
                    QStringLiteral("当前您有") + count + QStringLiteral("条新消息)"), 0};
        return {StatusPicture::Quiet, QStringLiteral("当前无消息！"), 0};
    }
    if (messageCount > 0) {
        const QString tip = QStringLiteral("当前您有") + count + QStringLiteral("条新消息！");
        // Phase 1 gives Normal and phase 0, and any other phase gives NewMessages and phase 1, so
        // passing the result back swaps the two pictures on each refresh.
        if (blinkPhase == 1)
            return {StatusPicture::Normal, tip, 0};
        return {StatusPicture::NewMessages, tip, 1};
    }
    return {StatusPicture::Normal, QStringLiteral("当前无消息！)"), blinkPhase};
}

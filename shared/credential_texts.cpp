#include "credential_texts.h"

#include "ansi_text.h"

#include <QLocale>

#include <cmath>

namespace {

// The value after key in rest, up to the next ";" (or the end of the text);
// rest then loses everything through that ";". A missing key gives an empty
// value and leaves rest as it is.
QByteArray takeField(QByteArrayView &rest, QByteArrayView key)
{
    const qsizetype at = rest.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    qsizetype end = rest.indexOf(';', start);
    if (end < 0)
        end = rest.size();
    const QByteArray value = rest.sliced(start, end - start).toByteArray();
    rest = rest.sliced(qMin(end + 1, rest.size()));
    return value;
}

// The samples' decimal separator is the locale's; the digits stay ASCII.
QByteArray decimalPoint()
{
    return Ansi::fromUnicode(QLocale().decimalPoint());
}

} // namespace

QByteArray credentialRequest(const char *marker, const QString &caption)
{
    return QByteArray(marker) + Ansi::fromUnicode(caption);
}

QByteArray tabsightCredentialRequest(int slot, const QString &caption)
{
    return QByteArray(CredentialMarker::Tabsight) + QByteArray::number(slot).rightJustified(2, '0')
           + Ansi::fromUnicode(caption);
}

QByteArray composeCredentialReply(const CredentialReply &reply)
{
    return QByteArray(reply.online ? "1" : "0") + "G_OAURL:" + Ansi::fromUnicode(reply.serverAddress)
           + ";G_User:" + Ansi::fromUnicode(reply.userNo) + ";G_PSW:" + Ansi::fromUnicode(reply.password)
           + ";G_UserID:" + Ansi::fromUnicode(reply.userId) + ";G_UserName:"
           + Ansi::fromUnicode(reply.userName) + ";G_Path:" + Ansi::fromUnicode(reply.path);
}

bool parseCredentialReply(const QByteArray &text, CompanionCredentials &state)
{
    constexpr QByteArrayView urlKey("G_OAURL:");
    const qsizetype urlAt = text.indexOf(urlKey);
    if (urlAt < 0)
        return false;

    state.online = text.startsWith('1');
    // The address runs to the first ";" of the whole text, which the layout
    // places right after it.
    const qsizetype firstSemicolon = text.indexOf(';');
    const qsizetype urlStart = urlAt + urlKey.size();
    state.serverAddress = firstSemicolon > urlStart
                        ? Ansi::toUnicode(text.mid(urlStart, firstSemicolon - urlStart))
                        : QString();
    QByteArrayView rest(text);
    if (firstSemicolon >= 0)
        rest = rest.sliced(firstSemicolon + 1);

    state.userNo = Ansi::toUnicode(takeField(rest, "G_User:"));
    state.password = Ansi::toUnicode(takeField(rest, "G_PSW:"));
    state.userId = Ansi::toUnicode(takeField(rest, "G_UserID:"));
    state.userName = Ansi::toUnicode(takeField(rest, "G_UserName:"));
    constexpr QByteArrayView pathKey("G_Path:");
    const qsizetype pathAt = rest.indexOf(pathKey);
    state.path = pathAt < 0 ? QString()
                              : Ansi::toUnicode(rest.sliced(pathAt + pathKey.size()).toByteArray());

    // The name as it shows: bytes that are no text (half a character) are no name.
    state.authenticated = state.online && !Ansi::trimmed(Ansi::fromUnicode(state.userName)).isEmpty();
    return true;
}

QString linkToolUserStatus(const CompanionCredentials &state)
{
    return QStringLiteral("用户：") + (state.authenticated ? state.userName : QStringLiteral("未认证"));
}

QString browserUserStatus(const CompanionCredentials &state)
{
    return QStringLiteral("Pellaro--当前用户（")
           + (state.authenticated ? state.userName : QStringLiteral("未认证")) + QStringLiteral("）");
}

QByteArray speedSampleText(double seconds)
{
    QByteArray text = QByteArray::number(seconds, 'f', 2);
    const qsizetype point = text.indexOf('.');
    if (point >= 0)
        text.replace(point, 1, decimalPoint());
    return text;
}

std::optional<double> readSpeedSample(const QByteArray &text)
{
    QByteArray number = Ansi::trimmed(text);
    const QByteArray point = decimalPoint();
    if (number.contains('.') && point != ".")
        return std::nullopt;
    const qsizetype at = number.indexOf(point);
    if (at >= 0)
        number.replace(at, point.size(), ".");
    for (const char c : std::as_const(number)) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'))
            return std::nullopt; // no exponents, no words such as "inf"
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

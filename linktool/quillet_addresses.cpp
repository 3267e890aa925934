/*
 * Builds the addresses and texts the link tool needs for the OA server: the page of a sent record
 * with the login query, the shortcut menu's pages, the path of the viewer program and the text for
 * a user id that is not a whole number. Only viewerProgram looks at the file system; the rest are
 * built from their arguments alone.
 */
#include "quillet_addresses.h"

#include "ansi_text.h"
#include "server_requests.h"

#include <QDir>
#include <QFileInfo>

namespace QuilletAddresses {

std::optional<QByteArray> recordPage(const CompanionCredentials &credentials,
                                     const QString &targetPage, const QByteArray &recId,
                                     const QDateTime &now)
{
    const std::optional<QByteArray> query =
        ServerRequests::loginQuery(credentials.userId, credentials.password, now);
    if (!query)
        return std::nullopt;
    // With no login query there is no address; sendDocument then shows the notAnInteger text.
    return Ansi::fromUnicode(credentials.serverAddress + targetPage) + "recID=" + recId + '&' + *query;
}

QString shortcutTarget(int tag)
{
    const char *direct = nullptr;
    switch (tag) {
    // Tag -10 gives the plain login page with its own "?"; the other known tags go through the
    // direct-login page, and any unknown tag gives an empty string.
    case -10: return QStringLiteral("oalogin.jsp?");
    case -1: direct = "SYSTEMFILES/EntInfo.jsp"; break;
    case 0: direct = "SYSTEMFILES/skins/PerApp.jsp"; break;
    case 1: direct = "SYSTEMFILES/Email/Send.jsp"; break;
    case 2: direct = "SYSTEMFILES/FlowWork/StartFlow.jsp"; break;
    case 3: direct = "SYSTEMFILES/Pigeonhole/DocManageFrame.jsp?BarCode=599"; break;
    case 4: direct = "SYSTEMFILES/FlowWork/MyDaiBanFrame.jsp"; break;
    case 5: direct = "SYSTEMFILES/Search/appSeachindex.jsp"; break;
    case 6: direct = "SYSTEMFILES/duchaduban/sysletter/sysletterFrame.jsp"; break;
    case 7: direct = "SYSTEMFILES/Forum/ForumList.jsp"; break;
    case 8: direct = "SYSTEMFILES/Email/MailList.jsp?mailType=2"; break;
    case 9: direct = "SYSTEMFILES/Email/MailList.jsp?mailType=3"; break;
    default: return {};
    }
    // The server's direct-login page shows the page named after direct=; the "&"
    // closes that page's own query so that the login query can follow.
    return QStringLiteral("direct_login.jsp?direct=") + QLatin1String(direct) + u'&';
}

QString viewerProgram(const QString &agentPath, const QString &ownDirectory)
{
    // The viewer in the agent's directory comes first, then the one beside the program; when
    // neither exists, the agent's path is still returned.
    const QString agents = agentPath + QStringLiteral("Tabsight");
    if (QFileInfo(agents).isFile())
        return agents;
    const QString beside = QDir(ownDirectory).filePath(QStringLiteral("Tabsight"));
    return QFileInfo(beside).isFile() ? beside : agents;
}

QString notAnInteger(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

} // namespace QuilletAddresses

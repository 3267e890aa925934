#include "start_address.h"

#include "ansi_text.h"
#include "ini_file.h"
#include "launch_code.h"
#include "server_requests.h"

#include <QFileInfo>

TargetPageLookup skivaraTargetPage(int typeId, const QString &agentPath)
{
    TargetPageLookup lookup;
    if (typeId == LaunchCode::DirectLogin) {
        lookup.page = QStringLiteral("oalogin.jsp?");
        return lookup;
    }
    const QString iniPath = agentPath + QStringLiteral("sysclient.ini");
    if (!QFileInfo(iniPath).isFile()) {
        lookup.result = TargetPageLookup::IniMissing;
        return lookup;
    }
    const QByteArray section = skivaraPageSection(typeId).toLatin1();
    if (!section.isEmpty()) // the nameless section of unknown types holds no page
        lookup.page = IniFile(iniPath).readText(section, "path");
    return lookup;
}

std::optional<QByteArray> skivaraStartUrl(const CompanionCredentials &credentials,
                                          const QString &targetPage, const QString &recId,
                                          const QDateTime &now)
{
    // The shared login query checks and offsets the user id; the direct login sends
    // the full digest, also for an empty password, where the query has a short one.
    const std::optional<QByteArray> query =
        ServerRequests::loginQuery(credentials.userId, credentials.password, now);
    if (!query)
        return std::nullopt;
    const QByteArray userPart = query->left(query->indexOf("&password="));
    return Ansi::fromUnicode(credentials.serverAddress + targetPage) + "recID="
           + Ansi::fromUnicode(recId) + "&" + userPart + "&password="
           + ServerRequests::fullPasswordDigest(credentials.password) + "&tempID="
           + ServerRequests::timeStamp(now);
}

#pragma once

#include "credential_texts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The addresses the link tool opens and the programs it starts with them.
namespace QuilletAddresses {

// The new record's page, logged in: G_OAURL + targetPage + "recID=" + recId + "&"
// + the login query (user id + 10000, passwordDigest of G_PSW, the time stamp of
// now). The page path carries its own "?" or "&" at the end. nullopt when G_UserID
// is not a whole number.
std::optional<QByteArray> recordPage(const CompanionCredentials &credentials,
                                     const QString &targetPage, const QByteArray &recId,
                                     const QDateTime &now);

// The shortcut menu's target text of an item's tag: an address below the base
// address that ends with "?" or "&"; empty for a tag that has none.
QString shortcutTarget(int tag);

// The function viewer: the one in the agent's directory (agentPath ends with "/"), else,
// as an installed agent's directory holds only its files, the one beside the link tool in
// ownDirectory; where neither has one, the agent's (the name a failure reports). Its
// command line is ViewerCommandLine::forTarget.
QString viewerProgram(const QString &agentPath, const QString &ownDirectory);

// The message for a user id that is not a number, in the words of the run-time's
// conversion error.
QString notAnInteger(const QString &text);

} // namespace QuilletAddresses

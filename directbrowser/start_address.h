#pragma once

#include "credential_texts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Where Skivara's first page comes from: the page of its type and the login query
// that makes the server open it logged in.
struct TargetPageLookup
{
    enum Result {
        Found,      // page holds the page (it may still be empty: "no page for the type")
        IniMissing, // sysclient.ini is not in the agent's directory
    };
    Result result = Found;
    QString page;
};

// The direct login has its page built in; the other types read key "path" of their
// section of sysclient.ini in the agent's directory (agentPath ends with "/"). An
// unknown type reads the section without a name, which holds nothing.
TargetPageLookup skivaraTargetPage(int typeId, const QString &agentPath);

// G_OAURL + targetPage + "recID=" + recId + "&userid=" + (G_UserID + 10000)
// + "&password=" + the 32-digit MD5 of G_PSW + "&tempID=" + the time stamp of now.
// Empty when G_UserID is not a whole number.
std::optional<QByteArray> skivaraStartUrl(const CompanionCredentials &credentials,
                                          const QString &targetPage, const QString &recId,
                                          const QDateTime &now);

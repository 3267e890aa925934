#pragma once

#include "credential_texts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// G_OAURL + page + the login query (userid, password digest, time stamp), the page
// relative to the base address. A page that ends with "?" or "&" takes the query as it
// is; one with a query of its own gets "&", any other "?". Empty when the user id is no
// number. GBK bytes, not percent-encoded: ServerRequests::encodedAddress gives the text a
// browser takes.
std::optional<QByteArray> oaPageAddress(const CompanionCredentials &login, const QString &page,
                                        const QDateTime &now);

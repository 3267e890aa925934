#pragma once
// The HTML of the server's pages. Texts are the OA server's own; every value
// that came from a user or a client is escaped, except an uploaded HTML body,
// which is shown as HTML under the pages' script-free policy.

#include "oa_data.h"
#include "record_store.h"

#include <QList>
#include <QString>

namespace oaserver::pages {

QString document(const QString &title, const QString &body, const QString &style = {});
QString errorPage(int status);
QString loginFailed();
QString needLogin();
QString startPage(const User &user, int unread, const QList<FunctionLink> &functions,
                  const QString &recordSection);
QString functionPage(const QString &title, const QString &path, const User &user,
                     const QString &recordSection);
// recID given: the record's fields, its body and a link to its attachment.
QString recordSection(const Record &record, const QString &bodyHtml, bool bodyTooLarge);
QString recordMissing(const QString &recId);
// The message window's page: fits 250 x 156 pixels.
QString hintsPage(const QList<Message> &unread);
QString hintsRefused();
QString messagePage(const Message &message);
QString adminPage(const QList<User> &users, const QList<int> &unread, const QString &faults,
                  const QString &notice);

// The visible part of an uploaded HTML document.
QString bodyOf(const QString &html);

} // namespace oaserver::pages

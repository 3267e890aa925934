// The administration page and endpoints: post a message to a user, give and
// clear fault orders, read what the server received. Loopback peers only.

#include "logging.h"
#include "oa_server.h"
#include "page_renderer.h"
#include "text_codec.h"

namespace oaserver {

namespace {

bool isLoopback(const std::string &address)
{
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

} // namespace

// Serves every administration path. Read-only pages answer any method, orders need POST, and an
// unknown order gets 404.
void OaServer::admin(const httplib::Request &req, httplib::Response &res, const QString &page, const QByteArray &body)
{
    if (!isLoopback(req.remote_addr)) {
        qCWarning(lcAdmin).noquote() << "administration refused to" << QString::fromStdString(req.remote_addr);
        return sendPlain(res, "ERROR administration is open to this machine only\n", 403);
    }
    // A page elsewhere may not make a visitor's browser give orders here.
    const std::string origin = req.get_header_value("Origin");
    if (!origin.empty() && origin != "http://" + req.get_header_value("Host"))
        return sendPlain(res, "ERROR cross-site request refused\n", 403);

    const bool post = req.method == "POST";
    // Browsers send blanks as '+' in their forms.
    FormFields fields(QByteArray(body).replace('+', ' '));
    // Query parameters are added after the body fields, so the lookups below find fields from
    // either a form post or a link's query.
    fields.add(QByteArray(queryOf(req.target)).replace('+', ' '));

    if (page == QLatin1String("admin") || page == QLatin1String("admin/")) {
        const QList<User> users = data_.users();
        // Parallel to users: unread[i] is the unread count for users[i].
        QList<int> unread;
        for (const User &u : users)
            unread.append(data_.unreadCount(u.userNo));
        const QString posted = fields.text("posted");
        // A non-empty "posted" value, which the redirect after a form post supplies, adds the
        // confirmation line to the page.
        return sendHtml(res, pages::adminPage(users, unread, faults_.describe(),
                                              posted.isEmpty() ? QString() : QStringLiteral("消息 %1 已发送。").arg(posted)));
    }
    if (page == QLatin1String("admin/received"))
        return res.set_content(received_.text(fields.raw("page")).toStdString(), "text/plain");
    if (page == QLatin1String("admin/faults"))
        return sendPlain(res, faults_.describe().toUtf8());
    // Every order below changes state, so any other method stops here with 405.
    if (!post)
        return sendPlain(res, "ERROR this order needs a POST\n", 405);

    if (page == QLatin1String("admin/message")) {
        const QString to = fields.text("user");
        // The recipient must exist under that user number; otherwise nothing is posted.
        if (!data_.userByNo(to))
            return sendPlain(res, "ERROR unknown user\n", 400);
        const QString subject = fields.text("subject");
        const int id = data_.postMessage(to, fields.text("sender"), subject, fields.text("body"));
        qCInfo(lcAdmin).noquote() << "message" << id << "to" << to;
        // A form from the admin page sends "html" and gets a 303 back to the page, which the
        // browser then loads with GET. Other clients get "OK" and the message id.
        if (fields.has("html"))
            return redirect(res, "/admin/?posted=" + std::to_string(id), 303);
        return sendPlain(res, "OK " + QByteArray::number(id) + '\n');
    }
    if (page == QLatin1String("admin/fault")) {
        bool ok = true;
        const QString countText = fields.text("count").trimmed();
        // A blank count becomes 0 and leaves ok true. Text that is not a number sets ok false and
        // gets its own error before faults_.set is tried.
        const int count = countText.isEmpty() ? 0 : countText.toInt(&ok);
        QString error;
        if (!ok || !faults_.set(fields.text("page"), fields.text("kind"), fields.text("arg"), count, &error))
            return sendPlain(res, "ERROR " + (ok ? error : QStringLiteral("count is not a number")).toUtf8() + '\n', 400);
        return sendPlain(res, "OK\n");
    }
    if (page == QLatin1String("admin/faults/clear")) {
        faults_.clearAll();
        return sendPlain(res, "OK\n");
    }
    if (page == QLatin1String("admin/received/clear")) {
        received_.clear();
        return sendPlain(res, "OK\n");
    }
    sendPlain(res, "ERROR unknown order\n", 404);
}

} // namespace oaserver

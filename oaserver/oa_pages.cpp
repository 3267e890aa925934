// The OA pages: login check, message count and page, the login addresses, the
// function pages with their uploaded records, and the function list.

#include "logging.h"
#include "oa_server.h"
#include "page_renderer.h"
#include "text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <memory>

namespace oaserver {

namespace {

// Record bodies above 8 MiB are not put inline into the page; recordSection is told they are too
// large instead.
constexpr qint64 inlineBodyLimit = 8 * 1024 * 1024;
// Sent both for an unknown account and for a wrong digest, so the reply does not tell the two
// apart.
const QString refusal = QStringLiteral("0用户名或密码错误！");

bool isDirectTargetSafe(const QString &target)
{
    // A page of this server only: no scheme, no other host, no way up.
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) || target.contains(QLatin1Char('\\')))
        return false;
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    if (path.contains(QLatin1Char(':')) || path.contains(QChar(0)))
        return false;
    for (const QString &segment : path.split(QLatin1Char('/')))
        if (segment == QLatin1String("..") || segment == QLatin1String("."))
            return false;
    return true;
}

} // namespace

void OaServer::routePage(const httplib::Request &req, httplib::Response &res, const QString &page,
                         const FormFields &query, const FormFields &form)
{
    // Clients post their account; a browser may put it in the address instead.
    FormFields account = form;
    // The form's fields come first, then the query's; the account pages read both, while the other
    // pages get query or form as passed.
    account.add(queryOf(req.target));

    // Exact page names are tried first, then titled pages, then files under www, and 404 last.
    if (page.isEmpty())
        return redirect(res, "/index.jsp");
    if (page == QLatin1String("SYSTEMFILES/message/checkuser.jsp"))
        return checkUser(res, account);
    if (page == QLatin1String("SYSTEMFILES/message/checkuserhints.jsp"))
        return checkUserHints(res, account);
    if (page == QLatin1String("SYSTEMFILES/message/getuserhints.jsp"))
        return getUserHints(res, account);
    if (page == QLatin1String("SYSTEMFILES/message/showmessage.jsp"))
        return showMessage(req, res, query);
    if (page == QLatin1String("SYSTEMFILES/message/attachment.jsp"))
        return attachment(req, res, query);
    // Requests for the upload page that reach this routing get a GBK failure text instead of an
    // upload.
    if (page == QLatin1String("SYSTEMFILES/message/uploadfile.jsp"))
        return sendGbkText(res, QStringLiteral("上传失败：请求不是 multipart/form-data 格式！"));
    if (page == QLatin1String("oalogin.jsp") || page == QLatin1String("index.jsp"))
        return oaLogin(req, res, query);
    if (page == QLatin1String("direct_login.jsp"))
        return directLogin(req, res, query);
    if (page == QLatin1String("login.jsp"))
        return formLogin(res, form);
    if (page == QLatin1String("sysclient.ini")) {
        // The sysclient.ini bytes as read, labelled GBK.
        res.set_content(data_.functionListFile().toStdString(), "text/plain; charset=GBK");
        return;
    }
    const QString title = data_.pageTitle(page);
    if (!title.isEmpty())
        return functionPage(req, res, page, title, query);
    if (staticFile(res, page))
        return;
    sendHtml(res, pages::errorPage(404), 404);
}

std::optional<User> OaServer::checkAccount(const FormFields &fields, QString *reason) const
{
    // A missing field gets its own reply, different from a wrong account.
    if (!fields.has("Userno") || !fields.has("Psw")) {
        *reason = QStringLiteral("0请提供用户名和密码！");
        return std::nullopt;
    }
    const auto user = data_.userByNo(fields.text("Userno"));
    if (!user || !OaData::digestMatches(*user, fields.text("Psw"))) {
        *reason = refusal;
        return std::nullopt;
    }
    return user;
}

void OaServer::checkUser(httplib::Response &res, const FormFields &fields)
{
    QString reason;
    const auto user = checkAccount(fields, &reason);
    if (!user)
        return sendGbkText(res, reason);
    // The success reply is "id;name", for example "7;" followed by the user's name.
    sendGbkText(res, QString::number(user->id) + QLatin1Char(';') + user->name);
}

void OaServer::checkUserHints(httplib::Response &res, const FormFields &fields)
{
    QString reason;
    const auto user = checkAccount(fields, &reason);
    if (!user)
        return sendGbkText(res, reason);
    // Only unannounced messages are counted, so repeated checks report the same number until a
    // message list has shown them.
    sendGbkText(res, QString::number(data_.unannouncedCount(user->userNo)));
}

void OaServer::getUserHints(httplib::Response &res, const FormFields &fields)
{
    QString reason;
    const auto user = checkAccount(fields, &reason);
    if (!user)
        return sendHtml(res, pages::hintsRefused());
    // The links of the page open the messages in this session.
    res.set_header("Set-Cookie", sessions_.open(user->userNo));
    // announceUnread marks the listed messages as announced, so later count checks drop to zero
    // for them.
    sendHtml(res, pages::hintsPage(data_.announceUnread(user->userNo)));
}

OaServer::PageLogin OaServer::loginFor(const httplib::Request &req, const FormFields &query)
{
    PageLogin login;
    // Either key means an explicit login, and a session cookie is then ignored. userid 10042 looks
    // up user id 42; a userid that is not a number fails with attempted set.
    if (query.has("userid") || query.has("password")) {
        login.attempted = true;
        bool ok = false;
        const int offsetId = query.text("userid").trimmed().toInt(&ok);
        if (!ok)
            return login;
        const auto user = data_.userById(offsetId - 10000);
        if (!user || !OaData::digestMatches(*user, query.text("password")))
            return login;
        login.user = user;
        login.setCookie = sessions_.open(user->userNo);
        return login;
    }
    // Without login keys, the user comes from the session cookie, if there is one.
    const QString userNo = sessions_.userOf(req.get_header_value("Cookie"));
    if (!userNo.isEmpty())
        login.user = data_.userByNo(userNo);
    return login;
}

std::optional<User> OaServer::pageUser(const httplib::Request &req, httplib::Response &res, const FormFields &query)
{
    const PageLogin login = loginFor(req, query);
    if (!login.user) {
        // attempted picks the failure page for credentials that were given and wrong, and the
        // login request otherwise.
        sendHtml(res, login.attempted ? pages::loginFailed() : pages::needLogin());
        return std::nullopt;
    }
    if (!login.setCookie.empty())
        res.set_header("Set-Cookie", login.setCookie);
    return login.user;
}

void OaServer::oaLogin(const httplib::Request &req, httplib::Response &res, const FormFields &query)
{
    const auto user = pageUser(req, res, query);
    if (!user)
        return;
    sendHtml(res, pages::startPage(*user, data_.unreadCount(user->userNo), data_.offeredFunctions(),
                                   recordHtml(*user, query)));
}

void OaServer::directLogin(const httplib::Request &req, httplib::Response &res, const FormFields &query)
{
    const QString target = query.text("direct");
    // The target is checked before the login, so an unsafe target gets 400 even without valid
    // credentials.
    if (!isDirectTargetSafe(target)) {
        qCWarning(lcRequests).noquote() << "direct_login refused target" << target;
        return sendHtml(res, pages::errorPage(400), 400);
    }
    if (!pageUser(req, res, query))
        return;
    // The target may carry a query of its own; what follows the login values
    // (recID, further keys) belongs to it as well.
    QByteArray location = '/' + target.toUtf8();
    bool hasQuery = target.contains(QLatin1Char('?'));
    for (const auto &[key, value] : query.pairs()) {
        if (key == "direct" || key == "userid" || key == "password" || key == "tempID")
            continue;
        location += (hasQuery ? '&' : '?') + key.toPercentEncoding() + '=' + value.toPercentEncoding();
        hasQuery = true;
    }
    // Re-encoded through QUrl, so the Location header carries only percent-encoded bytes.
    redirect(res, QUrl::fromEncoded(location).toString(QUrl::FullyEncoded).toStdString());
}

void OaServer::formLogin(httplib::Response &res, const FormFields &form)
{
    const auto user = data_.userByNo(form.text("Userno"));
    // This form sends the plain password; its GBK bytes are hashed before the comparison, unlike
    // the pages that receive a digest.
    if (!user || !OaData::digestMatches(*user, QString::fromLatin1(md5Hex(toGbk(form.text("Psw")))))) {
        return sendHtml(res, pages::loginFailed());
    }
    res.set_header("Set-Cookie", sessions_.open(user->userNo));
    // 303 makes the browser fetch the start page with GET after the form post.
    redirect(res, "/index.jsp", 303);
}

void OaServer::functionPage(const httplib::Request &req, httplib::Response &res, const QString &page,
                            const QString &title, const FormFields &query)
{
    const auto user = pageUser(req, res, query);
    if (!user)
        return;
    sendHtml(res, pages::functionPage(title, page, *user, recordHtml(*user, query)));
}

void OaServer::showMessage(const httplib::Request &req, httplib::Response &res, const FormFields &query)
{
    const auto user = pageUser(req, res, query);
    if (!user)
        return;
    // A missing or non-numeric msgID becomes 0, which no message has because ids start at 1, so it
    // ends in 404.
    const auto message = data_.openMessage(query.text("msgID").toInt(), user->userNo);
    if (!message)
        return sendHtml(res, pages::errorPage(404), 404);
    sendHtml(res, pages::messagePage(*message));
}

QString OaServer::recordHtml(const User &user, const FormFields &query) const
{
    const QString recId = query.text("recID").trimmed();
    // An empty recID adds no record section to the page.
    if (recId.isEmpty())
        return {};
    bool ok = false;
    const int id = recId.toInt(&ok);
    const auto record = ok ? records_.load(id) : std::nullopt;
    // Records are the uploader's drafts: nobody else sees them.
    if (!record || record->userNo != user.userNo)
        return pages::recordMissing(recId);
    QString body;
    bool tooLarge = false;
    if (record->hasBody) {
        QFile f(records_.bodyPath(record->id));
        // The size is checked before opening; a body that cannot be opened leaves the section's
        // body empty.
        if (f.size() > inlineBodyLimit)
            tooLarge = true;
        else if (f.open(QIODevice::ReadOnly))
            body = pages::bodyOf(decodeClientText(f.readAll()));
    }
    return pages::recordSection(*record, body, tooLarge);
}

void OaServer::attachment(const httplib::Request &req, httplib::Response &res, const FormFields &query)
{
    const auto user = pageUser(req, res, query);
    if (!user)
        return;
    bool ok = false;
    const int id = query.text("recID").toInt(&ok);
    const auto record = ok ? records_.load(id) : std::nullopt;
    if (!record || record->userNo != user->userNo)
        return sendHtml(res, pages::errorPage(404), 404);

    // part=body selects the stored HTML body; any other value selects the attachment.
    const bool body = query.text("part") == QLatin1String("body");
    if ((body && !record->hasBody) || (!body && record->attachmentName.isEmpty()))
        return sendHtml(res, pages::errorPage(404), 404);
    // Shared by the content provider, so the file stays open after this handler returns, while the
    // answer streams.
    auto file = std::make_shared<QFile>(body ? records_.bodyPath(id) : records_.attachmentPath(*record));
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(lcRequests) << "cannot open stored file" << file->fileName() << file->errorString();
        return sendHtml(res, pages::errorPage(404), 404);
    }
    std::string type = "application/octet-stream";
    if (body) {
        type = "text/html";
        // The stored body is served as HTML with scripts and plugins blocked.
        res.set_header("Content-Security-Policy", "script-src 'none'; object-src 'none'");
    } else {
        const QByteArray t = record->attachmentType.toLatin1();
        // The stored type is used only when it has no CR or LF, so it cannot break the header
        // lines.
        if (!t.isEmpty() && !t.contains('\r') && !t.contains('\n'))
            type = t.toStdString();
        // The name goes out as percent-encoded UTF-8 in filename*, so non-ASCII names survive.
        res.set_header("Content-Disposition",
                       "attachment; filename*=UTF-8''" + record->attachmentName.toUtf8().toPercentEncoding().toStdString());
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    // Each call seeks to offset and sends at most 256 KiB. Returning false ends the answer: when
    // the server is stopping, a seek fails, a read returns nothing, or the write fails.
    res.set_content_provider(size_t(file->size()), type,
                             [this, file](size_t offset, size_t length, httplib::DataSink &sink) {
                                 if (stopping_.raised() || !file->seek(qint64(offset)))
                                     return false;
                                 const QByteArray chunk = file->read(qint64(std::min<size_t>(length, 256 * 1024)));
                                 return !chunk.isEmpty() && sink.write(chunk.constData(), size_t(chunk.size()));
                             });
}

bool OaServer::staticFile(httplib::Response &res, const QString &page)
{
    // An empty root (no www folder) serves nothing.
    const QString root = QFileInfo(data_.dir() + QStringLiteral("/www")).canonicalFilePath();
    if (root.isEmpty() || page.isEmpty())
        return false;
    // Links are resolved first, so nothing outside the folder is ever served.
    const QFileInfo info(root + QLatin1Char('/') + page);
    const QString real = info.canonicalFilePath();
    // Comparing with root plus '/' rejects the root itself and siblings such as "www2";
    // directories are rejected as well.
    if (real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return false;
    QFile f(real);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString type = QMimeDatabase().mimeTypeForFile(real).name();
    // Text types get charset=GBK added; other types are sent as they are detected.
    if (type.startsWith(QLatin1String("text/")))
        type += QStringLiteral("; charset=GBK");
    // The whole file is read into memory for the answer.
    res.set_content(f.readAll().toStdString(), type.toStdString());
    return true;
}

} // namespace oaserver

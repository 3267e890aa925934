/*
 * Builds each HTML page of the demo as a QString, all wrapped by document in a page that declares
 * GBK and shares one stylesheet. Text from users, messages and records is escaped through esc
 * before it is inserted, while fragments built here, such as user lines, link lists and record
 * sections, and record body HTML passed in by callers, are inserted as they are. The sending code
 * encodes the result to GBK.
 */
#include "page_renderer.h"

#include "text_codec.h"

#include <QRegularExpression>

namespace oaserver::pages {

namespace {

QString esc(const QString &text)
{
    return htmlEscape(text);
}

QString userLine(const User &user)
{
    return QStringLiteral("<p class=\"user\">当前用户：%1（%2）</p>").arg(esc(user.name), esc(user.userNo));
}

// Three known kinds get Chinese names; any other value is returned escaped, so the result can
// always be inserted without further escaping.
QString kindName(const QString &kind)
{
    if (kind == QLatin1String("bulletin"))
        return QStringLiteral("公告");
    if (kind == QLatin1String("mail"))
        return QStringLiteral("邮件");
    if (kind == QLatin1String("document"))
        return QStringLiteral("文档");
    return esc(kind);
}

} // namespace

// Only the title is escaped; body and style go in raw, so callers pass ready HTML. Multi-argument
// arg fills %1 to %3 in one pass, so a "%2" inside the title text is not substituted again.
QString document(const QString &title, const QString &body, const QString &style)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">"
               "<title>%1</title><style>body{font-family:sans-serif;font-size:14px;margin:12px}"
               "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 6px}%3</style></head>\n"
               "<body>\n%2\n</body></html>\n")
        .arg(esc(title), body, style);
}

QString errorPage(int status)
{
    QString text;
    // Listed statuses get a fixed message; others fall back by class, so 502 shows the internal
    // error text and 405 the generic failure text.
    switch (status) {
    case 400: text = QStringLiteral("请求无效。"); break;
    case 403: text = QStringLiteral("禁止访问。"); break;
    case 404: text = QStringLiteral("页面不存在。"); break;
    case 408: text = QStringLiteral("请求超时。"); break;
    case 413: text = QStringLiteral("请求内容过大。"); break;
    case 414: text = QStringLiteral("请求地址过长。"); break;
    case 431: text = QStringLiteral("请求头过大。"); break;
    case 503: text = QStringLiteral("服务器正在停止。"); break;
    default: text = status >= 500 ? QStringLiteral("服务器内部错误。") : QStringLiteral("请求失败。"); break;
    }
    return document(QStringLiteral("错误 %1").arg(status),
                    QStringLiteral("<h1>错误 %1</h1><p class=\"error\">%2</p>").arg(status).arg(text));
}

QString loginFailed()
{
    return document(QStringLiteral("登录失败"),
                    QStringLiteral("<h1>登录失败</h1><p class=\"error\">用户名或密码错误，登录失败！</p>"
                                   "<p><a href=\"/index.jsp\">返回登录页面</a></p>"));
}

// The form posts Userno and Psw to /login.jsp in UTF-8.
QString needLogin()
{
    return document(QStringLiteral("用户登录"),
                    QStringLiteral("<h1>用户登录</h1><p>您尚未登录或登录已过期，请先登录。</p>"
                                   "<form method=\"post\" action=\"/login.jsp\" accept-charset=\"UTF-8\">"
                                   "<p>用户名：<input name=\"Userno\"></p>"
                                   "<p>密码：<input name=\"Psw\" type=\"password\"></p>"
                                   "<p><input type=\"submit\" value=\"登录\"></p></form>"));
}

// Each link is "/" plus the escaped path, and the unread count goes in as a plain number;
// recordSection is inserted raw.
QString startPage(const User &user, int unread, const QList<FunctionLink> &functions,
                  const QString &recordSection)
{
    QString list;
    for (const FunctionLink &f : functions) {
        QString href = f.path;
        list += QStringLiteral("<li><a href=\"/%1\">%2</a></li>").arg(esc(href), esc(f.caption));
    }
    return document(QStringLiteral("协同办公平台"),
                    QStringLiteral("<h1>协同办公平台</h1><p class=\"welcome\">欢迎您，%1！</p>%2"
                                   "<p class=\"unread\">您有 %3 条未读消息。</p><h2>常用功能</h2><ul>%4</ul>%5")
                        .arg(esc(user.name), userLine(user), QString::number(unread), list, recordSection));
}

// The path is only displayed as escaped text, not used as a link.
QString functionPage(const QString &title, const QString &path, const User &user, const QString &recordSection)
{
    return document(title,
                    QStringLiteral("<h1>%1</h1>%2<p class=\"page\">页面：%3</p>%4"
                                   "<p><a href=\"/index.jsp\">返回首页</a></p>")
                        .arg(esc(title), userLine(user), esc(path), recordSection));
}

// The attachment cell links to attachment.jsp by record id with name and byte size, or shows "无".
// For the body, bodyTooLarge wins over hasBody and gives a part=body link instead of the content;
// otherwise bodyHtml goes into the div unescaped, and with neither the cell shows "无".
QString recordSection(const Record &r, const QString &bodyHtml, bool bodyTooLarge)
{
    QString attachment = QStringLiteral("无");
    if (!r.attachmentName.isEmpty())
        attachment = QStringLiteral("<a class=\"attachment\" href=\"/SYSTEMFILES/message/attachment.jsp?recID=%1\">%2</a>（%3 字节）")
                         .arg(QString::number(r.id), esc(r.attachmentName), QString::number(r.attachmentSize));
    QString body = QStringLiteral("无");
    if (bodyTooLarge)
        body = QStringLiteral("<a href=\"/SYSTEMFILES/message/attachment.jsp?recID=%1&amp;part=body\">正文过大，请单独查看</a>").arg(r.id);
    else if (r.hasBody)
        body = QStringLiteral("<div class=\"record-body\">%1</div>").arg(bodyHtml);
    return QStringLiteral("<div class=\"record\"><h2>上传的记录</h2><table>"
                          "<tr><th>记录号</th><td class=\"recid\">%1</td></tr>"
                          "<tr><th>类型</th><td>%2（%3）</td></tr>"
                          "<tr><th>标题</th><td class=\"truename\">%4</td></tr>"
                          "<tr><th>上传人</th><td>%5</td></tr>"
                          "<tr><th>上传时间</th><td>%6</td></tr>"
                          "<tr><th>附件</th><td>%7</td></tr></table>"
                          "<h3>正文</h3>%8</div>")
        .arg(QString::number(r.id), kindName(r.kind), QString::number(r.typeId), esc(r.trueName), esc(r.userNo),
             r.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), attachment, body);
}

QString recordMissing(const QString &recId)
{
    return QStringLiteral("<div class=\"record\"><p class=\"error\">记录 %1 不存在。</p></div>").arg(esc(recId));
}

// The style fits the page into a 244 by 150 pixel box that scrolls; an empty list gives a
// no-new-messages notice instead of the table.
QString hintsPage(const QList<Message> &unread)
{
    const QString style = QStringLiteral(
        "body{margin:2px;font-size:12px;width:244px;height:150px;overflow:auto}"
        "table{width:100%;font-size:12px}td{border:none;border-bottom:1px dotted #aaa;padding:1px 2px}"
        "a{color:#036;text-decoration:none}.time{color:#777}");
    QString rows;
    for (const Message &m : unread)
        rows += QStringLiteral("<tr><td><a href=\"/SYSTEMFILES/message/showmessage.jsp?msgID=%1\" target=\"_blank\">"
                               "%2</a><br><span class=\"sender\">%3</span> <span class=\"time\">%4</span></td></tr>")
                    .arg(QString::number(m.id), esc(m.subject), esc(m.sender), m.time.toString(QStringLiteral("MM-dd hh:mm")));
    const QString body = unread.isEmpty()
        ? QStringLiteral("<p>暂无新消息。</p>")
        : QStringLiteral("<p><b>您有 %1 条新消息：</b></p><table>%2</table>").arg(unread.size()).arg(rows);
    return document(QStringLiteral("新消息"), body, style);
}

QString hintsRefused()
{
    return document(QStringLiteral("新消息"), QStringLiteral("<p class=\"error\">用户验证失败，无法读取消息。</p>"),
                    QStringLiteral("body{margin:2px;font-size:12px}"));
}

// Newlines become <br> after escaping, so the inserted tags survive while tags in the message text
// are shown as text.
QString messagePage(const Message &m)
{
    return document(m.subject,
                    QStringLiteral("<h1>%1</h1><p>发送人：%2</p><p>时间：%3</p><div class=\"message-body\">%4</div>")
                        .arg(esc(m.subject), esc(m.sender), m.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                             esc(m.body).replace(QLatin1Char('\n'), QLatin1String("<br>"))));
}

// Unread counts pair with users by index; value(i) gives 0 when the list is shorter. Each user
// adds one select option and one table row; the notice paragraph appears only when notice is
// non-empty, and an empty faults text shows "（无）".
QString adminPage(const QList<User> &users, const QList<int> &unread, const QString &faults, const QString &notice)
{
    QString options;
    QString rows;
    for (qsizetype i = 0; i < users.size(); ++i) {
        options += QStringLiteral("<option value=\"%1\">%1（%2）</option>").arg(esc(users[i].userNo), esc(users[i].name));
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                    .arg(esc(users[i].userNo), esc(users[i].name), QString::number(users[i].id),
                         QString::number(unread.value(i)));
    }
    return document(QStringLiteral("演示服务器管理"),
                    QStringLiteral("<h1>演示服务器管理</h1>%1"
                                   "<h2>发送新消息</h2><form method=\"post\" action=\"/admin/message\" accept-charset=\"UTF-8\">"
                                   "<input type=\"hidden\" name=\"html\" value=\"1\">"
                                   "<p>收件人：<select name=\"user\">%2</select></p>"
                                   "<p>发送人：<input name=\"sender\" value=\"系统管理员\"></p>"
                                   "<p>主题：<input name=\"subject\" size=\"40\"></p>"
                                   "<p>内容：<br><textarea name=\"body\" rows=\"4\" cols=\"50\"></textarea></p>"
                                   "<p><input type=\"submit\" value=\"发送\"></p></form>"
                                   "<h2>用户</h2><table><tr><th>用户名</th><th>姓名</th><th>编号</th><th>未读消息</th></tr>%3</table>"
                                   "<h2>故障指令</h2><pre>%4</pre>"
                                   "<p><a href=\"/admin/received\">收到的请求</a></p>")
                        .arg(notice.isEmpty() ? QString() : QStringLiteral("<p class=\"notice\">%1</p>").arg(esc(notice)),
                             options, rows, faults.isEmpty() ? QStringLiteral("（无）") : esc(faults)));
}

// Returns the text between the first opening body tag and the next closing one, both matched
// without regard to case; with no opening tag the whole input comes back, and with no closing tag
// everything after the opening tag. "<html><BODY class=x>hi</body></html>" gives "hi".
QString bodyOf(const QString &html)
{
    static const QRegularExpression open(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(QStringLiteral("</body\\s*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch start = open.match(html);
    if (!start.hasMatch())
        return html;
    const qsizetype from = start.capturedEnd();
    const QRegularExpressionMatch end = close.match(html, from);
    // A length of -1 makes mid take everything to the end of the string.
    return html.mid(from, end.hasMatch() ? end.capturedStart() - from : -1);
}

} // namespace oaserver::pages

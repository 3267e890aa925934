/*
 * Builds and sends one multipart POST per AttachmentUpload. start() writes the HTML body to an
 * exclusively made temporary file, opens the attachment, appends the parts in a fixed order
 * (UserID, PSW, TrueName, FileHTML, TypeID, FileName) and posts them through the manager. The
 * reply's finished signal leads to onReplyFinished, which sorts the answer into a result for
 * finish(). Local failures before the post go through finishLater, so finished() still comes from
 * the event loop. finish() removes the HTML file, stores m_last and clears m_running, which
 * waitForFinished() and the next start() read.
 */
#include "attachment_upload.h"

#include "ansi_text.h"
#include "clock.h"
#include "mime_table.h"
#include "server_requests.h"

#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

Q_LOGGING_CATEGORY(lcUpload, "pellaro.upload")

namespace UploadTexts {

QString serverOutdated()
{
    return QStringLiteral("当前OA服务器可能未更新，请与系统管理员联系！");
}

QString postFailed(const QString &error)
{
    return serverOutdated() + u'\r' + error;
}

QString postFailedCloseQuestion(const QString &error)
{
    return serverOutdated() + u'\r' + error + u'\r' + QStringLiteral("是否关闭当前程序？");
}

QString badAnswer()
{
    return QStringLiteral("文件上传返回值错误！");
}

QString badAnswerWithAnswer(const QByteArray &answer)
{
    return badAnswer() + Ansi::toUnicode(answer);
}

QString htmlNotWritten(const QString &path)
{
    return QStringLiteral("不能写入临时文件“%1”！").arg(QDir::toNativeSeparators(path));
}

QString fileNotOpened(const QString &path)
{
    return QStringLiteral("不能打开要上传的文件“%1”！").arg(QDir::toNativeSeparators(path));
}

QString failureText(const UploadResult &result, UploadCaller caller)
{
    // LocalFile already carries its full message from htmlNotWritten or fileNotOpened, so both
    // callers show it unchanged.
    switch (result.failure) {
    case UploadResult::Failure::None:
        return {};
    case UploadResult::Failure::LocalFile:
        return result.error;
    case UploadResult::Failure::PostFailed:
        return caller == UploadCaller::Quillet ? postFailed(result.error) : postFailedCloseQuestion(result.error);
    case UploadResult::Failure::BadAnswer:
        return caller == UploadCaller::Quillet ? badAnswer() : badAnswerWithAnswer(result.answer);
    }
    return {};
}

} // namespace UploadTexts

QByteArray uploadAddress(const QString &serverAddress)
{
    return Ansi::fromUnicode(serverAddress) + "SYSTEMFILES/message/uploadfile.jsp";
}

QByteArray readRecordNumber(const QByteArray &answer)
{
    const QByteArray trimmed = Ansi::trimmed(answer);
    // Only digits with one optional sign pass, and toInt then rejects what overflows 32 bits: "
    // 0042\r\n" gives "0042", "2147483648" and "12a" give empty.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(QLatin1String(trimmed)).hasMatch())
        return {};
    bool fits = false;
    trimmed.toInt(&fits, 10);
    return fits ? trimmed : QByteArray();
}

namespace {

// A parameter of a part header, quoted. File names on this system may hold quotes
// and line breaks; they are written as HTML forms write them (%22, %0D, %0A), so a
// name can never end the header or start another.
QByteArray quoted(const QByteArray &value)
{
    QByteArray out = "\"";
    for (const char c : value) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out + '"';
}

QHttpPart textPart(const char *name, const QByteArray &value)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=" + quoted(name));
    part.setBody(value);
    return part;
}

QHttpPart filePart(const char *name, const QString &shownPath, const QByteArray &contentType, QIODevice *body)
{
    QHttpPart part;
    // The shown path goes out with native separators as GBK bytes, quoted like any other
    // parameter.
    part.setRawHeader("Content-Disposition", "form-data; name=" + quoted(name) + "; filename="
                                                 + quoted(Ansi::fromUnicode(QDir::toNativeSeparators(shownPath))));
    // The HTML part is always sent without a Content-Type header, because its contentType is
    // empty.
    if (!contentType.isEmpty())
        part.setRawHeader("Content-Type", contentType);
    // The device is read while the post runs, so it must stay open until then; both devices are
    // children of the multipart, which later belongs to the reply.
    part.setBodyDevice(body);
    return part;
}

} // namespace

AttachmentUpload::AttachmentUpload(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    // The manager made here lives in m_ownManager and goes with this object.
    if (!m_manager) {
        m_ownManager = std::make_unique<QNetworkAccessManager>();
        m_manager = m_ownManager.get();
    }
}

AttachmentUpload::~AttachmentUpload()
{
    // Disconnecting first keeps the finished signal that abort() raises away from onReplyFinished.
    // Deleting the reply deletes the multipart with its devices, and QTemporaryFile removes its
    // file when destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void AttachmentUpload::start(const UploadRequest &request)
{
    // A refused start emits nothing; the finished() that follows belongs to the running upload.
    if (m_running) {
        qCWarning(lcUpload) << "upload of" << request.filePath << "refused: one is running";
        return;
    }
    m_running = true;

    const QString folder = request.tempFolder.isEmpty() ? QDir::tempPath() : request.tempFolder;
    // The stamp runs to the minute, so the shown name is ten digits plus ".html".
    const QString stamp = Clock::now().toString(QStringLiteral("yyMMddhhmm"));
    // The server is told the body's customary name; the file itself gets a name of its
    // own, made exclusively, so that nobody else's file of that name is written to or
    // deleted and two uploads in one minute do not meet.
    const QString shownHtmlPath = QDir(folder).filePath(stamp + QStringLiteral(".html"));

    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    multiPart->append(textPart("UserID", Ansi::fromUnicode(request.userId)));
    multiPart->append(textPart("PSW", request.passwordDigest));
    multiPart->append(textPart("TrueName", Ansi::fromUnicode(request.displayName)));
    if (request.sendHtml) {
        auto *html = new QTemporaryFile(QDir(folder).filePath(stamp + QStringLiteral("-XXXXXX.html")), multiPart.get());
        // m_htmlFile is set before the write is checked so that finish() also removes a file that
        // was half written.
        m_htmlFile = html;
        // The write must report html.size() + 2 for the appended CRLF. flush and seek(0) let the
        // multipart read the body from its start.
        if (!html->open() || html->write(request.html + "\r\n") != request.html.size() + 2 || !html->flush()
            || !html->seek(0)) {
            qCWarning(lcUpload) << "cannot write the HTML body into" << folder << html->errorString();
            // Returning destroys multiPart and with it the temporary file. m_running stays true
            // until the queued finish() runs.
            finishLater({UploadResult::Failure::LocalFile, {}, UploadTexts::htmlNotWritten(shownHtmlPath), {}});
            return;
        }
        multiPart->append(filePart("FileHTML", shownHtmlPath, {}, html));
    }
    multiPart->append(textPart("TypeID", QByteArray::number(request.typeId)));
    if (request.sendAttachment) {
        auto *file = new QFile(request.filePath, multiPart.get());
        if (!file->open(QIODevice::ReadOnly)) {
            qCWarning(lcUpload) << "cannot open" << request.filePath << file->errorString();
            finishLater({UploadResult::Failure::LocalFile, {}, UploadTexts::fileNotOpened(request.filePath), {}});
            return;
        }
        // The shown path also picks the MIME type, so a copy with another extension is typed as
        // the customary name.
        const QString shown = request.attachmentShownPath.isEmpty() ? request.filePath : request.attachmentShownPath;
        multiPart->append(filePart("FileName", shown, mimeTypeFor(shown), file));
    }

    QNetworkRequest post(QUrl(ServerRequests::encodedAddress(uploadAddress(request.serverAddress))));
    post.setRawHeader("Accept", "text/html, */*");
    post.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    // A redirect is an answer of its own here, reported like any other status that is
    // not a success; following it would turn the upload into a GET.
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A timeout of 0 turns off Qt's transfer timeout, so a slow large upload ends only by abort()
    // or a network error.
    post.setTransferTimeout(0);

    qCDebug(lcUpload) << "posting" << request.filePath << "to" << post.url() << "body" << request.sendHtml
                      << "attachment" << request.sendAttachment << "type" << request.typeId;
    QNetworkReply *reply = m_manager->post(post, multiPart.get());
    // The multipart must outlive the post. As a child of the reply it is freed by the deleteLater
    // in onReplyFinished.
    multiPart.release()->setParent(reply);
    m_reply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, &AttachmentUpload::progress);
    connect(reply, &QNetworkReply::finished, this, &AttachmentUpload::onReplyFinished);
}

void AttachmentUpload::abort()
{
    if (m_reply)
        m_reply->abort();
}

void AttachmentUpload::onReplyFinished()
{
    // m_reply is cleared first so that abort() and the destructor no longer touch a finished
    // reply.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    UploadResult result;
    // The status reads 0 when no HTTP answer came, and the test below then relies on error().
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Redirects count as failures too because they are not followed, giving for example "HTTP/1.1
    // 302 Found".
    if (reply->error() != QNetworkReply::NoError || status >= 300) {
        result.failure = UploadResult::Failure::PostFailed;
        result.error = status >= 300
            ? QStringLiteral("HTTP/1.1 %1 %2")
                  .arg(status)
                  .arg(QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()))
            : reply->errorString();
        qCWarning(lcUpload) << "upload failed:" << result.error;
    } else {
        result.answer = Ansi::trimmed(reply->readAll());
        result.recordId = readRecordNumber(result.answer);
        if (result.recordId.isEmpty()) {
            result.failure = UploadResult::Failure::BadAnswer;
            qCWarning(lcUpload) << "upload answered with" << result.answer.left(200);
        }
    }
    reply->deleteLater();
    finish(result);
}

void AttachmentUpload::finishLater(const UploadResult &result)
{
    // The result is captured by value and delivered through the event loop, so finished() never
    // fires inside start().
    QMetaObject::invokeMethod(this, [this, result] { finish(result); }, Qt::QueuedConnection);
}

void AttachmentUpload::finish(const UploadResult &result)
{
    // The pointer is null when no HTML was sent or when the file object was already deleted with
    // its multipart.
    if (m_htmlFile) {
        // Removed now rather than with the request object, which Qt frees later.
        m_htmlFile->close();
        m_htmlFile->remove();
    }
    m_htmlFile = nullptr;
    m_last = result;
    m_running = false;
    if (result.ok())
        qCDebug(lcUpload) << "uploaded as record" << result.recordId;
    emit finished(result);
}

UploadResult AttachmentUpload::waitForFinished(QEventLoop::ProcessEventsFlags flags)
{
    // When nothing is running it returns the stored result at once, so a wait after the end does
    // not hang.
    if (!m_running)
        return m_last;
    QEventLoop loop;
    // finished() can only arrive from the event loop, so connecting before exec() cannot miss it.
    connect(this, &AttachmentUpload::finished, &loop, &QEventLoop::quit);
    loop.exec(flags);
    return m_last;
}

UploadResult uploadAttachment(const UploadRequest &request, QNetworkAccessManager *manager)
{
    // The upload lives on the stack; by the time waitForFinished() returns, finish() has run and
    // m_reply is null, so destruction aborts nothing.
    AttachmentUpload upload(manager);
    upload.start(request);
    return upload.waitForFinished();
}

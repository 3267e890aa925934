#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// uploadAttachment: a document handed to the OA server in one multipart POST to
// "SYSTEMFILES/message/uploadfile.jsp", as its HTML body, as an attachment or both,
// with the user's identity and the kind of record to make. The server answers with
// the new record's number. Files are streamed from disk, so an attachment of any size
// passes through a small buffer.

struct UploadRequest
{
    // The server's base address, ending with "/" (G_OAURL).
    QString serverAddress;
    // The user's id as received (G_UserID).
    QString userId;
    // The "PSW" field: ServerRequests::passwordDigest of the password for the link
    // tool, ServerRequests::fullPasswordDigest for the direct-login browser.
    QByteArray passwordDigest;
    // The file sent as attachment: the time-stamped copy of the document.
    QString filePath;
    // The path the server is told for the attachment; empty: filePath. Lets a program
    // send a copy it made under a name of its own while the server still sees the
    // customary time-stamped name.
    QString attachmentShownPath;
    // The document's own file name without folder ("TrueName").
    QString displayName;
    // ConvertedHtml, GBK bytes.
    QByteArray html;
    bool sendHtml = false;
    bool sendAttachment = false;
    // The kind of record: 4 bulletin, 5 mail from the link tool; 0 bulletin, 1 mail,
    // 2 document from the direct-login browser.
    int typeId = 0;
    // Where the HTML body is written for the upload; empty: the temporary folder.
    QString tempFolder;
};

struct UploadResult
{
    enum class Failure {
        None,
        // The HTML body could not be written or the file to send not opened; error
        // says which. Not the server's fault: each program shows it as an error.
        LocalFile,
        // No answer: no connection, an HTTP error status, the request cancelled;
        // error holds the message.
        PostFailed,
        // The server answered with something that is not a record number; answer holds it.
        BadAnswer,
    };
    Failure failure = Failure::None;
    // The record number as the server wrote it, trimmed; empty on failure.
    QByteArray recordId;
    QString error;
    // The server's answer, trimmed.
    QByteArray answer;

    bool ok() const { return failure == Failure::None; }
};
Q_DECLARE_METATYPE(UploadResult)

// The two programs tell the user about a failed upload in their own words.
enum class UploadCaller { Quillet, Skivara };

namespace UploadTexts {
// "当前OA服务器可能未更新，请与系统管理员联系！"
QString serverOutdated();
// The link tool's error box: serverOutdated, CR, the error's message.
QString postFailed(const QString &error);
// The direct-login browser's question box: serverOutdated, CR, the message, CR,
// "是否关闭当前程序？".
QString postFailedCloseQuestion(const QString &error);
// "文件上传返回值错误！": the link tool's warning box.
QString badAnswer();
// The direct-login browser's plain message: badAnswer followed by the trimmed answer.
QString badAnswerWithAnswer(const QByteArray &answer);
QString htmlNotWritten(const QString &path);
QString fileNotOpened(const QString &path);
// The text the caller's box shows for a failed result.
QString failureText(const UploadResult &result, UploadCaller caller);
}

// The address the upload is posted to.
QByteArray uploadAddress(const QString &serverAddress);

// The record number when the trimmed answer reads as a 32-bit signed decimal number
// (kept as written: leading zeros stay), otherwise empty.
QByteArray readRecordNumber(const QByteArray &answer);

// One upload at a time. start() returns at once and finished() follows exactly once;
// waitForFinished() waits for it in a local event loop (timers, bus calls and
// repaints go on) for callers that wait modally. The temporary HTML body never
// outlives the upload, whatever its end.
class AttachmentUpload : public QObject
{
    Q_OBJECT

public:
    // Without a manager the upload uses one of its own (with its own cookie jar).
    explicit AttachmentUpload(QNetworkAccessManager *manager = nullptr, QObject *parent = nullptr);
    ~AttachmentUpload() override;

    void start(const UploadRequest &request);
    // Ends a running upload; finished() follows with PostFailed.
    void abort();
    bool isRunning() const { return m_running; }
    UploadResult waitForFinished(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    UploadResult lastResult() const { return m_last; }

signals:
    void progress(qint64 bytesSent, qint64 bytesTotal);
    void finished(const UploadResult &result);

private:
    void onReplyFinished();
    void finishLater(const UploadResult &result);
    void finish(const UploadResult &result);

    QNetworkAccessManager *m_manager = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownManager;
    QPointer<QNetworkReply> m_reply;
    QPointer<QTemporaryFile> m_htmlFile;
    UploadResult m_last;
    bool m_running = false;
};

// Starts an upload and waits for it in a local event loop.
UploadResult uploadAttachment(const UploadRequest &request, QNetworkAccessManager *manager = nullptr);

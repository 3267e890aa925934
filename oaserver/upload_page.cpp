// uploadfile.jsp: one multipart POST carrying the user's identity, a type
// number, a display name and up to two files. File parts stream to disk as they
// arrive, so a body of any size passes through a small buffer.

#include "logging.h"
#include "oa_server.h"
#include "text_codec.h"

#include <QFile>
#include <QMap>

#include <memory>

namespace oaserver {

namespace {

// A text field over 64 KiB is not kept. The part is still read to its end, but the upload then
// fails.
constexpr qsizetype textFieldLimit = 64 * 1024;
// A 65th part header fails the upload and stops the reader.
constexpr int partLimit = 64;

// Gathers one multipart upload. httplib calls beginPart for each part header and data for each
// chunk. finish closes the last part, checks the fields, and then either saves the record or
// discards what was reserved. Only the first error is kept.
class UploadReceiver {
public:
    UploadReceiver(RecordStore &records, const StopSignal &stopping)
        : records_(records), stopping_(stopping) {}

    bool beginPart(const httplib::MultipartFormData &part)
    {
        // Parts have no end callback, so the previous part is closed when the next one begins.
        endPart();
        if (++parts_ > partLimit) {
            fail(QStringLiteral("上传失败：表单部分过多！"));
            return false;
        }
        name_ = QByteArray::fromStdString(part.name);
        isFile_ = !part.filename.empty();
        size_ = 0;
        if (!isFile_) {
            log_ += "part " + name_ + ": ";
            return true;
        }
        const QByteArray clientPath = QByteArray::fromStdString(part.filename);
        log_ += "file " + name_ + ": filename=\"" + clientPath + "\" type=\""
            + QByteArray::fromStdString(part.content_type) + "\" ";
        // Only FileHTML and FileName parts are written. The bytes of any other file part are
        // counted and dropped, because file_ stays null.
        if (name_ != "FileHTML" && name_ != "FileName")
            return true;  // kept in the log, not stored
        // The record number is reserved at the first stored file, so its paths can be named before
        // the text fields are known.
        if (!ensureRecord())
            return false;
        QString target;
        if (name_ == "FileHTML") {
            if (record_.hasBody)
                return true;  // the first of repeated parts counts
            record_.hasBody = true;
            target = records_.bodyPath(record_.id);
        } else {
            if (!record_.attachmentName.isEmpty())
                return true;
            record_.attachmentClientPath = decodeClientText(clientPath);
            record_.attachmentName = RecordStore::safeFileName(record_.attachmentClientPath);
            record_.attachmentType = QString::fromLatin1(QByteArray::fromStdString(part.content_type)).trimmed();
            target = records_.attachmentPath(record_);
        }
        file_ = std::make_unique<QFile>(target);
        if (!file_->open(QIODevice::WriteOnly)) {
            qCWarning(lcUpload) << "cannot store upload part" << target << file_->errorString();
            fail(QStringLiteral("上传失败：服务器无法保存文件！"));
            return false;
        }
        return true;
    }

    bool data(const char *bytes, size_t n)
    {
        if (stopping_.raised())
            return false;
        size_ += qint64(n);
        if (!isFile_) {
            // Once over the limit, later chunks are dropped as well; endPart turns the flag into
            // the error.
            if (text_.size() + qsizetype(n) > textFieldLimit)
                tooLong_ = true;
            else
                text_.append(bytes, qsizetype(n));
            return true;
        }
        if (file_ && file_->write(bytes, qint64(n)) != qint64(n)) {
            qCWarning(lcUpload) << "write failed" << file_->fileName() << file_->errorString();
            fail(QStringLiteral("上传失败：服务器无法保存文件！"));
            return false;
        }
        return true;
    }

    // Closes the part that is open.
    void endPart()
    {
        if (name_.isNull())
            return;
        if (isFile_) {
            QString stored;
            if (file_) {
                file_->close();
                // The logged path drops the store root and the separator that follows it.
                stored = file_->fileName().mid(records_.root().size() + 1);
                if (name_ == "FileHTML")
                    record_.bodySize = size_;
                else
                    record_.attachmentSize = size_;
                file_.reset();
            }
            log_ += "size=" + QByteArray::number(size_)
                + (stored.isEmpty() ? QByteArray(" (not stored)") : " stored=" + stored.toUtf8()) + '\n';
        } else {
            if (tooLong_) {
                log_ += "(" + QByteArray::number(size_) + " bytes, over the limit)\n";
                fail(QStringLiteral("上传失败：字段 %1 过长！").arg(QString::fromLatin1(name_)));
            } else {
                log_ += text_ + '\n';
                // The first occurrence of a field wins; repeats appear only in the log.
                if (!fields_.contains(name_))
                    fields_.insert(name_, text_);
            }
        }
        name_ = QByteArray();
        text_.clear();
        tooLong_ = false;
    }

    // The answer: the record number, or a text that is not a number.
    QString finish(bool complete, OaData &data)
    {
        endPart();
        // A reader that stopped early counts as incomplete: the body was cut off or malformed, or
        // a callback returned false. That reason is used only when no more specific error was
        // already recorded.
        if (!complete && error_.isEmpty())
            fail(QStringLiteral("上传失败：请求不完整！"));
        if (error_.isEmpty())
            validate(data);
        if (!error_.isEmpty()) {
            // Called even when the id is still 0, that is, when no file part was stored.
            records_.discard(record_.id);
            return error_;
        }
        // An upload with no stored file reserves its number only here.
        if (!ensureRecord())
            return error_;
        record_.time = QDateTime::currentDateTime();
        if (!records_.save(record_)) {
            records_.discard(record_.id);
            return QStringLiteral("上传失败：服务器无法保存记录！");
        }
        qCInfo(lcUpload).noquote() << "record" << record_.id << record_.kind << "of" << record_.userNo
                                   << "body" << record_.bodySize << "attachment" << record_.attachmentSize;
        return QString::number(record_.id);
    }

    QByteArray log() const { return log_; }

private:
    void fail(const QString &why)
    {
        // Keeps the first reason; later calls leave it as it is.
        if (error_.isEmpty())
            error_ = why;
    }

    bool ensureRecord()
    {
        // reserve returning 0 counts as failure, so each later call tries again.
        if (record_.id == 0)
            record_.id = records_.reserve();
        if (record_.id == 0)
            fail(QStringLiteral("上传失败：服务器无法保存记录！"));
        return record_.id != 0;
    }

    void validate(OaData &data)
    {
        if (!fields_.contains("UserID") || !fields_.contains("PSW") || !fields_.contains("TypeID")) {
            fail(QStringLiteral("上传失败：缺少 UserID、PSW 或 TypeID！"));
            return;
        }
        bool ok = false;
        const int userId = fields_.value("UserID").trimmed().toInt(&ok);
        // A UserID that is not a number gives no user and fails the same way as a wrong password.
        const auto user = ok ? data.userById(userId) : std::nullopt;
        // The link tool sends the short digest for an empty password, the
        // direct-login browser the plain MD5; both are the user's.
        if (!user || !OaData::digestMatches(*user, QString::fromLatin1(fields_.value("PSW")))) {
            fail(QStringLiteral("上传失败：用户验证失败！"));
            return;
        }
        const int typeId = fields_.value("TypeID").trimmed().toInt(&ok);
        // An empty kind from kindOf marks an unknown type number.
        const QString kind = ok ? RecordStore::kindOf(typeId) : QString();
        if (kind.isEmpty()) {
            fail(QStringLiteral("上传失败：未知的类型 TypeID！"));
            return;
        }
        record_.typeId = typeId;
        record_.kind = kind;
        record_.userId = user->id;
        record_.userNo = user->userNo;
        // TrueName is optional: a missing field decodes to an empty name.
        record_.trueName = decodeClientText(fields_.value("TrueName"));
    }

    RecordStore &records_;
    const StopSignal &stopping_;
    Record record_;
    QMap<QByteArray, QByteArray> fields_;
    QByteArray name_;
    bool isFile_ = false;
    QByteArray text_;
    bool tooLong_ = false;
    qint64 size_ = 0;
    int parts_ = 0;
    std::unique_ptr<QFile> file_;
    QByteArray log_;
    QString error_;
};

} // namespace

void OaServer::upload(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    QByteArray entry = RequestLog::head(req);
    bool closed = false;
    // A fault order for this page replaces the normal handling. closed tells whether the
    // connection was already dropped, in which case the body is not read.
    if (applyFault(res, QStringLiteral("SYSTEMFILES/message/uploadfile.jsp"), &closed)) {
        // Whatever the order answers, the body is not kept.
        if (!closed)
            reader([](const httplib::MultipartFormData &) { return true; }, [](const char *, size_t) { return true; });
        received_.add(entry + "(fault order, body not kept)\n");
        return;
    }
    if (!req.is_multipart_form_data()) {
        qsizetype size = 0;
        // A body that is not multipart is still read to its end and counted for the log. Reading
        // stops early only when the server is stopping.
        reader([&](const char *, size_t n) {
            size += qsizetype(n);
            return !stopping_.raised();
        });
        received_.add(entry + "(" + QByteArray::number(size) + " bytes, not multipart)\n");
        return sendGbkText(res, QStringLiteral("上传失败：请求不是 multipart/form-data 格式！"));
    }
    UploadReceiver receiver(records_, stopping_);
    const bool complete = reader(
        [&](const httplib::MultipartFormData &part) { return receiver.beginPart(part); },
        [&](const char *data, size_t n) { return receiver.data(data, n); });
    const QString answer = receiver.finish(complete, data_);
    // After an incomplete body the position in the connection's byte stream is unknown, so the
    // connection is closed after the answer.
    if (!complete) {
        qCWarning(lcUpload) << "upload cut off or malformed";
        HttpServer::closeAfterAnswer();
    }
    received_.add(entry + receiver.log() + "answer: " + answer.toUtf8() + '\n');
    // The answer goes out as GBK text whether it is a record number or an error. The client tells
    // the two apart by whether it parses as a number.
    sendGbkText(res, answer);
}

} // namespace oaserver

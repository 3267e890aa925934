/*
 * Runs a document's conversion to HTML and its upload as calls that wait in a local event loop,
 * with a busy cursor and a progress bar shown for the step. Each step keeps a guarded pointer to
 * its running job, so stop(), also called by the destructor, can end it from a nested event; the
 * pointer is cleared before the step returns. A wait that ends with the job still running is
 * treated as the program's end and turned into a failure.
 */
#include "document_send.h"

#include "companion_log.h"
#include "office_converter.h"
#include "office_texts.h"
#include "work_copy.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

namespace {

// The hourglass while a step runs, however the step ends.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

DocumentSend::DocumentSend(QProgressBar *progress, QObject *parent)
    : QObject(parent)
    , m_progress(progress)
{
}

DocumentSend::~DocumentSend()
{
    stop();
}

void DocumentSend::showProgress(int maximum, const QString &format)
{
    if (!m_progress)
        return;
    m_progress->setRange(0, maximum);
    m_progress->setValue(0);
    m_progress->setFormat(format);
    m_progress->setVisible(true);
}

void DocumentSend::hideProgress()
{
    if (m_progress)
        m_progress->setVisible(false);
}

ConvertResult DocumentSend::convert(OfficeConverter &office, const QString &document, const ConvertOptions &options)
{
    m_interrupted = false;
    const BusyCursor busy;
    // Seconds against the time limit, after which the office suite is ended anyway.
    showProgress(qMax(1, office.timeLimit() / 1000), QStringLiteral("%v秒"));

    HtmlConversion conversion(office);
    // This is set before the start, so a stop() during the wait reaches this local job; it is
    // cleared before returning.
    m_conversion = &conversion;
    connect(&conversion, &HtmlConversion::exporting, this, &DocumentSend::exporting);
    connect(&conversion, &HtmlConversion::progress, this, [this](qint64 elapsedMs) {
        if (m_progress)
            m_progress->setValue(int(qMin<qint64>(elapsedMs / 1000, m_progress->maximum())));
    });
    conversion.start(document, options);
    ConvertResult result = conversion.waitForFinished();
    // Still running here means the wait was cut short, not that the conversion ended. The result
    // is replaced by an Export failure with the cancelled text.
    if (conversion.isRunning()) {
        // The event loops were told to end: the program is going down.
        qCWarning(lcCompanion) << "conversion interrupted by the program's end";
        conversion.cancel();
        m_interrupted = true;
        result = ConvertResult{};
        result.failure = ConvertResult::Failure::Export;
        result.message = OfficeTexts::cancelled();
    }
    m_conversion = nullptr;
    hideProgress();
    return result;
}

UploadResult DocumentSend::upload(const UploadRequest &request)
{
    m_interrupted = false;
    const BusyCursor busy;
    showProgress(100, QStringLiteral("%p%"));

    AttachmentUpload upload;
    m_upload = &upload;
    connect(&upload, &AttachmentUpload::progress, this, [this](qint64 sent, qint64 total) {
        if (m_progress && total > 0)
            m_progress->setValue(int(sent * 100 / total));
    });
    upload.start(request);
    UploadResult result = upload.waitForFinished();
    if (upload.isRunning()) {
        qCWarning(lcCompanion) << "upload interrupted by the program's end";
        upload.abort();
        m_interrupted = true;
        result = UploadResult{};
        result.failure = UploadResult::Failure::PostFailed;
    }
    m_upload = nullptr;
    hideProgress();
    return result;
}

void DocumentSend::stop()
{
    // Between steps both pointers are null and nothing changes, including interrupted().
    if (!isRunning())
        return;
    m_interrupted = true;
    if (m_conversion)
        m_conversion->cancel();
    if (m_upload)
        m_upload->abort();
}

QString workCopyFailedText(const QString &document, const QString &folder, const QString &error)
{
    QString reason;
    const QFileInfo info(document);
    // Causes are checked in order: a missing or non-file document, then an unreadable one, and
    // only then the copy itself, named with the folder in native separators and the system's
    // error.
    if (!info.exists() || !info.isFile())
        reason = OfficeTexts::documentMissing(document);
    else if (!info.isReadable())
        reason = OfficeTexts::documentUnreadable(document);
    else
        reason = QStringLiteral("不能在临时文件夹“%1”中建立文件副本（%2）！").arg(QDir::toNativeSeparators(folder), error);
    return QStringLiteral("文件处理过程发生错误！") + u'\r' + reason;
}

UploadRequest workCopyUpload(const CompanionCredentials &login, const QByteArray &passwordDigest,
                             const WorkCopy &copy, const QString &document)
{
    UploadRequest request;
    request.serverAddress = login.serverAddress;
    request.userId = login.userId;
    request.passwordDigest = passwordDigest;
    request.filePath = copy.path();
    request.attachmentShownPath = copy.customaryPath();
    request.displayName = QFileInfo(document).fileName();
    return request;
}

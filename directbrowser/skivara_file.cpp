// The file given as second argument: copied at the start, converted and uploaded once
// the agent has given the login, so that the window opens the new record's page. The
// office suite and the upload run in the background, waited for in a local event loop:
// the window repaints, its clock runs and the progress shows while they work.
#include "skivara_window.h"

#include "app_message_box.h"
#include "application_title.h"
#include "attachment_upload.h"
#include "clock.h"
#include "credential_requester.h"
#include "document_send.h"
#include "html_conversion.h"
#include "server_requests.h"
#include "skivara_log.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Plain messages carry the application's title and no icon, as the platform's own do.
void showPlain(const QString &text, QWidget *parent)
{
    AppMessageBox::show(text, ApplicationTitle::get(), AppMessageBox::MbOk, parent);
}

// Failures the send does not expect end the program in the words of the error box.
void showFailure(const QString &text, QWidget *parent)
{
    AppMessageBox::show(text, QStringLiteral("提示"), AppMessageBox::MbOk | AppMessageBox::MbIconWarning, parent);
}

} // namespace

bool SkivaraWindow::makeWorkCopy(const QString &document)
{
    m_filePath = document;
    // The server is told the time-stamped name beside the document, as it always was;
    // the copy itself lies in a folder of our own, so that a file of the user's that
    // carries that name is never replaced or deleted.
    const QString folder = QDir::tempPath();
    if (m_workCopy.create(document, Clock::now(), folder))
        return true;
    qCWarning(lcSkivara) << "no work copy of" << document << m_workCopy.errorString();
    AppMessageBox::show(workCopyFailedText(document, folder, m_workCopy.errorString()), QString(),
                        AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
    deleteWorkCopy();
    return false;
}

bool SkivaraWindow::sendStopped() const
{
    return m_send->interrupted() || isClosing();
}

QString SkivaraWindow::sendFile()
{
    if (m_code.sendHtml) {
        setPanelText(0, QStringLiteral("正在转换文件... ..."));
        setPanelText(1, QStringLiteral("启动时间:") + Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        // The HTML file goes beside the copy, in its private folder: no other program's
        // file of that name is ever deleted, and two windows never share one.
        const ConvertOptions options =
            ConvertOptions::forSkivara(m_code.cleanHtml, QFileInfo(m_workCopy.path()).path());
        const QMetaObject::Connection status = connect(m_send, &DocumentSend::exporting, this,
                                                       [this] { setPanelText(0, ConversionTexts::converting()); });
        // The document itself is converted, as the copy holds the same bytes: the office
        // suite reads a copy of its own and never writes to it, and what it has to say
        // names the user's file.
        const ConvertResult converted = m_send->convert(*m_office, m_filePath, options);
        disconnect(status);
        if (sendStopped())
            return {};
        if (!converted.ok()) {
            reportConversionFailure(converted);
            return {};
        }
        m_convertedHtml = converted.html;
    }

    // The direct login's digest: the full one, also for an empty password.
    const CompanionCredentials &login = m_credentials->credentials();
    UploadRequest request =
        workCopyUpload(login, ServerRequests::fullPasswordDigest(login.password), m_workCopy, m_filePath);
    request.html = m_convertedHtml;
    request.sendHtml = m_code.sendHtml;
    request.sendAttachment = m_code.attachOriginal;
    request.typeId = m_code.typeId;

    const UploadResult uploaded = m_send->upload(request);
    if (sendStopped())
        return {};
    if (!uploaded.ok()) {
        reportUploadFailure(uploaded);
        return {};
    }
    qCInfo(lcSkivara) << "sent as record" << uploaded.recordId;
    return QString::fromLatin1(uploaded.recordId);
}

void SkivaraWindow::reportConversionFailure(const ConvertResult &result)
{
    qCWarning(lcSkivara) << "file not converted:" << result.message;
    if (result.failure == ConvertResult::Failure::StaleTempFile)
        showPlain(result.message, this);
    else
        showFailure(result.message, this);
}

void SkivaraWindow::reportUploadFailure(const UploadResult &result)
{
    // The upload has logged the server's answer already.
    qCWarning(lcSkivara) << "upload failed:"
                         << (result.failure == UploadResult::Failure::BadAnswer ? QStringLiteral("no record number")
                                                                                : result.error);
    const QString text = UploadTexts::failureText(result, UploadCaller::Skivara);
    switch (result.failure) {
    case UploadResult::Failure::PostFailed:
        // Either answer ends the program; No reads the empty answer first, as an
        // answer that is not a record number.
        if (AppMessageBox::show(text, QString(), AppMessageBox::MbYesNo | AppMessageBox::MbIconQuestion, this)
                == AppMessageBox::IdNo
            && !isClosing())
            showPlain(UploadTexts::badAnswerWithAnswer({}), this);
        break;
    case UploadResult::Failure::BadAnswer:
        showPlain(text, this);
        break;
    default:
        showFailure(text, this);
        break;
    }
}

// The window's two actions: convert-and-copy and send. Each disables the window's
// controls while it runs; the office suite and the upload run in the background and
// are waited for in a local event loop, so the window keeps repainting and shows
// their progress.
#include "quillet_window.h"

#include "ansi_text.h"
#include "app_message_box.h"
#include "application_title.h"
#include "attachment_upload.h"
#include "browser.h"
#include "clock.h"
#include "document_send.h"
#include "html_conversion.h"
#include "quillet_addresses.h"
#include "quillet_log.h"
#include "quillet_mode.h"
#include "server_requests.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>

class QuilletWindow::ActionScope
{
public:
    explicit ActionScope(QuilletWindow &form)
        : m_form(form)
    {
        m_form.m_busy = true;
        m_form.centralWidget()->setEnabled(false);
    }

    ~ActionScope()
    {
        m_form.m_workCopy.remove();
        m_form.centralWidget()->setEnabled(true);
        m_form.m_busy = false;
        m_form.endAction();
    }

private:
    QuilletWindow &m_form;
};

void QuilletWindow::showErrorBox(const QString &message)
{
    // The run-time's default error box: the application's title, the error icon.
    AppMessageBox::show(message, ApplicationTitle::get(), AppMessageBox::MbOk | AppMessageBox::MbIconError, this);
}

ConvertResult QuilletWindow::runConversion()
{
    // The document itself is converted: the office suite reads a copy of its own and
    // never writes to it. The temporary HTML file goes once it has been read.
    ConvertOptions options = ConvertOptions::forQuillet(m_cleanStylesBox->isChecked());
    options.removeTempFile = true;
    const ConvertResult result = m_send->convert(*m_office, m_documentPath, options);
    if (m_send->interrupted())
        m_closing = true;
    return result;
}

UploadResult QuilletWindow::runUpload(const UploadRequest &request)
{
    const UploadResult result = m_send->upload(request);
    if (m_send->interrupted())
        m_closing = true;
    return result;
}

void QuilletWindow::reportConversionFailure(const ConvertResult &result)
{
    if (m_closing) // ended because the program ends: nobody to tell
        return;
    if (result.failure == ConvertResult::Failure::StaleTempFile) {
        AppMessageBox::show(result.message, ConversionTexts::staleTempFileCaption(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        return;
    }
    showErrorBox(result.message);
}

void QuilletWindow::reportUploadFailure(const UploadResult &result)
{
    if (m_closing)
        return;
    const QString text = UploadTexts::failureText(result, UploadCaller::Quillet);
    switch (result.failure) {
    case UploadResult::Failure::PostFailed:
        AppMessageBox::show(text, QString(), AppMessageBox::MbOk | AppMessageBox::MbIconError, this);
        break;
    case UploadResult::Failure::BadAnswer:
        AppMessageBox::show(text, QString(), AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        break;
    default:
        showErrorBox(text);
        break;
    }
}

void QuilletWindow::copyAsHtml()
{
    if (m_busy)
        return;
    if (AppMessageBox::show(QStringLiteral("确定要将本文件转换为HTML源码吗？"), QString(),
                            AppMessageBox::MbOkCancel | AppMessageBox::MbIconQuestion, this)
        != AppMessageBox::IdOk)
        return;

    ActionScope action(*this);
    if (!QuilletMode::isConvertible(m_documentPath)) {
        AppMessageBox::show(QStringLiteral("当前文件不能进行HTML格式转换！"), QString(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        return;
    }

    const ConvertResult result = runConversion();
    if (!result.ok()) {
        reportConversionFailure(result);
        return;
    }
    QGuiApplication::clipboard()->setText(Ansi::toUnicode(result.html));
    qCInfo(lcQuilletSend) << "HTML of" << m_documentPath << "copied," << result.html.size() << "bytes";
    AppMessageBox::show(QStringLiteral("内容已经复制到剪贴板上了！"), QString(),
                        AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
}

void QuilletWindow::sendDocument()
{
    if (m_busy || !m_sendButton->isEnabled())
        return;

    // The copy the server receives, under the name it expects, in a folder of our own:
    // a file of the user's that carries that name is never replaced or deleted.
    const QString folder = QDir::tempPath();
    if (!m_workCopy.create(m_documentPath, Clock::now(), folder)) {
        AppMessageBox::show(workCopyFailedText(m_documentPath, folder, m_workCopy.errorString()), QString(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        return;
    }

    // A document is sent at most once per start, whatever comes of this send.
    m_sendButton->setEnabled(false);
    ActionScope action(*this);
    m_recId.clear();

    if (m_asBodyBox->isChecked()) {
        setPanelText(0, QStringLiteral("正在转换文件... ..."));
        setPanelText(1, QStringLiteral("启动时间:") + Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        const ConvertResult result = runConversion();
        if (!result.ok()) {
            setPanelText(0, QString());
            reportConversionFailure(result);
            return;
        }
        m_convertedHtml = result.html;
        setPanelText(0, QStringLiteral("转换完成"));
    }
    if (m_closing)
        return;

    if (m_convertedHtml.contains("<img ")
        && AppMessageBox::show(QStringLiteral("文件中含有图片，无法传递到系统中！是否继续？"), QString(),
                               AppMessageBox::MbYesNo | AppMessageBox::MbIconQuestion, this)
               == AppMessageBox::IdNo) {
        qCInfo(lcQuilletSend) << "send of a document with pictures declined";
        setPanelText(0, QString());
        return;
    }
    if (m_closing)
        return;

    const CompanionCredentials &login = credentials();
    UploadRequest request =
        workCopyUpload(login, ServerRequests::passwordDigest(login.password), m_workCopy, m_documentPath);
    request.html = m_convertedHtml;
    request.sendHtml = m_asBodyBox->isChecked();
    request.sendAttachment = m_asAttachmentBox->isChecked();
    request.typeId = QuilletMode::typeId(m_mode);

    setPanelText(0, QStringLiteral("正在提交附件... ..."));
    const UploadResult uploaded = runUpload(request);
    if (!uploaded.ok()) {
        setPanelText(0, QString());
        reportUploadFailure(uploaded);
        return;
    }
    setPanelText(0, QStringLiteral("附件提交完成... ..."));
    m_recId = uploaded.recordId;
    qCInfo(lcQuilletSend) << "sent as record" << m_recId;

    const std::optional<QByteArray> address = QuilletAddresses::recordPage(login, m_targetPage, m_recId, Clock::now());
    m_workCopy.remove();
    if (!address) {
        setPanelText(0, QString());
        showErrorBox(QuilletAddresses::notAnInteger(login.userId));
        return;
    }
    setPanelText(0, QStringLiteral("正在访问服务器..."));
    m_visitingRecordPage = true;
    m_browser->navigate(ServerRequests::encodedAddress(*address), Browser::NoReadFromCache);
}

#pragma once

#include "attachment_upload.h"
#include "credential_texts.h"
#include "html_conversion.h"

#include <QObject>
#include <QPointer>
#include <QString>

class OfficeConverter;
class QProgressBar;
class WorkCopy;

// The two long steps of handing a document to the OA server, as the link tool and the
// direct-login browser both take them: the conversion to HTML and the upload. Each
// runs in the background and is waited for in a local event loop, so the window keeps
// repainting and its timers and bus messages are served; the step's progress shows in
// the window's bar and the mouse shows the hourglass meanwhile.
//
// A step ends early when stop() is called or when the program's event loops are told
// to end (the window closed, a logout): it then reports a failure and interrupted()
// is true, as nobody is left to tell.
class DocumentSend : public QObject
{
    Q_OBJECT

public:
    // progress belongs to the window; it is shown only while a step runs.
    explicit DocumentSend(QProgressBar *progress, QObject *parent = nullptr);
    ~DocumentSend() override;

    ConvertResult convert(OfficeConverter &office, const QString &document, const ConvertOptions &options);
    UploadResult upload(const UploadRequest &request);

    // Ends the running step; it returns its failure. Nothing to do between steps.
    void stop();
    bool isRunning() const { return m_conversion || m_upload; }
    bool interrupted() const { return m_interrupted; }

signals:
    // The office suite has the document (where the direct-login browser says so).
    void exporting();

private:
    void showProgress(int maximum, const QString &format);
    void hideProgress();

    QPointer<QProgressBar> m_progress;
    QPointer<HtmlConversion> m_conversion;
    QPointer<AttachmentUpload> m_upload;
    bool m_interrupted = false;
};

// "文件处理过程发生错误！", a CR, and why the copy of document could not be made in
// folder, in words the user can act on (error: the system's reason).
QString workCopyFailedText(const QString &document, const QString &folder, const QString &error);

// The upload of document as the user's login (passwordDigest in the caller's form) sends
// it: the copy's bytes under the copy's customary name, the document's own name as the
// name the user gave it. The caller adds the body, the two switches and the type.
UploadRequest workCopyUpload(const CompanionCredentials &login, const QByteArray &passwordDigest,
                             const WorkCopy &copy, const QString &document);

#pragma once

#include "companion_form.h"
#include "launch_code.h"
#include "work_copy.h"

#include <QByteArray>

class DocumentSend;
class OfficeConverter;
class QProgressBar;
struct ConvertResult;
struct UploadResult;

// Skivara's window: the OA server opened logged in as the agent's user; started with
// a file, it first hands the file to the server and opens the new record's page.
class Tfrm_MIVOWebUserInfo : public CompanionForm
{
    Q_OBJECT
public:
    // The window of one launch code; it takes the browser.
    Tfrm_MIVOWebUserInfo(Browser *browser, const LaunchCode &code, QWidget *parent = nullptr);
    ~Tfrm_MIVOWebUserInfo() override;

    // The start's step for the file given as second argument (an absolute path): the
    // copy the server gets, made before the window shows. False when it cannot be
    // made; the user has been told and nothing is left behind.
    bool MakeWorkCopy(const QString &document);

    // The steps of the shown window: credentials, the optional upload, the start
    // address and the first load. Runs once, right after the window is first shown.
    void FormShow();

    const LaunchCode &launchCode() const { return Code; }
    QString document() const { return FilePath; }
    // Where the copy of the file lies while it exists; empty without one.
    QString workCopy() const { return m_workCopy.path(); }
    QByteArray convertedHtml() const { return ConvertedHtml; }
    QString recId() const { return RecID; }
    OfficeConverter &converter() const { return *Office; }

protected:
    void showEvent(QShowEvent *event) override;
    void pageLoaded() override;

private:
    void SendSpeedSample();
    void failStart(const QString &message, unsigned flags, const QString &caption);
    void deleteWorkCopy();

    // The file's road to the server (skivara_file.cpp): the record's number, empty
    // when the send failed or the program is ending (the user has been told).
    QString SendFile();
    bool sendStopped() const;
    void reportConversionFailure(const ConvertResult &result);
    void reportUploadFailure(const UploadResult &result);

    LaunchCode Code;
    QString FilePath;
    WorkCopy m_workCopy;
    QByteArray ConvertedHtml;
    QString RecID;
    QString TargetPage;
    OfficeConverter *Office;
    QProgressBar *Progress;
    DocumentSend *Send;
    bool m_started = false;
};

#pragma once

#include "companion_window.h"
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
class SkivaraWindow : public CompanionWindow
{
    Q_OBJECT
public:
    // The window of one launch code; it takes the browser.
    SkivaraWindow(Browser *browser, const LaunchCode &code, QWidget *parent = nullptr);
    ~SkivaraWindow() override;

    // The start's step for the file given as second argument (an absolute path): the
    // copy the server gets, made before the window shows. False when it cannot be
    // made; the user has been told and nothing is left behind.
    bool makeWorkCopy(const QString &document);

    // The steps of the shown window: credentials, the optional upload, the start
    // address and the first load. Runs once, right after the window is first shown.
    void openStartPage();

    const LaunchCode &launchCode() const { return m_code; }
    QString document() const { return m_filePath; }
    // Where the copy of the file lies while it exists; empty without one.
    QString workCopy() const { return m_workCopy.path(); }
    QByteArray convertedHtml() const { return m_convertedHtml; }
    QString recId() const { return m_recId; }
    OfficeConverter &converter() const { return *m_office; }

protected:
    void showEvent(QShowEvent *event) override;
    void pageLoaded() override;

private:
    void sendSpeedSample();
    void failStart(const QString &message, unsigned flags, const QString &caption);
    void deleteWorkCopy();

    // The file's road to the server (skivara_file.cpp): the record's number, empty
    // when the send failed or the program is ending (the user has been told).
    QString sendFile();
    bool sendStopped() const;
    void reportConversionFailure(const ConvertResult &result);
    void reportUploadFailure(const UploadResult &result);

    LaunchCode m_code;
    QString m_filePath;
    WorkCopy m_workCopy;
    QByteArray m_convertedHtml;
    QString m_recId;
    QString m_targetPage;
    OfficeConverter *m_office;
    QProgressBar *m_progress;
    DocumentSend *m_send;
    bool m_started = false;
};

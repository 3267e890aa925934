#pragma once

#include "companion_form.h"
#include "launch_code.h"

#include <functional>

// Skivara's window: the OA server opened logged in as the agent's user.
class Tfrm_MIVOWebUserInfo : public CompanionForm
{
    Q_OBJECT
public:
    // The window of one launch code; it takes the browser.
    Tfrm_MIVOWebUserInfo(Browser *browser, const LaunchCode &code, QWidget *parent = nullptr);

    // The upload of the file given as second argument: converts and uploads WorkCopy
    // and returns the new record's number, empty when it failed (it has then told the
    // user). Without it a start with a file is refused before the window is made.
    using FileUpload = std::function<QString(Tfrm_MIVOWebUserInfo &form)>;
    void setFileUpload(const QString &workCopy, FileUpload upload);

    // The steps of the shown window: credentials, the optional upload, the start
    // address and the first load. Runs once, right after the window is first shown.
    void FormShow();

    const LaunchCode &launchCode() const { return Code; }
    QString workCopy() const { return WorkCopy; }

protected:
    void showEvent(QShowEvent *event) override;
    void pageLoaded() override;

private:
    void SendSpeedSample();
    void failStart(const QString &message, unsigned flags, const QString &caption);
    void deleteWorkCopy();

    LaunchCode Code;
    QString WorkCopy;
    QString RecID;
    QString TargetPage;
    FileUpload Upload;
    bool m_started = false;
};

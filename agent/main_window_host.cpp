// TFrm_mivomain: the services the dialogs reach through AgentHost, and the account dialog.
#include "main_window.h"

#include "agent_directory.h"
#include "agent_setup_dialog.h"
#include "download_file.h"
#include "error_log.h"
#include "link_label.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(lcHost, "nimbra.host")

void TFrm_mivomain::saveSettings()
{
    // A failed write is only logged; the settings in memory stay as they are and the caller learns
    // nothing of it.
    if (!::saveSettings(SettingsFile, Settings))
        qCWarning(lcHost) << "cannot write" << SettingsFile;
}

QString TFrm_mivomain::agentDirectory() const
{
    return ::agentDirectory();
}

QString TFrm_mivomain::agentProgram() const
{
    // The agent directory and the running executable's file name are joined as they are, with no
    // separator added; restartAgent starts the file this names.
    return ::agentDirectory() + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void TFrm_mivomain::LogError(const QString &text)
{
    ::LogError(text);
}

bool TFrm_mivomain::pollTimerEnabled() const
{
    return Timer1->isActive();
}

void TFrm_mivomain::setPollTimerEnabled(bool on)
{
    if (on)
        Timer1->start();
    else
        Timer1->stop();
}

int TFrm_mivomain::openAccountDialog(bool exitVisible)
{
    // Called for its side effect: the work area held in Motion is refreshed before the dialog
    // opens.
    GetWorkArea();
    Tfrm_AgentSetup dialog(*this, this);
    dialog.cmdClose->setVisible(exitVisible);
    dialog.exec();
    ResultUserID = dialog.ResultUserID;
    ResultUserName = dialog.ResultUserName;
    // N1Click takes ResultUserID and ResultUserName over only when this tag is 1.
    return dialog.tag();
}

void TFrm_mivomain::N1Click()
{
    const int tag = openAccountDialog(false);
    RefreshStatus();
    if (tag == 1) {
        UserID = ResultUserID;
        UserName = ResultUserName;
        LabelUser->setText(QStringLiteral("当前用户：") + UserName);
    }
    // The poll is started again whatever the dialog's tag was.
    Timer1->start();
}

bool TFrm_mivomain::DownloadFile(const QString &url, const QString &file)
{
    return ::DownloadFile(url, file);
}

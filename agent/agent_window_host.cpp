// AgentWindow: the services the dialogs reach through AgentHost, and the account dialog.
#include "agent_window.h"

#include "account_dialog.h"
#include "agent_directory.h"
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

void AgentWindow::saveSettings()
{
    // A failed write is only logged; the values stay in m_settings and the next save tries the
    // whole file again.
    if (!::saveSettings(settingsFile, m_settings))
        qCWarning(lcHost) << "cannot write" << settingsFile;
}

QString AgentWindow::agentDirectory() const
{
    return ::agentDirectory();
}

QString AgentWindow::agentProgram() const
{
    // The running executable's own file name joined to the program directory, so a restart starts
    // a copy under the name this one has.
    return ::agentProgramDirectory() + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void AgentWindow::logError(const QString &text)
{
    ::logError(text);
}

bool AgentWindow::pollTimerEnabled() const
{
    return pollTimer->isActive();
}

void AgentWindow::setPollTimerEnabled(bool on)
{
    if (on)
        pollTimer->start();
    else
        pollTimer->stop();
}

int AgentWindow::openAccountDialog(bool exitVisible)
{
    refreshWorkArea();
    // exec blocks until the dialog closes; its user id and name are then copied out and its tag
    // returned.
    AccountDialog dialog(*this, this);
    dialog.exitButton->setVisible(exitVisible);
    dialog.exec();
    resultUserId = dialog.resultUserId;
    resultUserName = dialog.resultUserName;
    return dialog.tag();
}

void AgentWindow::openAccountSettings()
{
    // The exit button stays hidden here; only tag 1 makes the dialog's user current, and the poll
    // timer is started afterwards whether or not it ran before.
    const int tag = openAccountDialog(false);
    refreshStatus();
    if (tag == 1) {
        userId = resultUserId;
        userName = resultUserName;
        setUserLabelText(QStringLiteral("当前用户：") + userName);
    }
    pollTimer->start();
}

bool AgentWindow::downloadFile(const QString &url, const QString &file)
{
    return ::downloadFile(url, file);
}

#include "U_UserInfo.h"

#include "agent_link.h"
#include "ansi_text.h"
#include "app_exceptions.h"
#include "app_message_box.h"
#include "clock.h"
#include "credential_requester.h"
#include "desk_window.h"
#include "running_clock.h"
#include "skivara_log.h"
#include "start_address.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

Tfrm_MIVOWebUserInfo::Tfrm_MIVOWebUserInfo(Browser *browser, const LaunchCode &code,
                                           QWidget *parent)
    : CompanionForm(browser, QString::fromLatin1(SkivaraWindowClass), parent)
    , Code(code)
{
    const QString caption = SkivaraCaption(Code.TypeID);
    setFormCaption(caption);
    QGuiApplication::setApplicationDisplayName(caption);

    // Three quarters of the screen's width and four fifths of its height, centred.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const int width = area.width() * 3 / 4;
        const int height = area.height() * 4 / 5;
        resize(width, height);
        move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    }
}

void Tfrm_MIVOWebUserInfo::setFileUpload(const QString &workCopy, FileUpload upload)
{
    WorkCopy = workCopy;
    Upload = std::move(upload);
}

void Tfrm_MIVOWebUserInfo::showEvent(QShowEvent *event)
{
    CompanionForm::showEvent(event);
    if (!m_started)
        QTimer::singleShot(0, this, &Tfrm_MIVOWebUserInfo::FormShow);
}

void Tfrm_MIVOWebUserInfo::deleteWorkCopy()
{
    if (!WorkCopy.isEmpty() && QFile::exists(WorkCopy) && !QFile::remove(WorkCopy))
        qCWarning(lcSkivara) << "work copy not deleted:" << WorkCopy;
}

void Tfrm_MIVOWebUserInfo::failStart(const QString &message, unsigned flags, const QString &caption)
{
    AppMessageBox::show(message, caption, flags, this);
    deleteWorkCopy();
    Quit();
}

void Tfrm_MIVOWebUserInfo::FormShow()
{
    if (m_started)
        return;
    m_started = true;

    Credentials->RequestCredentials(CredentialMarker::Direct);
    const CompanionCredentials &login = Credentials->credentials();
    if (!login.Authenticated) {
        qCWarning(lcSkivara) << "not authenticated by the agent";
        failStart(QStringLiteral("系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！"),
                  AppMessageBox::MbOk | AppMessageBox::MbIconWarning, QStringLiteral("提示"));
        return;
    }

    if (Upload) {
        RecID = Upload(*this);
        if (RecID.isEmpty()) { // the upload has told the user why
            deleteWorkCopy();
            Quit();
            return;
        }
    }

    // Plain messages carry the application's title, as the platform's own do.
    const QString plainCaption = QGuiApplication::applicationDisplayName();
    const TargetPageLookup target = SkivaraTargetPage(Code.TypeID, login.G_Path);
    if (target.result == TargetPageLookup::IniMissing) {
        qCWarning(lcSkivara) << "no sysclient.ini in" << login.G_Path;
        failStart(QStringLiteral("系统文件“sysclient.ini”不能找到！"), AppMessageBox::MbOk,
                  plainCaption);
        return;
    }
    TargetPage = target.page;
    if (TargetPage.isEmpty()) {
        qCWarning(lcSkivara) << "no start page for type" << Code.TypeID;
        failStart(QStringLiteral("系统参数传输失败！"), AppMessageBox::MbOk, plainCaption);
        return;
    }

    Timer1.stop();
    const std::optional<QByteArray> address =
        SkivaraStartUrl(login, TargetPage, RecID, Clock::now());
    if (!address) {
        deleteWorkCopy();
        throw AppError(QStringLiteral("EConvertError"),
                       QStringLiteral("'%1' is not a valid integer value").arg(login.G_UserID));
    }
    // Bytes beyond ASCII (a page path in GBK) travel percent-encoded.
    StartUrl = QString::fromLatin1(QUrl::fromEncoded(*address, QUrl::TolerantMode).toEncoded());
    deleteWorkCopy();
    Refresh(false);
}

void Tfrm_MIVOWebUserInfo::pageLoaded()
{
    SendSpeedSample();
}

void Tfrm_MIVOWebUserInfo::SendSpeedSample()
{
    const double seconds = SecondsBetween(NavStart, Clock::now());
    const QByteArray text = AgentLink::SendSpeedSample(seconds, BusWindow->handle());
    setPanelText(0, QStringLiteral("速度:") + Ansi::toUnicode(text) + QStringLiteral("秒！"));
    qCInfo(lcSkivara) << "page loaded in" << text << "s";
}

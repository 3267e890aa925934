#include "U_UserInfo.h"

#include "agent_link.h"
#include "ansi_text.h"
#include "app_exceptions.h"
#include "app_message_box.h"
#include "clock.h"
#include "credential_requester.h"
#include "desk_window.h"
#include "document_send.h"
#include "office_converter.h"
#include "running_clock.h"
#include "skivara_log.h"
#include "start_address.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

Tfrm_MIVOWebUserInfo::Tfrm_MIVOWebUserInfo(Browser *browser, const LaunchCode &code,
                                           QWidget *parent)
    : CompanionForm(browser, QString::fromLatin1(SkivaraWindowClass), parent)
    , Code(code)
    , Office(new OfficeConverter(this))
    , Progress(new QProgressBar(this))
    , Send(new DocumentSend(Progress, this))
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

    // The progress of a file's conversion and upload, beside the panels while they run.
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setFixedWidth(110);
    Progress->setVisible(false);
    statusBar()->addPermanentWidget(Progress);
    // A window closed during a send ends the send: the program is ending.
    connect(this, &CompanionForm::quitRequested, Send, &DocumentSend::stop);
}

Tfrm_MIVOWebUserInfo::~Tfrm_MIVOWebUserInfo()
{
    Send->stop();
    // The office suite works inside the copy's folder: it is ended before the folder goes.
    delete Office;
    m_workCopy.remove();
}

void Tfrm_MIVOWebUserInfo::showEvent(QShowEvent *event)
{
    CompanionForm::showEvent(event);
    if (!m_started)
        QTimer::singleShot(0, this, &Tfrm_MIVOWebUserInfo::FormShow);
}

void Tfrm_MIVOWebUserInfo::deleteWorkCopy()
{
    // The copy lies in a folder of its own, which goes with it.
    if (!m_workCopy.remove())
        qCWarning(lcSkivara) << "work copy not deleted";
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
    if (!login.authenticated) {
        qCWarning(lcSkivara) << "not authenticated by the agent";
        failStart(QStringLiteral("系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！"),
                  AppMessageBox::MbOk | AppMessageBox::MbIconWarning, QStringLiteral("提示"));
        return;
    }

    if (!FilePath.isEmpty()) {
        RecID.clear();
        RecID = SendFile();
        if (isClosing()) { // closed meanwhile: the program ends, nothing more opens
            deleteWorkCopy();
            return;
        }
        if (RecID.isEmpty()) { // the user has been told why
            deleteWorkCopy();
            Quit();
            return;
        }
    }

    // Plain messages carry the application's title, as the platform's own do.
    const QString plainCaption = QGuiApplication::applicationDisplayName();
    const TargetPageLookup target = SkivaraTargetPage(Code.TypeID, login.path);
    if (target.result == TargetPageLookup::IniMissing) {
        qCWarning(lcSkivara) << "no sysclient.ini in" << login.path;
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
                       QStringLiteral("'%1' is not a valid integer value").arg(login.userId));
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

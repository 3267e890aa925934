#include "skivara_window.h"

#include "agent_link.h"
#include "ansi_text.h"
#include "app_exceptions.h"
#include "app_message_box.h"
#include "application_title.h"
#include "bus_classes.h"
#include "clock.h"
#include "credential_requester.h"
#include "desk_window.h"
#include "document_send.h"
#include "office_converter.h"
#include "running_clock.h"
#include "server_requests.h"
#include "skivara_log.h"
#include "start_address.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

SkivaraWindow::SkivaraWindow(Browser *browser, const LaunchCode &code,
                                           QWidget *parent)
    : CompanionWindow(browser, QString::fromLatin1(BusClass::Skivara), parent)
    , m_code(code)
    , m_office(new OfficeConverter(this))
    , m_progress(new QProgressBar(this))
    , m_send(new DocumentSend(m_progress, this))
{
    const QString caption = skivaraCaption(m_code.typeId);
    setCaption(caption);
    ApplicationTitle::set(caption);

    // Three quarters of the screen's width and four fifths of its height, centred.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        resize(area.width() * 3 / 4, area.height() * 4 / 5);
        WindowPlacement::placeCentred(this);
    }

    // The progress of a file's conversion and upload, beside the panels while they run.
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setFixedWidth(110);
    m_progress->setVisible(false);
    statusBar()->addPermanentWidget(m_progress);
    // A window closed during a send ends the send: the program is ending.
    connect(this, &CompanionWindow::quitRequested, m_send, &DocumentSend::stop);
}

SkivaraWindow::~SkivaraWindow()
{
    m_send->stop();
    // The office suite works inside the copy's folder: it is ended before the folder goes.
    delete m_office;
    m_workCopy.remove();
}

void SkivaraWindow::showEvent(QShowEvent *event)
{
    CompanionWindow::showEvent(event);
    if (!m_started)
        QTimer::singleShot(0, this, &SkivaraWindow::openStartPage);
}

void SkivaraWindow::deleteWorkCopy()
{
    // The copy lies in a folder of its own, which goes with it.
    if (!m_workCopy.remove())
        qCWarning(lcSkivara) << "work copy not deleted";
}

void SkivaraWindow::failStart(const QString &message, unsigned flags, const QString &caption)
{
    AppMessageBox::show(message, caption, flags, this);
    deleteWorkCopy();
    requestQuit();
}

void SkivaraWindow::openStartPage()
{
    if (m_started)
        return;
    m_started = true;

    m_credentials->requestCredentials(CredentialMarker::Direct);
    const CompanionCredentials &login = m_credentials->credentials();
    if (!login.authenticated) {
        qCWarning(lcSkivara) << "not authenticated by the agent";
        failStart(QStringLiteral("系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！"),
                  AppMessageBox::MbOk | AppMessageBox::MbIconWarning, QStringLiteral("提示"));
        return;
    }

    if (!m_filePath.isEmpty()) {
        m_recId.clear();
        m_recId = sendFile();
        if (isClosing()) { // closed meanwhile: the program ends, nothing more opens
            deleteWorkCopy();
            return;
        }
        if (m_recId.isEmpty()) { // the user has been told why
            deleteWorkCopy();
            requestQuit();
            return;
        }
    }

    // Plain messages carry the application's title, as the platform's own do.
    const QString plainCaption = ApplicationTitle::get();
    const TargetPageLookup target = skivaraTargetPage(m_code.typeId, login.path);
    if (target.result == TargetPageLookup::IniMissing) {
        qCWarning(lcSkivara) << "no sysclient.ini in" << login.path;
        failStart(QStringLiteral("系统文件“sysclient.ini”不能找到！"), AppMessageBox::MbOk,
                  plainCaption);
        return;
    }
    m_targetPage = target.page;
    if (m_targetPage.isEmpty()) {
        qCWarning(lcSkivara) << "no start page for type" << m_code.typeId;
        failStart(QStringLiteral("系统参数传输失败！"), AppMessageBox::MbOk, plainCaption);
        return;
    }

    m_clockTimer.stop();
    const std::optional<QByteArray> address =
        skivaraStartUrl(login, m_targetPage, m_recId, Clock::now());
    if (!address) {
        deleteWorkCopy();
        throw AppError(QStringLiteral("EConvertError"),
                       QStringLiteral("'%1' is not a valid integer value").arg(login.userId));
    }
    m_startUrl = ServerRequests::encodedAddress(*address);
    deleteWorkCopy();
    refresh(false);
}

void SkivaraWindow::pageLoaded()
{
    sendSpeedSample();
}

void SkivaraWindow::sendSpeedSample()
{
    const double seconds = secondsBetween(m_navStart, Clock::now());
    const QByteArray text = AgentLink::sendSpeedSample(seconds, m_busWindow->handle());
    setPanelText(0, QStringLiteral("速度:") + Ansi::toUnicode(text) + QStringLiteral("秒！"));
    qCInfo(lcSkivara) << "page loaded in" << text << "s";
}

/*
 * TabsightWindow's start-up. The constructor sizes the window and places it centred. The first
 * show schedules openStartPage on the event loop. openStartPage fetches the login values, builds
 * the OA page address with its login query and starts the first load. A function start asks
 * m_credentials with functionMarker and takes the page from the answer. A target start asks
 * through requestAddinCredentials and shows the target. Failure shows a warning box and requests
 * quit.
 */
#include "tabsight_window.h"

#include "addin_request.h"
#include "app_message_box.h"
#include "bus_classes.h"
#include "clock.h"
#include "credential_requester.h"
#include "credential_texts.h"
#include "oa_page_address.h"
#include "outside_log.h"
#include "server_requests.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TabsightWindow::TabsightWindow(Browser *browser, const ViewerCommandLine::Parsed &start, QWidget *parent)
    : CompanionWindow(browser, QString::fromLatin1(BusClass::Tabsight), parent)
    , m_start(start)
{
    setCaption(m_start.caption);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // A 1920x1040 available area gives a 1440x832 window; without a primary screen the default
        // size stays.
        const int width = area.width() * 3 / 4;
        const int height = area.height() * 4 / 5;
        resize(width, height);
    }
    // Centred, and a step away from a window of the suite already there (Skivara has
    // the same size).
    WindowPlacement::placeCentred(this);
}

QByteArray TabsightWindow::functionMarker(int slot)
{
    // Slot 7 gives the marker followed by "07"; a number of three digits is not cut.
    return QByteArray(CredentialMarker::Tabsight) + QByteArray::number(slot).rightJustified(2, '0');
}

void TabsightWindow::showEvent(QShowEvent *event)
{
    CompanionWindow::showEvent(event);
    // The zero-delay timer runs openStartPage from the event loop once this show event is handled.
    if (!m_started)
        QTimer::singleShot(0, this, &TabsightWindow::openStartPage);
}

void TabsightWindow::failStart(const QString &message)
{
    AppMessageBox::show(message, QStringLiteral("提示"), AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
    requestQuit();
}

void TabsightWindow::openStartPage()
{
    // Repeated show events before the first call runs can queue it twice; only the first call
    // proceeds.
    if (m_started)
        return;
    m_started = true;

    CompanionCredentials login;
    QString page;
    if (m_start.kind == ViewerCommandLine::Parsed::Kind::Function) {
        m_credentials->requestCredentials(functionMarker(m_start.slot).constData());
        login = m_credentials->credentials();
        page = login.path;
    } else {
        login = requestAddinCredentials(m_start.caption);
        setPanelText(2, browserUserStatus(login));
        page = m_start.target;
    }
    if (!login.authenticated) {
        qCWarning(lcOutside) << "not authenticated by the agent:" << windowTitle();
        failStart(QStringLiteral("系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！"));
        return;
    }
    // An empty page is only warned about: oaPageAddress then gives the server address, "?" and the
    // login query, which is the start page.
    if (m_start.kind == ViewerCommandLine::Parsed::Kind::Function && page.isEmpty())
        qCWarning(lcOutside) << "function" << m_start.slot << "has no page; showing the start page";

    const std::optional<QByteArray> address = oaPageAddress(login, page, Clock::now());
    if (!address) {
        qCWarning(lcOutside) << "user id is no number:" << login.userId;
        failStart(QStringLiteral("当前用户未认证或者异常！"));
        return;
    }
    // The GBK address becomes the encoded text the browser takes.
    m_startUrl = ServerRequests::encodedAddress(*address);
    // The address carries the password digest: only the page goes to the log.
    qCInfo(lcOutside) << "showing" << page << "for" << windowTitle();
    refresh(false);
}

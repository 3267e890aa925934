/*
 * Builds the schedule window: a state line above a stack that holds the browser and an offline
 * notice. The first show queues openSchedule, which acts only once. It shows the offline notice
 * when the argument says the server is unreachable or the agent returns no address; otherwise it
 * points the browser at the schedule page with the login query. Attaching to the desk bus lets a
 * later start find this window.
 */
#include "calendo_window.h"

#include "addin_request.h"
#include "browser.h"
#include "bus_classes.h"
#include "desk_window.h"
#include "oa_page_address.h"
#include "outside_log.h"
#include "server_requests.h"
#include "window_placement.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

CalendoWindow::CalendoWindow(Browser *browser, const CalendoArgument &argument, QWidget *parent)
    : QWidget(parent)
    , m_browser(browser)
    , m_argument(argument)
{
    setWindowTitle(caption());
    resize(720, 540);
    WindowPlacement::placeCentred(this);
    m_browser->setParent(this);

    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("stateLabel"));
    offlinePage = new QLabel(this);
    offlinePage->setObjectName(QStringLiteral("offlinePage"));
    offlinePage->setAlignment(Qt::AlignCenter);
    offlinePage->setWordWrap(true);
    pages = new QStackedWidget(this);
    pages->addWidget(m_browser->widget());
    pages->addWidget(offlinePage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(stateLabel);
    layout->addWidget(pages, 1);

    m_busWindow = DeskWindow::attach(this, QString::fromLatin1(BusClass::Calendo));
}

void CalendoWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The zero-delay timer runs openSchedule once the event loop resumes, after the show has been
    // handled.
    if (!m_started)
        QTimer::singleShot(0, this, &CalendoWindow::openSchedule);
}

bool CalendoWindow::isOffline() const
{
    return pages->currentWidget() == offlinePage;
}

QString CalendoWindow::stateText() const
{
    return stateLabel->text();
}

void CalendoWindow::showOffline(const QString &reason)
{
    stateLabel->setText(QStringLiteral("离线"));
    offlinePage->setText(reason);
    pages->setCurrentWidget(offlinePage);
    qCInfo(lcOutside) << "schedule offline:" << reason;
}

void CalendoWindow::openSchedule()
{
    // Guards against a second run, since both showEvent and outside callers can invoke this.
    if (m_started)
        return;
    m_started = true;
    if (!m_argument.online) {
        showOffline(QStringLiteral("当前OA登录地址不通畅！个人日程安排处于离线状态。"));
        return;
    }
    const CompanionCredentials login = requestAddinCredentials(caption());
    // An empty address is taken as no answer from the agent.
    if (login.serverAddress.isEmpty()) {
        showOffline(QStringLiteral("未能从Pellaro取得OA登录地址！个人日程安排处于离线状态。"));
        return;
    }
    // A blank user name shows only the online state.
    stateLabel->setText(login.userName.trimmed().isEmpty()
                            ? QStringLiteral("在线")
                            : QStringLiteral("在线：") + login.userName);
    pages->setCurrentWidget(m_browser->widget());
    // The address carries the password digest: only the page goes to the log.
    qCInfo(lcOutside) << "schedule page of" << login.serverAddress;
    m_browser->navigate(ServerRequests::encodedAddress(scheduleAddress(login.serverAddress, m_argument.loginQuery)));
}

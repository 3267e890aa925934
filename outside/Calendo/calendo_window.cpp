#include "calendo_window.h"

#include "addin_request.h"
#include "browser.h"
#include "desk_window.h"
#include "oa_page_address.h"
#include "outside_log.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

Tfrm_Calendo::Tfrm_Calendo(Browser *browser, const CalendoArgument &argument, QWidget *parent)
    : QWidget(parent)
    , WebBrowser1(browser)
    , Argument(argument)
{
    setWindowTitle(caption());
    resize(720, 540);
    WebBrowser1->setParent(this);

    LabelState = new QLabel(this);
    LabelState->setObjectName(QStringLiteral("LabelState"));
    OfflinePage = new QLabel(this);
    OfflinePage->setObjectName(QStringLiteral("OfflinePage"));
    OfflinePage->setAlignment(Qt::AlignCenter);
    OfflinePage->setWordWrap(true);
    Pages = new QStackedWidget(this);
    Pages->addWidget(WebBrowser1->widget());
    Pages->addWidget(OfflinePage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(LabelState);
    layout->addWidget(Pages, 1);

    BusWindow = DeskWindow::attach(this, QString::fromLatin1(ClassName));
}

void Tfrm_Calendo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started)
        QTimer::singleShot(0, this, &Tfrm_Calendo::FormShow);
}

bool Tfrm_Calendo::isOffline() const
{
    return Pages->currentWidget() == OfflinePage;
}

QString Tfrm_Calendo::stateText() const
{
    return LabelState->text();
}

void Tfrm_Calendo::showOffline(const QString &reason)
{
    LabelState->setText(QStringLiteral("离线"));
    OfflinePage->setText(reason);
    Pages->setCurrentWidget(OfflinePage);
    qCInfo(lcOutside) << "schedule offline:" << reason;
}

void Tfrm_Calendo::FormShow()
{
    if (m_started)
        return;
    m_started = true;
    if (!Argument.online) {
        showOffline(QStringLiteral("当前OA登录地址不通畅！个人日程安排处于离线状态。"));
        return;
    }
    const CompanionCredentials login = RequestAddinCredentials(caption());
    if (login.serverAddress.isEmpty()) {
        showOffline(QStringLiteral("未能从Pellaro取得OA登录地址！个人日程安排处于离线状态。"));
        return;
    }
    LabelState->setText(login.userName.trimmed().isEmpty()
                            ? QStringLiteral("在线")
                            : QStringLiteral("在线：") + login.userName);
    Pages->setCurrentWidget(WebBrowser1->widget());
    // The address carries the password digest: only the page goes to the log.
    qCInfo(lcOutside) << "schedule page of" << login.serverAddress;
    WebBrowser1->navigate(OaPageUrl(ScheduleAddress(login.serverAddress, Argument.loginQuery)));
}

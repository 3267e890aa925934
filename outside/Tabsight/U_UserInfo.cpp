/*
 * Tfrm_UserInfo's start-up. The constructor sizes and centres the window. The first show schedules
 * FormShow on the event loop. FormShow then fetches the login values, builds the page address and
 * starts the load. A function start asks Credentials with functionMarker and takes the page from
 * the answer's path; any other start asks through RequestAddinCredentials and shows Start.target.
 * A missing login or an unusable user id shows a warning box and calls Quit.
 */
#include "U_UserInfo.h"

#include "addin_request.h"
#include "app_message_box.h"
#include "clock.h"
#include "credential_requester.h"
#include "credential_texts.h"
#include "oa_page_address.h"
#include "outside_log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

Tfrm_UserInfo::Tfrm_UserInfo(Browser *browser, const ViewerCommandLine::Parsed &start, QWidget *parent)
    : CompanionForm(browser, QString::fromLatin1(ClassName), parent)
    , Start(start)
{
    setFormCaption(Start.caption);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Three quarters of the available width and four fifths of its height: a 1920x1040 area
        // gives 1440x832, and the move below puts it at offset 240,104 inside the area. Without a
        // primary screen the window keeps its default size and place.
        const int width = area.width() * 3 / 4;
        const int height = area.height() * 4 / 5;
        resize(width, height);
        move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    }
}

QByteArray Tfrm_UserInfo::functionMarker(int slot)
{
    // Slot 7 gives the marker followed by "07"; rightJustified pads to two digits but does not cut
    // a longer number.
    return QByteArray(CredentialMarker::Tabsight) + QByteArray::number(slot).rightJustified(2, '0');
}

void Tfrm_UserInfo::showEvent(QShowEvent *event)
{
    CompanionForm::showEvent(event);
    // The zero-delay timer runs FormShow from the event loop after this show event has been
    // handled, not inside it.
    if (!m_started)
        QTimer::singleShot(0, this, &Tfrm_UserInfo::FormShow);
}

void Tfrm_UserInfo::failStart(const QString &message)
{
    AppMessageBox::show(message, QStringLiteral("提示"), AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
    Quit();
}

void Tfrm_UserInfo::FormShow()
{
    // Two show events can each queue a call before the first one runs, so the flag is checked
    // again here.
    if (m_started)
        return;
    m_started = true;

    CompanionCredentials login;
    QString page;
    if (Start.kind == ViewerCommandLine::Parsed::Kind::Function) {
        Credentials->RequestCredentials(functionMarker(Start.slot).constData());
        login = Credentials->credentials();
        page = login.path;
    } else {
        login = RequestAddinCredentials(Start.caption);
        setPanelText(2, browserUserStatus(login));
        page = Start.target;
    }
    if (!login.authenticated) {
        qCWarning(lcOutside) << "not authenticated by the agent:" << windowTitle();
        failStart(QStringLiteral("系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！"));
        return;
    }
    if (Start.kind == ViewerCommandLine::Parsed::Kind::Function && page.isEmpty())
        qCWarning(lcOutside) << "function" << Start.slot << "has no page; showing the start page";

    // Empty when the login query cannot be built from the user id and password, which is logged as
    // a user id that is no number.
    const std::optional<QByteArray> address = OaPageAddress(login, page, Clock::now());
    if (!address) {
        qCWarning(lcOutside) << "user id is no number:" << login.userId;
        failStart(QStringLiteral("当前用户未认证或者异常！"));
        return;
    }
    StartUrl = OaPageUrl(*address);
    // The address carries the password digest: only the page goes to the log.
    qCInfo(lcOutside) << "showing" << page << "for" << windowTitle();
    Refresh(false);
}

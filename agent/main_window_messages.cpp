// TFrm_mivomain as the message window: opening and sliding in, the countdown, the links,
// the page events and the new-message sound.
#include "main_window.h"

#include "app_message_box.h"
#include "browser.h"
#include "clock.h"
#include "event_wait.h"
#include "link_label.h"
#include "server_requests.h"
#include "sound.h"
#include "work_area.h"

#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcMessages, "nimbra.messages")

namespace {
constexpr int PauseBeforeSlideMs = 300;
constexpr int SlideStepMs = 10;
} // namespace

QSize TFrm_mivomain::GetWorkArea()
{
    const QRect area = WorkArea::rect();
    // Width and height serve as the coordinates of the right and bottom edge.
    Motion.setWorkArea(area.right() + 1 - area.left(), area.bottom() + 1 - area.top());
    return {Motion.workAreaWidth(), Motion.workAreaHeight()};
}

void TFrm_mivomain::N4Click(QObject *sender)
{
    // A second open while the window is sliding in or already shown does nothing.
    if (Motion.openingOrShown(x()))
        return;
    // All three timers stop so that no poll or countdown runs inside the waits below; every path
    // after this point starts them again through timersOn.
    Timer1->stop();
    Label2->hide();
    Timer3->stop();
    Timer4->stop();
    if (!Online) {
        if (Settings.showErrors)
            ShowNotice(QStringLiteral("当前OA登录地址不通畅！无法访问！"), this, 48);
        timersOn();
        return;
    }
    GetWorkArea();
    Busy = true;
    // The window waits at the loading place while the page loads, and only slides into view
    // afterwards.
    move(Motion.loadingLeft(), Motion.loadingTop());

    RequestStart = Clock::now();
    // Cleared so that this navigation's completion counts as page activity and takes a speed
    // sample.
    m_pageRefresh = false;
    const QByteArray address = ServerRequests::messagePageAddress(
        Settings.serverAddress, Settings.userNo, Settings.password, RequestStart);
    WebBrowser1->navigate(QString::fromLatin1(QUrl::fromEncoded(address, QUrl::TolerantMode).toEncoded()));
    Label2->hide();

    // Only callers other than the menu item, that is the poll and the tray click, wait for the
    // page. With timeOut 15 the limit is 15000 ms; with zero or less there is no wait, so a page
    // still busy counts as timed out at once.
    if (sender != N4) {
        const int limitMs = Settings.timeOut > 0 ? Settings.timeOut * 1000 : 0;
        if (WebBrowser1->isBusy() && limitMs > 0)
            ::waitUntil([this] { return !WebBrowser1->isBusy(); }, limitMs);
        const QString stamp = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (WebBrowser1->isBusy()) {
            timersOn();
            LogError(QStringLiteral("连接超时！") + stamp);
        }
        Busy = false;
        if (WebBrowser1->isBusy()) {
            WebBrowser1->stop();
            LogError(QStringLiteral("连接超时退出！") + stamp);
            SetTrayTip(QStringLiteral("加载超时！"));
            AppMessageBox::show(QStringLiteral("当前系统访问不稳定！系统连接超时！"), QStringLiteral("提示"), AppMessageBox::MbIconWarning, this);
            // Busy is already false and the timers run again, so the silent abort leaves the
            // window hidden and the agent polling.
            throw SilentAbort();
        }
        SetTrayTip(QStringLiteral("加载完成！"));
    }

    ::waitFor(PauseBeforeSlideMs);
    Busy = true;
    show();
    // The window is placed at the slide's start and then stepped through each top with a 10 ms
    // pause, so the slide takes about 10 ms per step.
    move(Motion.shownLeft(), Motion.slideStartTop());
    for (int top : Motion.slideTops()) {
        move(Motion.shownLeft(), top);
        ::waitFor(SlideStepMs);
    }
    Busy = false;
    timersOn();
    // The countdown starts only once the window is in place, so the whole time is shown.
    Countdown.restart();
    Label2->show();
    qCInfo(lcMessages) << "message window shown at" << pos();
}

void TFrm_mivomain::Timer4Timer()
{
    LabelNUM->setText(QString::number(Countdown.value()));
    // When the tick says hide, Timer4 is not started again, and the countdown rests until the next
    // opening.
    if (Countdown.tick(Motion.atShownPlace(x())) == HideCountdown::Tick::Hide) {
        messageWindowHide();
        return;
    }
    Timer4->start();
}

void TFrm_mivomain::messageWindowHide()
{
    // Moved to the hidden place before hiding, so the checks on x() in the poll and in N4Click see
    // the window as hidden.
    move(Motion.hiddenLeft(), y());
    hide();
    qCInfo(lcMessages) << "message window hidden";
}

void TFrm_mivomain::Label2Click()
{
    Timer1->stop();
    messageWindowHide();
    // A blank page takes no speed sample when its navigation completes.
    WebBrowser1->navigate(QStringLiteral("about:blank"));
    Countdown.hideAtNextTick();
    Timer1->start();
}

void TFrm_mivomain::LabelUserClick()
{
    Countdown.hideAtNextTick();
}

void TFrm_mivomain::Label1Click()
{
    // The tray's right click enables N4 again before it opens its own menu.
    N4->setEnabled(false);
    Countdown.hideAtNextTick();
    Timer1->stop();
    // The menu opens 5 px right of the window's left edge and 10 px above its bottom; the poll
    // rests while exec blocks.
    PopupMenu1->exec(QPoint(x() + 5, y() + height() - 10));
    Timer1->start();
}

void TFrm_mivomain::refreshMessagePage()
{
    m_pageRefresh = true;
    WebBrowser1->reload();
}

void TFrm_mivomain::WebBrowser1NavigateComplete2()
{
    // The flag stays set until N4Click clears it, so any completion after a poll's or tray click's
    // reload is skipped too.
    if (m_pageRefresh)
        return;
    // Only the timers that were running are started again.
    const bool timer1 = Timer1->isActive();
    const bool timer4 = Timer4->isActive();
    Timer1->stop();
    Timer4->stop();
    // Milliseconds since the request began, in seconds: 2500 ms gives a sample of 2.5.
    if (WebBrowser1->url() != QLatin1String("about:blank"))
        addSpeedSample(RequestStart.msecsTo(Clock::now()) / 1000.0);
    // The light engine reports mouse movement over the page itself (ResetHideCountdown).
    Countdown.restart();
    if (timer1)
        Timer1->start();
    if (timer4)
        Timer4->start();
}

void TFrm_mivomain::WebBrowser1NewWindow2()
{
    // A new window request counts as activity and starts the countdown even if Timer4 was stopped.
    Countdown.restart();
    Timer4->start();
}

void TFrm_mivomain::ResetHideCountdown()
{
    // Timer4 is started again only if it was running before.
    const bool timer4 = Timer4->isActive();
    Timer4->stop();
    Countdown.restart();
    if (timer4)
        Timer4->start();
}

void TFrm_mivomain::PlayNewsSound()
{
    // When the file is missing, the system beep takes its place.
    const QString path = agentDirectory() + QStringLiteral("NewsBeep.wav");
    // The log line is what a test without a sound device can observe.
    if (QFile::exists(path)) {
        qCInfo(lcMessages) << "new-message sound" << path;
        Sound::play(path);
    } else {
        qCInfo(lcMessages) << "new-message sound: beep";
        Sound::beep();
    }
}

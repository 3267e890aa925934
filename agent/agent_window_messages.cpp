// AgentWindow as the message window: opening and sliding in, the countdown, the links,
// the page events and the new-message sound.
#include "agent_window.h"

#include "agent_directory.h"
#include "app_message_box.h"
#include "browser.h"
#include "clock.h"
#include "event_wait.h"
#include "link_label.h"
#include "server_requests.h"
#include "sound.h"
#include "window_frame.h"
#include "work_area.h"

#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMessages, "nimbra.messages")

namespace {
constexpr int PauseBeforeSlideMs = 300;
constexpr int SlideStepMs = 10;
// How long the first showing waits for the window manager to frame the window; a desktop
// without one never does.
constexpr int FrameWaitMs = 500;
} // namespace

QSize AgentWindow::refreshWorkArea()
{
    const QRect area = WorkArea::rect();
    // Width and height serve as the coordinates of the right and bottom edge.
    motion.setWorkArea(area.right() + 1 - area.left(), area.bottom() + 1 - area.top());
    return {motion.workAreaWidth(), motion.workAreaHeight()};
}

void AgentWindow::openMessageWindow(QObject *sender)
{
    if (motion.openingOrShown())
        return;
    pollTimer->stop();
    closeLabel->hide();
    watchdogTimer->stop();
    countdownTimer->stop();
    if (!online) {
        if (m_settings.showErrors)
            showNotice(QStringLiteral("当前OA登录地址不通畅！无法访问！"), this, 48);
        timersOn();
        return;
    }
    refreshWorkArea();
    busy = true;
    // Parked while the page loads: hidden, as it already is.
    motion.setPlace(MessageWindowMotion::Place::Parked);

    requestStart = Clock::now();
    m_pageRefresh = false;
    const QByteArray address = ServerRequests::messagePageAddress(
        m_settings.serverAddress, m_settings.userNo, m_settings.password, requestStart);
    messageBrowser->navigate(ServerRequests::encodedAddress(address));
    closeLabel->hide();

    if (sender != messagesItem) {
        const int limitMs = m_settings.timeOut > 0 ? m_settings.timeOut * 1000 : 0;
        if (messageBrowser->isBusy() && limitMs > 0)
            ::waitUntil([this] { return !messageBrowser->isBusy(); }, limitMs);
        const QString stamp = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (messageBrowser->isBusy()) {
            timersOn();
            logError(QStringLiteral("连接超时！") + stamp);
        }
        busy = false;
        if (messageBrowser->isBusy()) {
            messageBrowser->stop();
            logError(QStringLiteral("连接超时退出！") + stamp);
            setTrayTip(QStringLiteral("加载超时！"));
            AppMessageBox::show(QStringLiteral("当前系统访问不稳定！系统连接超时！"), QStringLiteral("提示"), AppMessageBox::MbIconWarning, this);
            throw SilentAbort();
        }
        setTrayTip(QStringLiteral("加载完成！"));
    }

    ::waitFor(PauseBeforeSlideMs);
    busy = true;
    slideIn();
    busy = false;
    timersOn();
    countdown.restart();
    closeLabel->show();
    qCInfo(lcMessages) << "message window shown at" << frameGeometry();
}

void AgentWindow::slideIn()
{
    motion.setPlace(MessageWindowMotion::Place::Sliding);
    // Positions are those of the whole window; its frame is known once the window manager
    // has framed it, the first time it shows.
    const QSize frame = WindowFrame::size(this);
    motion.setWindowSize(frame.width(), frame.height());
    move(motion.shownLeft(), motion.slideStartTop());
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (!m_framed) {
        m_framed = true;
        WindowFrame::waitUntilFramed(this, FrameWaitMs);
        const QSize framed = WindowFrame::size(this);
        motion.setWindowSize(framed.width(), framed.height());
    }
    // A window manager may keep a window partly on the screen below the work area; the
    // slide starts wherever it put it.
    for (int top : motion.slideTops()) {
        move(motion.shownLeft(), top);
        ::waitFor(SlideStepMs);
    }
    motion.setPlace(MessageWindowMotion::Place::Shown);
}

void AgentWindow::countDown()
{
    countdownLabel->setText(QString::number(countdown.value()));
    if (countdown.tick(motion.atShownPlace()) == HideCountdown::Tick::Hide) {
        messageWindowHide();
        return;
    }
    countdownTimer->start();
}

void AgentWindow::messageWindowHide()
{
    motion.setPlace(MessageWindowMotion::Place::Parked);
    hide();
    qCInfo(lcMessages) << "message window hidden";
}

void AgentWindow::closeMessageWindow()
{
    pollTimer->stop();
    messageWindowHide();
    messageBrowser->navigate(QStringLiteral("about:blank"));
    countdown.hideAtNextTick();
    pollTimer->start();
}

void AgentWindow::userLabelClicked()
{
    countdown.hideAtNextTick();
}

void AgentWindow::openMenuFromWindow()
{
    messagesItem->setEnabled(false);
    countdown.hideAtNextTick();
    pollTimer->stop();
    const QRect frame = frameGeometry();
    showMenuAt(QPoint(frame.x() + 5, frame.y() + frame.height() - 10));
    pollTimer->start();
}

void AgentWindow::showMenuAt(const QPoint &position)
{
    const bool countdownWasOn = countdownTimer->isActive();
    countdownTimer->stop();
    trayMenu->exec(position);
    if (countdownWasOn)
        countdownTimer->start();
}

void AgentWindow::refreshMessagePage()
{
    m_pageRefresh = true;
    messageBrowser->reload();
}

void AgentWindow::onMessagePageLoaded()
{
    if (m_pageRefresh)
        return;
    const bool pollWasOn = pollTimer->isActive();
    const bool countdownWasOn = countdownTimer->isActive();
    pollTimer->stop();
    countdownTimer->stop();
    if (messageBrowser->url() != QLatin1String("about:blank"))
        addSpeedSample(requestStart.msecsTo(Clock::now()) / 1000.0);
    // The light engine reports mouse movement over the page itself (resetHideCountdown).
    countdown.restart();
    if (pollWasOn)
        pollTimer->start();
    if (countdownWasOn)
        countdownTimer->start();
}

void AgentWindow::onMessagePageNewWindow()
{
    countdown.restart();
    countdownTimer->start();
}

void AgentWindow::resetHideCountdown()
{
    const bool countdownWasOn = countdownTimer->isActive();
    countdownTimer->stop();
    countdown.restart();
    if (countdownWasOn)
        countdownTimer->start();
}

void AgentWindow::playNewsSound()
{
    const QString path = agentProgramDirectory() + QStringLiteral("NewsBeep.wav");
    // The log line is what a test without a sound device can observe.
    if (QFile::exists(path)) {
        qCInfo(lcMessages) << "new-message sound" << path;
        Sound::play(path);
    } else {
        qCInfo(lcMessages) << "new-message sound: beep";
        Sound::beep();
    }
}

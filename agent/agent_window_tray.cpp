// AgentWindow: the tray icon, its tip and pictures, its clicks and the status switches.
#include "agent_window.h"

#include "browser.h"
#include "key_state.h"
#include "maker_addresses.h"
#include "shell_services.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

// Log lines about whether the desktop offers a tray go under this category.
Q_LOGGING_CATEGORY(lcTray, "nimbra.tray")

namespace {
// A desktop that is still starting may offer its tray a little later.
constexpr int TrayRetryMs = 5000;
} // namespace

// Creates the tray icon on the first call and maps its activation reasons to the two click kinds.
// A later call reuses the same icon and resets it to the application picture and a tip built from
// the system name. Both trayPicture and m_shownPicture are set, so the next refreshStatus compares
// against the picture the host really shows.
void AgentWindow::addTrayIcon()
{
    if (!trayIcon) {
        trayIcon = new QSystemTrayIcon(this);
        trayIcon->setObjectName(QStringLiteral("trayIcon"));
        connect(trayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    switch (reason) {
                    // Context is the host's request for a context menu, normally a right click; it
                    // leads to the menu branch of trayIconClicked.
                    case QSystemTrayIcon::Context:
                        guarded([this] { trayIconClicked(TrayClick::Context); });
                        break;
                    // Some trays turn a left click into their own menu; a middle click
                    // then does what the left click does.
                    case QSystemTrayIcon::Trigger:
                    case QSystemTrayIcon::MiddleClick:
                    case QSystemTrayIcon::DoubleClick:
                        guarded([this] { trayIconClicked(TrayClick::Primary); });
                        break;
                    // Any other reason (Unknown, for instance) does nothing.
                    default:
                        break;
                    }
                });
    }
    trayPicture = StatusPicture::Application;
    m_shownPicture = StatusPicture::Application;
    trayIcon->setIcon(statusIcon(StatusPicture::Application));
    setTrayTip(m_settings.systemName);
    trayIcon->setToolTip(trayTip.displayText());
    // The tray may not exist yet; tryAddTrayIcon then keeps retrying on its own timer.
    tryAddTrayIcon();
}

// If a tray exists now, the icon is shown, any pending retry is stopped and trayIconShown is
// emitted. Otherwise a repeating timer is created once and started, and it calls this method again
// every TrayRetryMs until a tray appears.
void AgentWindow::tryAddTrayIcon()
{
    // The retry timer also calls this method, so it returns quietly when no icon was ever created.
    if (!trayIcon)
        return;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon->show();
        if (m_trayRetry)
            m_trayRetry->stop();
        qCInfo(lcTray) << "tray icon added";
        emit trayIconShown();
        return;
    }
    if (!m_trayRetry) {
        m_trayRetry = new QTimer(this);
        m_trayRetry->setInterval(TrayRetryMs);
        connect(m_trayRetry, &QTimer::timeout, this, &AgentWindow::tryAddTrayIcon);
    }
    // A call made while the timer is already waiting does not restart its count, so the log line
    // appears once per waiting spell; with 5000 ms it reads "every 5 s".
    if (!m_trayRetry->isActive()) {
        qCInfo(lcTray) << "no tray yet; trying again every" << TrayRetryMs / 1000 << "s";
        m_trayRetry->start();
    }
}

// The retry is stopped before hiding, so a later timer tick cannot show the icon again after
// removal.
void AgentWindow::removeTrayIcon()
{
    if (m_trayRetry)
        m_trayRetry->stop();
    if (trayIcon)
        trayIcon->hide();
}

// Builds trayTip from text plus the current user name and number, the speed sample count and
// average, and the watchdog's memory figure. The watchdog timer is paused while this runs and
// restarted only if it was running before, so a stopped watchdog stays stopped.
void AgentWindow::setTrayTip(const QString &text)
{
    const bool watchdogWasOn = watchdogTimer && watchdogTimer->isActive();
    if (watchdogTimer)
        watchdogTimer->stop();
    TrayTipFacts facts;
    facts.userName = userName;
    facts.userNo = m_settings.userNo;
    facts.sampleCount = speed.sampleCount;
    facts.speedAverage = speed.speedAverage;
    facts.memoryMB = watchdog.memoryMB();
    trayTip = composeTrayTip(text, facts);
    // A truncated tip is logged once for each distinct text, and everything from the last memory
    // label onward is ignored in the comparison. For example, two tips that differ only in their
    // memory figure produce one log line. If the label is not found, the whole text is compared.
    if (trayTip.truncated) {
        // The memory figure at the end changes with nearly every reading; it does not make
        // the tip a new one worth another line.
        const QString memoryLine = QStringLiteral("内存：");
        const int memoryAt = trayTip.composed.lastIndexOf(memoryLine);
        const QString tip = memoryAt >= 0 ? trayTip.composed.left(memoryAt) : trayTip.composed;
        if (tip != loggedLongTip) {
            logError(QStringLiteral("提示字符串过长，系统将自动截取！") + trayTip.composed);
            loggedLongTip = tip;
        }
    }
    if (watchdogWasOn)
        watchdogTimer->start();
}

// Enables the menu items that need the server according to online. chooseStatus then picks the
// tip, the picture and the next blink phase from the online state, noPopup, the message count, the
// current phase and the system name. The new blinkPhase is stored so the next call starts from it.
void AgentWindow::refreshStatus()
{
    // Items that are still null are skipped.
    for (QAction *item : {messagesItem, directLoginItem, browserLoginItem})
        if (item)
            item->setEnabled(online);
    enableFunctionItems(online);

    const StatusChoice choice = chooseStatus(online, m_settings.noPopup, messageCount, blinkPhase,
                                             m_settings.systemName);
    setTrayTip(choice.tip);
    blinkPhase = choice.blinkPhase;
    trayPicture = choice.picture;
    if (trayIcon) {
        // The tray host is told only what changed.
        if (choice.picture != m_shownPicture) {
            trayIcon->setIcon(statusIcon(choice.picture));
            m_shownPicture = choice.picture;
        }
        const QString tip = trayTip.displayText();
        // The tooltip is set only when its text actually differs from what the icon already holds.
        if (tip != trayIcon->toolTip())
            trayIcon->setToolTip(tip);
    }
}

// A context click opens the menu unless a menu is already open or the agent is busy. A primary
// click checks modifier keys in a fixed order: Ctrl exits, Alt triggers the account item, Shift
// shows the maker notice and opens the maker's site. Without a modifier, a message window in view
// is refreshed; otherwise the server is probed and the messages are counted.
void AgentWindow::trayIconClicked(TrayClick click)
{
    if (click == TrayClick::Context) {
        if (menuOpen || busy)
            return;
        // The cursor position is read before processEvents, so the menu opens where the click
        // happened even if the pointer moves while pending events run.
        const QPoint cursor = QCursor::pos();
        QCoreApplication::processEvents();
        pollTimer->stop();
        activateWindow();
        // menuOpen stays true for the whole showMenuAt call, and that is the flag the early return
        // above tests.
        menuOpen = true;
        // The messages item is enabled for the menu whatever the online state; the next
        // refreshStatus sets it back to online.
        messagesItem->setEnabled(true);
        showMenuAt(cursor);
        pollTimer->start();
        menuOpen = false;
        return;
    }
    const Qt::KeyboardModifiers keys = KeyState::modifiers();
    // Ctrl takes precedence over Alt, and Alt over Shift, when several keys are held.
    if (keys & Qt::ControlModifier) {
        exitAgent();
        return;
    }
    if (keys & Qt::AltModifier) {
        accountItem->trigger();
        return;
    }
    if (keys & Qt::ShiftModifier) {
        showNotice(QStringLiteral("您当前使用的是由西安Orbelin软件提供的Pellaro产品！"), this, 48);
        Shell::open(readMakerAddresses(settingsFile).site);
        return;
    }
    // A message window already in view is refreshed and recounted without probing the server.
    if (motion.inView()) {
        refreshMessagePage();
        messageCount = getMessageCount();
        refreshStatus();
        return;
    }
    // The poll timer is stopped during the reachability probe and restarted on every path that
    // follows; when the server is unreachable, nothing else happens.
    pollTimer->stop();
    online = isServerReachable(m_settings.serverAddress);
    if (online) {
        // Without a user name, the user is checked first and no message window opens; with a user,
        // the window opens only when the count is above zero.
        if (userName.isEmpty()) {
            checkUser();
            refreshStatus();
        } else {
            messageCount = getMessageCount();
            refreshStatus();
            if (messageCount > 0)
                openMessageWindow(trayIcon);
        }
    }
    pollTimer->start();
}

namespace {
// A status switch: the flag turns over and its menu item shows it.
void toggle(bool &flag, QAction *item)
{
    // The check mark is set from the new flag value rather than toggled on its own, so the menu
    // and the setting cannot drift apart.
    flag = !flag;
    item->setChecked(flag);
}
} // namespace

// Each switch saves the settings at once.
void AgentWindow::toggleAutoRun()
{
    toggle(m_settings.autoRun, autoRunItem);
    saveSettings();
}

void AgentWindow::toggleNoPopup()
{
    toggle(m_settings.noPopup, noPopupItem);
    // Parked, and so hidden: a window manager keeps no window out of view.
    if (!m_settings.noPopup && motion.place() != MessageWindowMotion::Place::Parked)
        messageWindowHide();
    saveSettings();
}

void AgentWindow::toggleNoSound()
{
    toggle(m_settings.noSound, noSoundItem);
    saveSettings();
}

void AgentWindow::toggleShowErrors()
{
    toggle(m_settings.showErrors, showErrorsItem);
    saveSettings();
}

// Sets the four check marks from the current settings without changing or saving those settings.
void AgentWindow::showStatusChecks()
{
    autoRunItem->setChecked(m_settings.autoRun);
    noPopupItem->setChecked(m_settings.noPopup);
    noSoundItem->setChecked(m_settings.noSound);
    showErrorsItem->setChecked(m_settings.showErrors);
}

// TFrm_mivomain: the tray icon, its tip and pictures, its clicks and the status switches.
#include "main_window.h"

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

Q_LOGGING_CATEGORY(lcTray, "nimbra.tray")

namespace {
// A desktop that is still starting may offer its tray a little later.
constexpr int TrayRetryMs = 5000;
} // namespace

void TFrm_mivomain::AddTrayIcon()
{
    // The icon is made once; a later call only resets its picture and tip and tries to show it
    // again.
    if (!TrayIcon) {
        TrayIcon = new QSystemTrayIcon(this);
        TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
        connect(TrayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    switch (reason) {
                    case QSystemTrayIcon::Context:
                        // The context reason stands for a right click; the trigger, middle-click
                        // and double-click reasons stand for a left click.
                        guarded([this] { TrayIconMessage(WM_RBUTTONUP); });
                        break;
                    // Some trays turn a left click into their own menu; a middle click
                    // then does what the left click does.
                    case QSystemTrayIcon::Trigger:
                    case QSystemTrayIcon::MiddleClick:
                    case QSystemTrayIcon::DoubleClick:
                        guarded([this] { TrayIconMessage(WM_LBUTTONUP); });
                        break;
                    default:
                        break;
                    }
                });
    }
    TrayPicture = StatusPicture::Application;
    // Both are reset, so the next RefreshStatus compares against the application picture it shows.
    m_shownPicture = StatusPicture::Application;
    TrayIcon->setIcon(statusIcon(StatusPicture::Application));
    SetTrayTip(Settings.systemName);
    TrayIcon->setToolTip(TrayTipData.displayText());
    tryAddTrayIcon();
}

void TFrm_mivomain::tryAddTrayIcon()
{
    if (!TrayIcon)
        return;
    // Without a tray, a timer calls this again every 5 s until the icon shows, which stops that
    // timer and emits trayIconShown. The timer is made once and started only if idle, so repeated
    // calls do not restart its interval.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon->show();
        if (m_trayRetry)
            m_trayRetry->stop();
        qCInfo(lcTray) << "tray icon added";
        emit trayIconShown();
        return;
    }
    if (!m_trayRetry) {
        m_trayRetry = new QTimer(this);
        m_trayRetry->setInterval(TrayRetryMs);
        connect(m_trayRetry, &QTimer::timeout, this, &TFrm_mivomain::tryAddTrayIcon);
    }
    if (!m_trayRetry->isActive()) {
        qCInfo(lcTray) << "no tray yet; trying again every" << TrayRetryMs / 1000 << "s";
        m_trayRetry->start();
    }
}

void TFrm_mivomain::RemoveTrayIcon()
{
    // The retry is stopped too, or a later retry would show the icon again.
    if (m_trayRetry)
        m_trayRetry->stop();
    if (TrayIcon)
        TrayIcon->hide();
}

void TFrm_mivomain::SetTrayTip(const QString &text)
{
    // Timer3 is checked for null and paused only while the tip is composed; it is started again
    // only if it was running.
    const bool timer3 = Timer3 && Timer3->isActive();
    if (Timer3)
        Timer3->stop();
    TrayTipFacts facts;
    facts.userName = UserName;
    facts.userNo = Settings.userNo;
    facts.SampleCount = Speed.SampleCount;
    facts.SpeedAverage = Speed.SpeedAverage;
    facts.MemoryMB = Watchdog.memoryMB();
    TrayTipData = composeTrayTip(text, facts);
    if (TrayTipData.truncated) {
        // The memory figure at the end changes with nearly every reading; it does not make
        // the tip a new one worth another line.
        const QString memoryLine = QStringLiteral("内存：");
        const int memoryAt = TrayTipData.composed.lastIndexOf(memoryLine);
        // Everything from the last "内存：" on is left out of the comparison, so a tip that differs
        // only in its memory figure is not logged again; the log line still holds the whole
        // composed text.
        const QString tip = memoryAt >= 0 ? TrayTipData.composed.left(memoryAt) : TrayTipData.composed;
        if (tip != LoggedLongTip) {
            LogError(QStringLiteral("提示字符串过长，系统将自动截取！") + TrayTipData.composed);
            LoggedLongTip = tip;
        }
    }
    if (timer3)
        Timer3->start();
}

void TFrm_mivomain::RefreshStatus()
{
    // Each item is checked for null before it is enabled or disabled.
    for (QAction *item : {N4, OA1, OA2})
        if (item)
            item->setEnabled(Online);
    enableFunctionItems(Online);

    // The choice carries the tip, the picture and the next blink phase; the phase is kept for the
    // following call, which Timer3 makes every 3 s.
    const StatusChoice choice = chooseStatus(Online, Settings.noPopup, MessageCount, BlinkPhase,
                                             Settings.systemName);
    SetTrayTip(choice.tip);
    BlinkPhase = choice.BlinkPhase;
    TrayPicture = choice.picture;
    if (TrayIcon) {
        // The tray host is told only what changed.
        if (choice.picture != m_shownPicture) {
            TrayIcon->setIcon(statusIcon(choice.picture));
            m_shownPicture = choice.picture;
        }
        const QString tip = TrayTipData.displayText();
        if (tip != TrayIcon->toolTip())
            TrayIcon->setToolTip(tip);
    }
}

void TFrm_mivomain::TrayIconMessage(int mouseMessage)
{
    if (mouseMessage == WM_RBUTTONUP) {
        // A right click does nothing while the menu is open or while Busy is set by the
        // reachability test or the slide.
        if (MenuOpen || Busy)
            return;
        // The cursor is read before processEvents, so the menu opens where the click was.
        const QPoint cursor = QCursor::pos();
        QCoreApplication::processEvents();
        Timer1->stop();
        activateWindow();
        MenuOpen = true;
        // This undoes Label1Click, which disables N4 for the menu it opens.
        N4->setEnabled(true);
        PopupMenu1->exec(cursor);
        Timer1->start();
        MenuOpen = false;
        return;
    }
    if (mouseMessage != WM_LBUTTONUP)
        return;

    // Ctrl is tested first, then Alt, then Shift, so Ctrl+Shift ends the program.
    const Qt::KeyboardModifiers keys = KeyState::modifiers();
    if (keys & Qt::ControlModifier) {
        N3Click();
        return;
    }
    if (keys & Qt::AltModifier) {
        // trigger runs N1Click through its guarded connection.
        N1->trigger();
        return;
    }
    if (keys & Qt::ShiftModifier) {
        ShowNotice(QStringLiteral("您当前使用的是由西安Orbelin软件提供的Pellaro产品！"), this, 48);
        Shell::open(ReadMakerAddresses(SettingsFile).site);
        return;
    }
    // With the window in view, a click refreshes the page and the count and skips the reachability
    // test.
    if (Motion.inView(x())) {
        refreshMessagePage();
        MessageCount = GetMessageCount();
        RefreshStatus();
        return;
    }
    Timer1->stop();
    // Otherwise the server is tested at once instead of waiting for Timer3, and Online takes the
    // result.
    Online = IsServerReachable(Settings.serverAddress);
    if (Online) {
        if (UserName.isEmpty()) {
            CheckUser();
            RefreshStatus();
        } else {
            MessageCount = GetMessageCount();
            RefreshStatus();
            if (MessageCount > 0)
                N4Click(TrayIcon);
        }
    }
    Timer1->start();
}

namespace {
// A status switch: the flag turns over and its menu item shows it.
void toggle(bool &flag, QAction *item)
{
    flag = !flag;
    item->setChecked(flag);
}
} // namespace

void TFrm_mivomain::N21Click()
{
    toggle(Settings.autoRun, N21);
    // Each switch writes the settings at once.
    saveSettings();
}

void TFrm_mivomain::N22Click()
{
    toggle(Settings.noPopup, N22);
    // When popups are turned back on, the window moves to its hidden place.
    if (!Settings.noPopup)
        move(Motion.hiddenLeft(), y());
    saveSettings();
}

void TFrm_mivomain::N8Click()
{
    toggle(Settings.noSound, N8);
    saveSettings();
}

void TFrm_mivomain::N23Click()
{
    toggle(Settings.showErrors, N23);
    saveSettings();
}

void TFrm_mivomain::PopupMenu1Popup()
{
    // The checkmarks are set from the settings each time the menu opens, since the dialogs can
    // change Settings through AgentHost.
    N21->setChecked(Settings.autoRun);
    N22->setChecked(Settings.noPopup);
    N8->setChecked(Settings.noSound);
    N23->setChecked(Settings.showErrors);
}

#pragma once

#include "agent_host.h"
#include "exception_handler.h"
#include "function_list.h"
#include "memory_watchdog.h"
#include "message_window_motion.h"
#include "response_stats.h"
#include "settings_store.h"
#include "tray_status.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class Browser;
class DeskWindow;
class FunctionMenu;
class QAction;
class QFrame;
class LinkLabel;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
struct DeskCopyData;

// The agent's main window. It owns all agent state and is at the same time the small
// message window that slides up above the notification area; companions find it on the
// desktop bus by its class TFrm_mivomain. Its handlers are split by concern:
//   main_window.cpp           creation, first showing, closing
//   main_window_requests.cpp  page requests, login, message count, online test
//   main_window_timers.cpp    the poll and the memory watchdog
//   main_window_tray.cpp      tray icon, tip, status, clicks and status switches
//   main_window_messages.cpp  the message window: slide, countdown, links, sound
//   main_window_copydata.cpp  the credential hand-off server
//   main_window_menu.cpp      the pop-up menu and its function items
//   main_window_host.cpp      what the dialogs reach through AgentHost
class TFrm_mivomain : public QWidget, public AgentHost
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 250;
    static constexpr int ClientHeight = 184;

    explicit TFrm_mivomain(QWidget *parent = nullptr); // FormCreate
    ~TFrm_mivomain() override;                         // FormDestroy

    // --- AgentHost ---
    AgentSettings &settings() override { return Settings; }
    void saveSettings() override;
    void setUserID(const QString &id) override { UserID = id; }
    void addSpeedSample(double seconds) override;
    QString agentDirectory() const override;
    QString agentProgram() const override;
    bool IsServerReachable(const QString &address) override;
    bool PostAndReadText(const QString &url, const QByteArray &data, QString &text) override;
    void LogError(const QString &text) override;
    bool DownloadFile(const QString &url, const QString &file) override;
    bool loadFunctionList() override;
    void BuildFunctionMenu() override;
    const FunctionEntry &functionEntry(int slot) const override;
    void RefreshStatus() override;
    QSize GetWorkArea() override;
    bool pollTimerEnabled() const override;
    void setPollTimerEnabled(bool on) override;
    QWidget *hostWindow() override { return this; }

    // --- start-up and shutdown ---
    void FormShow();
    void N3Click();

    // --- requests and login state ---
    int CheckUser();
    int GetMessageCount();

    // --- timers and tray commands ---
    void Timer1Timer();
    void Timer3Timer();
    // lParam: the mouse message of the tray icon (WM_LBUTTONUP, WM_RBUTTONUP).
    void TrayIconMessage(int mouseMessage);
    void N21Click();
    void N22Click();
    void N8Click();
    void N23Click();
    void PopupMenu1Popup();
    void Label1Click();

    // --- notification surface ---
    void AddTrayIcon();
    void RemoveTrayIcon();
    void SetTrayTip(const QString &text);
    void N4Click(QObject *sender);
    void Timer4Timer();
    void Label2Click();
    void LabelUserClick();
    void WebBrowser1NavigateComplete2();
    void WebBrowser1NewWindow2();
    void ResetHideCountdown();
    void PlayNewsSound();

    // --- credential hand-off server ---
    void CopyDataReceived(const DeskCopyData &message);

    // Mouse messages of the tray callback, with their original values.
    static constexpr int WM_LBUTTONUP = 0x202;
    static constexpr int WM_RBUTTONUP = 0x205;

    // Controls.
    QTimer *Timer1 = nullptr; // poll, 8 s
    QTimer *Timer3 = nullptr; // watchdog and status, 3 s
    QTimer *Timer4 = nullptr; // message window countdown, 1 s
    QMenu *PopupMenu1 = nullptr;
    QAction *OA2 = nullptr;
    QAction *OA1 = nullptr;
    QAction *N4 = nullptr;
    QMenu *N20 = nullptr;
    QAction *N21 = nullptr;
    QAction *N22 = nullptr;
    QAction *N8 = nullptr;
    QAction *N23 = nullptr;
    QAction *N1 = nullptr;
    QAction *N3 = nullptr;
    QFrame *Panel1 = nullptr;
    LinkLabel *Label1 = nullptr;
    LinkLabel *Label2 = nullptr;
    QLabel *LabelNUM = nullptr;
    QLabel *LabelUser = nullptr;
    Browser *WebBrowser1 = nullptr;
    QSystemTrayIcon *TrayIcon = nullptr;
    DeskWindow *BusWindow = nullptr;

    // Settings fields (sysfile.ini) and the function table (sysclient.ini).
    QString SettingsFile;
    QString FunctionListFile;
    AgentSettings Settings;
    FunctionList Functions;

    // Login state.
    bool Online = false;
    QString UserID;
    QString UserName;
    int MessageCount = 0;
    bool Busy = false;
    ResponseStats Speed;

    // Tray and message window.
    bool MenuOpen = false;
    int BlinkPhase = 0;
    TrayTip TrayTipData;
    // The last over-long tip written to Errors.txt: the status refreshes every 3 s, and the
    // same tip logged each time would grow the log by megabytes a day.
    QString LoggedLongTip;
    StatusPicture TrayPicture = StatusPicture::Application;
    MessageWindowMotion Motion;
    HideCountdown Countdown;
    QDateTime RequestStart;
    MemoryWatchdog Watchdog;

    // The label of the message window's user field, as the poll and start-up set it.
    void updateUserLabel();
    // Runs one handler at the boundary between the event loop and the agent: a silent
    // abort ends it without a trace, any other exception goes to the exception handler.
    static void guarded(const std::function<void()> &handler) { guardedCall(handler); }

    // --- menu ---
    void N1Click();
    // The function items, the "更多功能..." submenu and the tool items (main_window_menu.cpp).
    FunctionMenu *FunctionItems = nullptr;
    void B10Click(QAction *item);
    void OA2Click();
    void OA1Click();
    void DOCHTML1Click();
    void N9Click();
    void N6Click();
    void N11Click();
    // Run first by the commands that need the server and a user: false stops the command.
    bool LoginGuard(QObject *sender);
    // The function items go between these two separators (N7 and N5).
    QAction *FunctionItemsSeparator = nullptr;
    QAction *SettingsSeparator = nullptr;
    // The account dialog: its tag; ResultUserID and ResultUserName hold what OK found.
    int openAccountDialog(bool exitVisible);
    QString ResultUserID;
    QString ResultUserName;

signals:
    // The tray icon could be added (the desktop may take a while to offer a tray).
    void trayIconShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormClose
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildPopupMenu();
    void tryAddTrayIcon();
    void showTrayMenuAt(const QPoint &position);
    void restartAgent();
    void requestProgramEnd();
    void applyOAName();
    void enableFunctionItems(bool online);
    void reportUnhandled(const QString &className, const QString &message);
    void parkWindow(int left, int top);
    // Switches the three timers on again, whatever their state.
    void timersOn();
    void messageWindowHide();
    // Reloads the shown page for a poll or a tray click. Such a reload is no page activity:
    // it takes no sample and leaves the countdown alone, or the window would never hide
    // while the poll keeps refreshing it.
    void refreshMessagePage();

    QTimer *m_trayRetry = nullptr;
    bool m_formShown = false;
    bool m_closing = false;
    bool m_userClose = false;
    bool m_pageRefresh = false;
    StatusPicture m_shownPicture = StatusPicture::Application;
};

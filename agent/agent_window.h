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
// desktop bus by its class BusClass::Agent. Its handlers are split by concern:
//   agent_window.cpp           creation, first showing, closing
//   agent_window_requests.cpp  page requests, login, message count, online test
//   agent_window_timers.cpp    the poll and the memory watchdog
//   agent_window_tray.cpp      tray icon, tip, status, clicks and status switches
//   agent_window_messages.cpp  the message window: slide, countdown, links, sound
//   agent_window_copydata.cpp  the credential hand-off server
//   agent_window_menu.cpp      the tray menu and its function items
//   agent_window_host.cpp      what the dialogs reach through AgentHost
class AgentWindow : public QWidget, public AgentHost
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 250;
    static constexpr int ClientHeight = 184;
    // Where the user's label starts in the bottom bar, beside the countdown.
    static constexpr int UserLabelLeft = 142;

    explicit AgentWindow(QWidget *parent = nullptr);
    ~AgentWindow() override;

    // --- AgentHost ---
    AgentSettings &settings() override { return m_settings; }
    void saveSettings() override;
    void setUserId(const QString &id) override { userId = id; }
    void addSpeedSample(double seconds) override;
    QString agentDirectory() const override;
    QString agentProgram() const override;
    bool isServerReachable(const QString &address) override;
    bool postAndReadText(const QString &url, const QByteArray &data, QString &text) override;
    void logError(const QString &text) override;
    bool downloadFile(const QString &url, const QString &file) override;
    bool loadFunctionList() override;
    void buildFunctionMenu() override;
    const FunctionEntry &functionEntry(int slot) const override;
    void refreshStatus() override;
    QSize refreshWorkArea() override;
    bool pollTimerEnabled() const override;
    void setPollTimerEnabled(bool on) override;
    QWidget *hostWindow() override { return this; }

    // --- start-up and shutdown ---
    // Runs the start-up from the event loop, once; the window stays hidden.
    void start();
    void startUp();
    // Runs requests of which one may time out (the silent abort); false when one did.
    static bool ranInTime(const std::function<void()> &requests);
    void exitAgent();

    // --- requests and login state ---
    int checkUser();
    int getMessageCount();

    // --- timers and tray commands ---
    void pollServer();
    void checkMemoryAndServer();
    // The answer of the watchdog's online test, taken when it arrives.
    void takeOnlineAnswer(bool reachable);
    // How the tray icon was clicked: the primary button checks for messages (with Ctrl,
    // Alt or Shift it runs a shortcut), the context click opens the tray menu.
    enum class TrayClick { Primary, Context };
    void trayIconClicked(TrayClick click);
    void toggleAutoRun();
    void toggleNoPopup();
    void toggleNoSound();
    void toggleShowErrors();
    void showStatusChecks();
    void openMenuFromWindow();

    // --- notification surface ---
    void addTrayIcon();
    void removeTrayIcon();
    void setTrayTip(const QString &text);
    void openMessageWindow(QObject *sender);
    void countDown();
    void closeMessageWindow();
    void userLabelClicked();
    void onMessagePageLoaded();
    void onMessagePageNewWindow();
    void resetHideCountdown();
    void playNewsSound();

    // --- credential hand-off server ---
    void answerCopyData(const DeskCopyData &message);

    // Controls.
    QTimer *pollTimer = nullptr;      // 8 s
    QTimer *watchdogTimer = nullptr;  // memory watchdog and status, 3 s
    QTimer *countdownTimer = nullptr; // message window countdown, 1 s
    QMenu *trayMenu = nullptr;
    QAction *browserLoginItem = nullptr;
    QAction *directLoginItem = nullptr;
    QAction *messagesItem = nullptr;
    QMenu *statusMenu = nullptr;
    QAction *autoRunItem = nullptr;
    QAction *noPopupItem = nullptr;
    QAction *noSoundItem = nullptr;
    QAction *showErrorsItem = nullptr;
    QAction *accountItem = nullptr;
    QAction *exitItem = nullptr;
    QFrame *bottomBar = nullptr;
    LinkLabel *menuLabel = nullptr;
    LinkLabel *closeLabel = nullptr;
    QLabel *countdownLabel = nullptr;
    QLabel *userLabel = nullptr;
    Browser *messageBrowser = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    DeskWindow *busWindow = nullptr;

    // The settings file (sysfile.ini, read through settings()) and the function table
    // (sysclient.ini).
    QString settingsFile;
    QString functionListFile;
    FunctionList functions;

    // Login state.
    bool online = false;
    QString userId;
    QString userName;
    int messageCount = 0;
    bool busy = false;
    bool onlineTestRunning = false;
    ResponseStats speed;

    // Tray and message window.
    bool menuOpen = false;
    int blinkPhase = 0;
    TrayTip trayTip;
    // The last over-long tip written to Errors.txt: the status refreshes every 3 s, and the
    // same tip logged each time would grow the log by megabytes a day.
    QString loggedLongTip;
    StatusPicture trayPicture = StatusPicture::Application;
    MessageWindowMotion motion;
    HideCountdown countdown;
    QDateTime requestStart;
    MemoryWatchdog watchdog;

    // The label of the message window's user field, as the poll and start-up set it.
    void updateUserLabel();
    // Shows the text and lays the bottom bar out again so that all of it shows.
    void setUserLabelText(const QString &text);
    void layOutBottomBar();
    // Runs one handler at the boundary between the event loop and the agent: a silent
    // abort ends it without a trace, any other exception goes to the exception handler.
    static void guarded(const std::function<void()> &handler) { guardedCall(handler); }

    // --- menu ---
    void openAccountSettings();
    // The function items, the "更多功能..." submenu and the tool items (agent_window_menu.cpp).
    FunctionMenu *functionMenu = nullptr;
    void runFunction(QAction *item);
    void loginInBrowser();
    void openDirectLogin();
    void openDocumentTool();
    void openSchedule();
    void openFunctionSetup();
    void openAboutBox();
    // Run first by the commands that need the server and a user: false stops the command.
    bool ensureLoggedIn(QObject *sender);
    // The function items go between these two separators.
    QAction *functionItemsSeparator = nullptr;
    QAction *settingsSeparator = nullptr;
    // The account dialog: its tag; resultUserId and resultUserName hold what OK found.
    int openAccountDialog(bool exitVisible);
    QString resultUserId;
    QString resultUserName;

signals:
    // The tray icon could be added (the desktop may take a while to offer a tray).
    void trayIconShown();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildTrayMenu();
    void tryAddTrayIcon();
    void restartAgent();
    void requestProgramEnd();
    void applyOAName();
    void enableFunctionItems(bool online);
    void reportUnhandled(const QString &className, const QString &message);
    // Switches the three timers on again, whatever their state.
    void timersOn();
    void messageWindowHide();
    // Shows the window below the work area and slides it up to its place.
    void slideIn();
    // Opens the menu and waits until it closes. The message window does not hide from
    // under it (the menu would close with it): its countdown waits meanwhile.
    void showMenuAt(const QPoint &position);
    // Reloads the shown page for a poll or a tray click. Such a reload is no page activity:
    // it takes no sample and leaves the countdown alone, or the window would never hide
    // while the poll keeps refreshing it.
    void refreshMessagePage();

    AgentSettings m_settings;
    QTimer *m_trayRetry = nullptr;
    bool m_startedUp = false;
    bool m_closing = false;
    bool m_userClose = false;
    bool m_askingExit = false;
    // The window manager has had the chance to frame the window (its first showing).
    bool m_framed = false;
    bool m_pageRefresh = false;
    StatusPicture m_shownPicture = StatusPicture::Application;
};

#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class Browser;
class CredentialRequester;
class DeskWindow;
class QAction;
class QLabel;
class QMenu;

// The window both companion browsers are made of: a browser filling the client area
// above a status bar of four panels, the popup menu (Refresh, three hidden edit items,
// Exit), the clock timer that also watches the agent, the refresh with its load
// limit, the F5 and N keys, and the close handling. Skivara and Lumeno add what
// differs: their start, whether a refresh asks first, and what follows a load.
class CompanionWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int ClockIntervalMs = 1500;
    static constexpr int LoadLimitMs = 30000;

    // The window takes the browser. className is the window's class on the desktop bus;
    // replies that reach it are written to the third panel in the companion browsers'
    // words.
    CompanionWindow(Browser *browser, const QString &className, QWidget *parent = nullptr);
    ~CompanionWindow() override;

    // Caption and the Exit item's text ("退出 " + caption).
    void setCaption(const QString &caption);

    // Refresh: with ask, the question "确定要刷新当前程序吗？" first (the menu item and F5).
    // Loads the start address again and waits for it up to the load limit. Returns true when
    // the page finished loading within the limit.
    bool refresh(bool ask);

    Browser *browser() const { return m_browser; }
    CredentialRequester *credentials() const { return m_credentials; }
    DeskWindow *busWindow() const { return m_busWindow; }
    QString panelText(int index) const;
    QString startUrl() const { return m_startUrl; }
    QDateTime navStart() const { return m_navStart; }
    bool isClockRunning() const { return m_clockTimer.isActive(); }
    // The window has been closed: the program is ending, whatever step is running.
    bool isClosing() const { return m_closing; }
    QAction *refreshAction() const { return m_refreshAction; }
    QMenu *popupMenu() const { return m_popupMenu; }

    // For tests: a shorter load limit.
    void setLoadLimitMs(int ms) { m_loadLimitMs = ms; }

signals:
    // The program is to end (a failed start, "No" to the slow-load question, the
    // window closed): main() connects it to the application's quit.
    void quitRequested();

protected:
    void onClockTick();
    void onRefreshTriggered();
    void onBrowserWindowClosing();

    // After a load that ended within the limit (Skivara sends its speed sample).
    virtual void pageLoaded() {}

    void setPanelText(int index, const QString &text);
    void requestQuit();

    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    Browser *m_browser;
    DeskWindow *m_busWindow;
    CredentialRequester *m_credentials;
    QLabel *m_panels[4] = {};
    QMenu *m_popupMenu;
    QAction *m_refreshAction;
    QAction *m_exitAction;
    QTimer m_clockTimer;
    QDateTime m_navStart;
    QString m_startUrl;

private:
    void buildStatusBar();
    void buildPopupMenu();
    bool insideBrowser(QObject *object) const;
    bool filterKey(QKeyEvent *event);

    int m_loadLimitMs = LoadLimitMs;
    bool m_closing = false;
};

class PellaroApplication;
struct CaughtException;
// "系统发生异常错误！" + message + two spaces + class name.
QString companionExceptionText(const CaughtException &error);
// The companions' handler of unexpected errors: the text above in a box with caption
// "提示" and a warning icon; then the program ends at once.
void installCompanionExceptionHandler(PellaroApplication &app);

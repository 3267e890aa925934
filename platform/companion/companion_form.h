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
// Exit), Timer1 with the clock and the watch on the agent, the refresh with its load
// limit, the F5 and N keys, and the close handling. Skivara and Lumeno add what
// differs: their start, whether a refresh asks first, and what follows a load.
class CompanionForm : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int Timer1IntervalMs = 1500;
    static constexpr int LoadLimitMs = 30000;

    // The form takes the browser. className is the window's class on the desktop bus;
    // replies that reach it are written to the third panel in the companion browsers'
    // words.
    CompanionForm(Browser *browser, const QString &className, QWidget *parent = nullptr);
    ~CompanionForm() override;

    // Caption and the Exit item's text ("退出 " + caption).
    void setFormCaption(const QString &caption);

    // Refresh: with ask, the question "确定要刷新当前程序吗？" first (the menu item and F5).
    // Loads StartUrl again and waits for it up to the load limit. Returns true when
    // the page finished loading within the limit.
    bool Refresh(bool ask);

    Browser *browser() const { return WebBrowser1; }
    CredentialRequester *credentials() const { return Credentials; }
    DeskWindow *busWindow() const { return BusWindow; }
    QString panelText(int index) const;
    QString startUrl() const { return StartUrl; }
    QDateTime navStart() const { return NavStart; }
    bool isTimer1Active() const { return Timer1.isActive(); }
    // The window has been closed: the program is ending, whatever step is running.
    bool isClosing() const { return m_closing; }
    QAction *refreshAction() const { return Refresh1; }
    QMenu *popupMenu() const { return PopupMenu1; }

    // For tests: a shorter load limit.
    void setLoadLimitMs(int ms) { m_loadLimitMs = ms; }

signals:
    // The program is to end (a failed start, "No" to the slow-load question, the
    // window closed): main() connects it to the application's quit.
    void quitRequested();

protected:
    void Timer1Timer();
    void Refresh1Click();
    void WebBrowser1WindowClosing();

    // After a load that ended within the limit (Skivara sends its speed sample).
    virtual void pageLoaded() {}

    void setPanelText(int index, const QString &text);
    void Quit();

    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    Browser *WebBrowser1;
    DeskWindow *BusWindow;
    CredentialRequester *Credentials;
    QLabel *Panels[4] = {};
    QMenu *PopupMenu1;
    QAction *Refresh1;
    QAction *Exit1;
    QTimer Timer1;
    QDateTime NavStart;
    QString StartUrl;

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
QString CompanionExceptionText(const CaughtException &error);
// The companions' TEhandler: the text above in a box with caption "提示" and a warning
// icon; then the program ends at once.
void InstallCompanionExceptionHandler(PellaroApplication &app);

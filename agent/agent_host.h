#pragma once
// AgentHost: what the agent's dialogs (account and options, function
// customization, notice box, About box) need from the agent. The main window
// implements it; the dialogs never see the main window itself, so they can be
// driven in tests by a small host of their own.
#include <QByteArray>
#include <QSize>
#include <QString>

class QObject;
class QWidget;
struct FunctionEntry;
struct AgentSettings;

class AgentHost {
public:
    virtual ~AgentHost() = default;

    // Settings fields kept in sysfile.ini (ServerAddress, UserNo, Password,
    // AutoRun, NoPopup, NoSound, ShowErrors, TimeOut, SystemName, ...).
    virtual AgentSettings& settings() = 0;
    // Writes every settings field to sysfile.ini (password scrambled).
    virtual void saveSettings() = 0;

    // Login state.
    virtual void setUserId(const QString& id) = 0;
    // One response-time sample: the first becomes the average, later ones
    // count 0.4 against 0.6 for the previous average; sampleCount + 1.
    virtual void addSpeedSample(double seconds) = 0;

    // The agent's directory (ends with "/"): programs, sysfile.ini,
    // sysclient.ini and the list's work copies live there. The maker's
    // addresses (upgrade, site, product page) are read from sysfile.ini there.
    virtual QString agentDirectory() const = 0;
    // Full path of the agent's program file (what autostart runs).
    virtual QString agentProgram() const = 0;

    // Requests. postAndReadText posts the form body (GBK bytes, as
    // ServerRequests::accountBody gives it) and reads the page text within
    // settings().timeOut seconds; true when a text was read. A time-out ends
    // the calling command through the agent's silent abort (an exception the
    // application's handler swallows).
    virtual bool isServerReachable(const QString& address) = 0;
    virtual bool postAndReadText(const QString& url, const QByteArray& data, QString& text) = 0;

    // Small services.
    virtual void logError(const QString& text) = 0;
    // Downloads url into file; a failed download leaves file as it was.
    virtual bool downloadFile(const QString& url, const QString& file) = 0;

    // The function list (sysclient.ini) and the menu built from it.
    virtual bool loadFunctionList() = 0;
    virtual void buildFunctionMenu() = 0;
    virtual const FunctionEntry& functionEntry(int slot) const = 0;  // slot 1 ... 25

    // Status shown in the tray (tip, icon, menu enabling).
    virtual void refreshStatus() = 0;

    // Width and height of the desktop work area, refreshed (refreshWorkArea).
    virtual QSize refreshWorkArea() = 0;

    // The poll timer: dialogs and notices pause it while they are open.
    virtual bool pollTimerEnabled() const = 0;
    virtual void setPollTimerEnabled(bool on) = 0;

    // Owner of the agent's boxes (may be null).
    virtual QWidget* hostWindow() = 0;

    // The agent's notice box: text, the object of the user action that led
    // to it (or null) and a message-box style (48: OK alone, else OK and
    // Cancel). Returns 1 for OK, 2 for Cancel. Pauses the poll timer while
    // open and gives it back its state. Implemented in notice_box.cpp.
    int showNotice(const QString& text, QObject* sender, int style);
};

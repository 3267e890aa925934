#pragma once
// AgentFixture: the real Nimbra in a temporary portable directory, on a private session bus.
//
//   DemoServer server; server.start();
//   AgentFixture agent;
//   agent.prepare(server.baseAddress(), "lisi", "lisi123");   // sysfile.ini, sysclient.ini, ...
//   agent.start();
//   QVERIFY(agent.waitForLog("message window shown"));
//   agent.deskmsg({"send", "--class", "TFrm_mivomain", ...});
//
// The agent logs its categories nimbra.* on its standard error (QT_LOGGING_RULES); the
// fixture collects that output. The display is the one the test runs on (the suite's tests
// run under scripts/with-desktop.sh); the bus is a dbus-daemon of the fixture's own, so
// agents of tests that run side by side never answer each other.

#include "desktop_windows.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QMap>

#include <memory>
#include <vector>

class AgentFixture
{
public:
    AgentFixture();
    ~AgentFixture();

    struct Options
    {
        int timeOut = 30;
        bool noPopup = false;
        bool noSound = false;
        bool showErrors = false;
    };
    // Builds the agent's directory: the program, the required viewer file, the chime,
    // sysfile.ini for this account and the demo server's sysclient.ini.
    bool prepare(const QString &serverAddress, const QString &account, const QString &password,
                 const Options &options);
    bool prepare(const QString &serverAddress, const QString &account, const QString &password)
    {
        return prepare(serverAddress, account, password, Options{});
    }
    // Runs the agent on this bus instead of one of the fixture's own; call before
    // prepare(). For tests that are on a private bus themselves and talk to the agent
    // from their own process (the companions' tests).
    void useBus(const QString &address) { m_busAddress = address; }
    // What the programs the fixture starts run with: its bus, private desktop folders.
    // Other programs a test starts beside the agent take the same.
    QProcessEnvironment environment() const;

    // An environment variable the agent starts with (an empty value removes it), e.g. the
    // platform theme or QT_SCALE_FACTOR.
    void setEnvironment(const QString &name, const QString &value) { m_extraEnvironment[name] = value; }
    bool start();
    // The display the agent is started on; empty: the test's own.
    void setDisplay(const QString &display) { m_display = display; }
    bool isRunning() const;
    qint64 pid() const;
    void stop();

    QString directory() const; // ends with "/"
    QString errorString() const { return m_error; }

    // Everything the agent printed so far.
    QByteArray log() const;
    // Waits until the agent's output holds needle (counted from `from` bytes on).
    bool waitForLog(const QByteArray &needle, int timeoutMs, qsizetype from = 0);
    int logCount(const QByteArray &needle) const;

    // Errors.txt, decoded from GBK; empty when there is none.
    QString errors() const;
    int errorCount(const QString &needle) const;
    // Waits until Errors.txt holds needle.
    bool waitForError(const QString &needle, int timeoutMs);

    // The sound requests the agent made (lines of its sound log).
    QStringList soundsPlayed() const;

    // Runs deskmsg on the fixture's bus; returns its standard output, with its exit code.
    QByteArray deskmsg(const QStringList &arguments, int *exitCode = nullptr,
                       int timeLimitMs = 30000);

    // Starts deskmsg on the fixture's bus and returns at once; the fixture owns the process.
    QProcess *deskmsgAsync(const QStringList &arguments);

    // The main window as the X server and the window manager see it: its client area, its
    // frame and whether it is mapped.
    using Window = DesktopWindows::Window;
    Window mainWindow();
    // Processes that run the program of the agent's directory, the fixture's own included
    // (a restarted agent is a process of its own).
    QList<qint64> agentProcesses() const;

    // Right-clicks the agent's tray icon once and waits until its menu (the agent's one tall
    // window) is up; false when it did not come within waitMs (the agent keeps it closed
    // while a request of its own runs). The menu stays open.
    bool rightClickTrayIcon(int waitMs = 3000);
    // Whether the agent shows its menu now.
    bool trayMenuShown();
    // Types xdotool key names into the window that has the focus.
    static void typeKeys(const QStringList &keys);

private:
    bool startBus();
    // Where the agent's standard output and error go, restarted copies' too.
    QString logFile() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_agent;
    std::vector<std::unique_ptr<QProcess>> m_helpers;
    QString m_busAddress;
    QString m_display;
    QString m_error;
    QMap<QString, QString> m_extraEnvironment;
};

#pragma once
// A small agent for the dialog tests: the settings record, the function table
// and the services the dialogs reach through AgentHost, backed by the real
// routines (settings store, function list, downloads, reachability, the
// light browser for form posts, Errors.txt) in a portable directory of its own.
#include "agent_host.h"
#include "function_list.h"
#include "settings_store.h"
#include "shell_services.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

class DialogTestHost : public AgentHost {
public:
    DialogTestHost();
    ~DialogTestHost() override;

    AgentSettings& settings() override { return m_settings; }
    void saveSettings() override;
    void setUserId(const QString& id) override { userId = id; }
    void addSpeedSample(double seconds) override;
    QString agentDirectory() const override;
    QString agentProgram() const override;
    bool isServerReachable(const QString& address) override;
    bool postAndReadText(const QString& url, const QByteArray& data, QString& text) override;
    void logError(const QString& text) override;
    bool downloadFile(const QString& url, const QString& file) override;
    bool loadFunctionList() override;
    void buildFunctionMenu() override { ++menuBuilds; }
    const FunctionEntry& functionEntry(int slot) const override;
    void refreshStatus() override { ++statusRefreshes; }
    QSize refreshWorkArea() override;
    bool pollTimerEnabled() const override { return pollTimer.isActive(); }
    void setPollTimerEnabled(bool on) override;
    QWidget* hostWindow() override { return nullptr; }

    // Helpers for the tests.
    QString path(const QString& name) const { return agentDirectory() + name; }
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;
    QStringList errorLogLines() const;

    QTemporaryDir dir;
    FunctionList functions;
    QString userId;
    int sampleCount = 0;
    double speedAverage = 0;
    int menuBuilds = 0;
    int listLoads = 0;
    int statusRefreshes = 0;
    QTimer pollTimer;

private:
    AgentSettings m_settings;
};

// Answers the agent's notice boxes the way a user would: each box shown is
// recorded and then one of its real buttons is clicked (the visible OK unless
// an answer is queued; 0 leaves the box to answer itself).
struct ShownNotice {
    QString text;
    QString caption;
    QPoint position; // of the frame
    QSize frame;
    bool okCancel = false;
    int answer = 0;
};

// An address on this machine where nothing listens.
QString closedAddress();

// Records what the dialogs hand to the desktop (addresses and files opened,
// programs started) instead of letting the desktop act.
struct ShellRecorder {
    ShellRecorder();
    ~ShellRecorder();
    QList<Shell::Request> requests;
};

class NoticeAnswerer {
public:
    NoticeAnswerer();
    ~NoticeAnswerer();
    void queue(int answer) { m_answers.append(answer); }
    QList<ShownNotice> notices;
    QStringList texts() const;

private:
    QList<int> m_answers;
};

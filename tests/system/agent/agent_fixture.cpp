/*
 * Runs the Nimbra agent as a child process from a temporary directory, on a bus of the fixture's
 * own, and gives tests helpers around it. prepare() fills the directory (a copy of the program, a
 * stub viewer, the chime and the ini files) and starts a private dbus-daemon unless a bus address
 * is already set; start() then launches the copy with config and data folders inside the temporary
 * directory and its output going to a log file. The log, Errors.txt and the sound log are reread
 * from disk on every call, so the wait helpers poll them through QTest::qWaitFor. Window queries
 * and input go through the xdotool command-line tool, and the destructor ends helpers, then the
 * agent and its restarted copies, then the bus.
 */
#include "agent_fixture.h"

#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTest>

#include <csignal>

namespace {

// PELLARO_BIN_DIR must be a string literal, because it is joined to "/" by literal concatenation.
QString binPath(const QString &program)
{
    return QStringLiteral(PELLARO_BIN_DIR "/") + program;
}

// Returns the tool's non-empty output lines; a tool that cannot start yields an empty list.
QStringList runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The visible windows of a process with their geometry, as the X server sees them.
QList<QRect> visibleWindows(qint64 pid, const QString &name = {})
{
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(pid)};
    if (!name.isEmpty())
        arguments << QStringLiteral("--name") << name;
    QList<QRect> windows;
    // Each window id that the search prints gets a second xdotool call, which prints its geometry
    // as KEY=value lines.
    for (const QString &id : runTool(QStringLiteral("xdotool"), arguments)) {
        // The lines may come in any order, because moveLeft and moveTop keep the size and setWidth
        // and setHeight keep the top-left corner. If no WIDTH line arrives, the rect keeps width 0
        // and stays invalid.
        QRect r;
        for (const QString &line : runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                                       QStringLiteral("--shell"), id})) {
            // Takes the text after the first '=', so "WIDTH=24" gives "24".
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QLatin1String("X=")))
                r.moveLeft(value.toInt());
            else if (line.startsWith(QLatin1String("Y=")))
                r.moveTop(value.toInt());
            else if (line.startsWith(QLatin1String("WIDTH=")))
                r.setWidth(value.toInt());
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                r.setHeight(value.toInt());
        }
        windows << r;
    }
    return windows;
}

QProcessEnvironment baseEnvironment(const QString &busAddress, const QString &home)
{
    // Starts from the test's own environment, so DISPLAY and PATH carry over before the overrides.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    // Nothing a test does may reach the user's own desktop files.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    // Removed so that a platform plugin set for the test process is not forced on the programs it
    // starts.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

} // namespace

AgentFixture::AgentFixture() = default;

AgentFixture::~AgentFixture()
{
    // The bus goes last because the agent and the deskmsg helpers talk over it.
    for (auto &helper : m_helpers) {
        helper->kill();
        helper->waitForFinished(5000);
    }
    stop();
    if (m_bus) {
        m_bus->kill();
        m_bus->waitForFinished(5000);
    }
}

QString AgentFixture::directory() const
{
    return m_dir.path() + QStringLiteral("/agent/");
}

bool AgentFixture::startBus()
{
    // --print-address=1 writes the address as the first line of standard output. --nofork keeps
    // the daemon as this QProcess's own child, so kill() ends it.
    m_bus = std::make_unique<QProcess>();
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!m_bus->waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_bus->errorString();
        return false;
    }
    // qWaitFor runs the event loop, which lets QProcess read the printed line into its buffer.
    if (!QTest::qWaitFor([this] { return m_bus->canReadLine(); }, 10000)) {
        m_error = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    m_busAddress = QString::fromUtf8(m_bus->readLine()).trimmed();
    // An empty line fails here without setting m_error.
    return !m_busAddress.isEmpty();
}

bool AgentFixture::prepare(const QString &serverAddress, const QString &account,
                           const QString &password, const Options &options)
{
    if (!m_dir.isValid() || !QDir().mkpath(directory())) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    // The bus is started once per fixture, and never after useBus() has set an address.
    if (!m_bus && m_busAddress.isEmpty() && !startBus())
        return false;
    const QString dir = directory();
    // QFile::copy does not overwrite an existing file, so the old copy is removed first; this lets
    // a repeated prepare() refresh it.
    QFile::remove(dir + QStringLiteral("Nimbra"));
    // A copy, not a link: the agent finds its directory from its own program file.
    if (!QFile::copy(binPath(QStringLiteral("Nimbra")), dir + QStringLiteral("Nimbra"))) {
        m_error = QStringLiteral("cannot copy Nimbra from " PELLARO_BIN_DIR);
        return false;
    }
    // The directory must hold a Tabsight file; this one is a shell script that exits at once, made
    // executable for the owner.
    QFile viewer(dir + QStringLiteral("Tabsight"));
    viewer.open(QIODevice::WriteOnly);
    viewer.write("#!/bin/sh\nexit 0\n");
    viewer.close();
    viewer.setPermissions(viewer.permissions() | QFileDevice::ExeOwner);
    // A failed chime copy does not fail prepare().
    QFile::copy(binPath(QStringLiteral("NewsBeep.wav")), dir + QStringLiteral("NewsBeep.wav"));
    QFile::remove(dir + QStringLiteral("sysclient.ini"));
    QFile::copy(QStringLiteral(PELLARO_SOURCE_DIR "/oaserver/data/sysclient.ini"),
                dir + QStringLiteral("sysclient.ini"));

    // Each Options field maps straight onto the matching setting, and the OA name is fixed.
    AgentSettings settings;
    settings.serverAddress = serverAddress;
    settings.userNo = account;
    settings.password = password;
    settings.oaName = QStringLiteral("Tandora");
    settings.timeOut = options.timeOut;
    settings.noPopup = options.noPopup;
    settings.noSound = options.noSound;
    settings.showErrors = options.showErrors;
    if (!saveSettings(dir + QStringLiteral("sysfile.ini"), settings)) {
        m_error = QStringLiteral("cannot write sysfile.ini");
        return false;
    }
    return true;
}

QProcessEnvironment AgentFixture::environment() const
{
    return baseEnvironment(m_busAddress, m_dir.path());
}

bool AgentFixture::start()
{
    // Needs either the test's own DISPLAY or one given with setDisplay().
    if (qEnvironmentVariableIsEmpty("DISPLAY") && m_display.isEmpty()) {
        m_error = QStringLiteral("no display: run under scripts/with-desktop.sh");
        return false;
    }
    m_agent = std::make_unique<QProcess>();
    // Merged channels send standard error, where the logging categories go, into the same log
    // file.
    m_agent->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = baseEnvironment(m_busAddress, m_dir.path());
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("nimbra.*=true\npellaro.sound=true\npellaro.app=true"));
    env.insert(QStringLiteral("PELLARO_SOUND_LOG"), directory() + QStringLiteral("sound.log"));
    if (!m_display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_display);
    // The extra variables are applied last, so they override both the base environment and
    // DISPLAY.
    for (auto it = m_extraEnvironment.cbegin(); it != m_extraEnvironment.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    m_agent->setProcessEnvironment(env);
    // Into a file rather than a pipe: a copy that the agent starts of itself writes to the
    // same output, which must outlive the first copy.
    m_agent->setStandardOutputFile(logFile());
    m_agent->start(directory() + QStringLiteral("Nimbra"), {});
    if (!m_agent->waitForStarted(10000)) {
        m_error = QStringLiteral("Nimbra did not start: ") + m_agent->errorString();
        return false;
    }
    return true;
}

bool AgentFixture::isRunning() const
{
    return m_agent && m_agent->state() == QProcess::Running;
}

qint64 AgentFixture::pid() const
{
    return m_agent ? m_agent->processId() : 0;
}

void AgentFixture::stop()
{
    if (isRunning()) {
        // terminate() sends SIGTERM; kill() follows only if the agent is still running after ten
        // seconds.
        m_agent->terminate();
        if (!m_agent->waitForFinished(10000)) {
            m_agent->kill();
            m_agent->waitForFinished(5000);
        }
    }
    // Copies the agent started of itself (a watchdog restart) end with the fixture.
    for (const qint64 pid : agentProcesses()) {
        ::kill(pid_t(pid), SIGTERM);
        // A process counts as ended once its /proc exe link is gone or no longer resolves; SIGKILL
        // follows after ten seconds otherwise.
        if (!QTest::qWaitFor([pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(pid))
                                                || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath().isEmpty(); },
                             10000))
            ::kill(pid_t(pid), SIGKILL);
    }
}

bool AgentFixture::waitForLog(const QByteArray &needle, int timeoutMs, qsizetype from)
{
    // `from` lets a caller skip output that was already there, for instance a log().size() taken
    // just before an action.
    return QTest::qWaitFor([&] { return log().indexOf(needle, from) >= 0; }, timeoutMs);
}

int AgentFixture::logCount(const QByteArray &needle) const
{
    // Counts non-overlapping occurrences across the whole log.
    return int(log().count(needle));
}

QString AgentFixture::logFile() const
{
    return m_dir.path() + QStringLiteral("/agent.log");
}

QByteArray AgentFixture::log() const
{
    QFile file(logFile());
    // A log file that does not exist yet reads as empty, so waits keep polling until the agent
    // writes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString AgentFixture::errors() const
{
    QFile file(directory() + QStringLiteral("Errors.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file is GBK, not UTF-8.
    QStringDecoder gbk("GBK");
    return gbk.decode(file.readAll());
}

int AgentFixture::errorCount(const QString &needle) const
{
    return int(errors().count(needle));
}

bool AgentFixture::waitForError(const QString &needle, int timeoutMs)
{
    return QTest::qWaitFor([&] { return errors().contains(needle); }, timeoutMs);
}

QStringList AgentFixture::soundsPlayed() const
{
    QFile file(directory() + QStringLiteral("sound.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray AgentFixture::deskmsg(const QStringList &arguments, int *exitCode, int timeLimitMs)
{
    QProcess process;
    process.setProcessEnvironment(baseEnvironment(m_busAddress, m_dir.path()));
    process.start(binPath(QStringLiteral("deskmsg")), arguments);
    // Waits without blocking the test's own event loop, so the agent's output keeps coming.
    const bool finished = QTest::qWaitFor(
        [&] { return process.state() == QProcess::NotRunning; }, timeLimitMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        if (exitCode)
            *exitCode = -1;
        // On a timeout the exit code is -1, and a marker line is added to whatever output had
        // arrived.
        return process.readAllStandardOutput() + "\n<deskmsg did not end>";
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QProcess *AgentFixture::deskmsgAsync(const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(baseEnvironment(m_busAddress, m_dir.path()));
    process->start(binPath(QStringLiteral("deskmsg")), arguments);
    // The fixture keeps the process until its destructor kills it. The pointer stays valid while
    // the fixture lives, because the unique_ptr keeps the object in place when the vector grows.
    process->waitForStarted(10000);
    m_helpers.push_back(std::move(process));
    return m_helpers.back().get();
}

AgentFixture::Window AgentFixture::mainWindow()
{
    // Looks the window up by its title; only the first match is used, and Window{} means none was
    // found.
    const QStringList ids = DesktopWindows::windowsOf(pid(), QStringLiteral("让协同无处不在"));
    return ids.isEmpty() ? Window{} : DesktopWindows::window(ids.first());
}

QList<qint64> AgentFixture::agentProcesses() const
{
    // Resolving symlinks lets this match the /proc exe links. If the copy is missing, the path is
    // empty and nothing is found.
    const QString program = QFileInfo(directory() + QStringLiteral("Nimbra")).canonicalFilePath();
    QList<qint64> found;
    // Only numeric /proc entries are processes. Exe links that cannot be read resolve to empty and
    // never match.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && !program.isEmpty()
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() == program)
            found << pid;
    }
    return found;
}

bool AgentFixture::trayMenuShown()
{
    // Any visible window of the agent taller than 250 pixels counts as the menu.
    for (const QRect &r : visibleWindows(pid()))
        if (r.height() > 250)
            return true;
    return false;
}

bool AgentFixture::rightClickTrayIcon(int waitMs)
{
    QRect icon;
    // The tray icon: the agent's small window named after the program, docked in the tray.
    const bool docked = QTest::qWaitFor([&] {
        for (const QRect &r : visibleWindows(pid(), QStringLiteral("^Nimbra$")))
            if (r.width() > 1 && r.width() <= 64)
                icon = r;
        return icon.isValid();
    }, 10000);
    if (!docked)
        return false;
    // Moves the pointer to the icon's center and clicks button 3, the right button.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                                        QString::number(icon.center().y()), QStringLiteral("click"),
                                        QStringLiteral("3")});
    return QTest::qWaitFor([this] { return trayMenuShown(); }, waitMs);
}

void AgentFixture::typeKeys(const QStringList &keys)
{
    // 60 ms between keys.
    runTool(QStringLiteral("xdotool"),
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + keys);
}

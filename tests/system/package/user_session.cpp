#include "user_session.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kOtherUser = "nobody";

// The variables that would lead a program to the test's own desktop folders or bus.
const char *const kDroppedVariables[] = {
    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
    "XDG_CONFIG_DIRS", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "QT_LOGGING_RULES",
};

} // namespace

UserSession::UserSession()
    : m_switch(geteuid() == 0)
{
}

UserSession::~UserSession()
{
    // The programs first, then the bus they are on.
    for (auto it = m_programs.rbegin(); it != m_programs.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(5000)) {
            (*it)->kill();
            (*it)->waitForFinished(5000);
        }
    }
    if (m_bus) {
        m_bus->kill();
        m_bus->waitForFinished(5000);
    }
}

QString UserSession::home() const
{
    return m_dir.path() + QStringLiteral("/home");
}

void UserSession::shareWithUser(const QString &folder) const
{
    if (!m_switch)
        return;
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), folder});
    // The folders above it have to be enterable too (a temporary folder is the owner's alone).
    for (QDir dir(folder); dir.cdUp() && dir.path() != QDir::rootPath();)
        if (dir.path().startsWith(QDir::tempPath() + QLatin1Char('/')))
            ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
}

bool UserSession::start()
{
    if (!m_dir.isValid() || !QDir().mkpath(home())) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (m_switch) {
        const passwd *user = ::getpwnam(kOtherUser);
        if (!user) {
            m_error = QStringLiteral("no user \"nobody\" to run the programs as");
            return false;
        }
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        if (::chown(QFile::encodeName(home()).constData(), user->pw_uid, user->pw_gid) != 0) {
            m_error = QStringLiteral("cannot give the home folder to nobody");
            return false;
        }
    }
    m_bus = std::make_unique<QProcess>();
    prepare(*m_bus, QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    m_bus->setProcessChannelMode(QProcess::SeparateChannels);
    m_bus->start();
    if (!m_bus->waitForStarted(10000)
        || !QTest::qWaitFor([this] { return m_bus->canReadLine(); }, 10000)) {
        m_error = QStringLiteral("the user's dbus-daemon did not start: ")
                  + QString::fromLocal8Bit(m_bus->readAllStandardError());
        return false;
    }
    m_busAddress = QString::fromUtf8(m_bus->readLine()).trimmed();
    return !m_busAddress.isEmpty();
}

QProcessEnvironment UserSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : kDroppedVariables)
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home());
    if (m_switch) {
        env.insert(QStringLiteral("USER"), QString::fromLatin1(kOtherUser));
        env.insert(QStringLiteral("LOGNAME"), QString::fromLatin1(kOtherUser));
    }
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return env;
}

void UserSession::prepare(QProcess &process, const QString &program,
                          const QStringList &arguments) const
{
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(home());
    if (m_switch) {
        const passwd *user = ::getpwnam(kOtherUser);
        const group *group = user ? ::getgrgid(user->pw_gid) : nullptr;
        process.setProgram(QStringLiteral("setpriv"));
        process.setArguments(QStringList{
                                 QStringLiteral("--reuid=") + QString::fromLatin1(kOtherUser),
                                 QStringLiteral("--regid=")
                                     + (group ? QString::fromLocal8Bit(group->gr_name)
                                              : QStringLiteral("nogroup")),
                                 QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                             + arguments);
    } else {
        process.setProgram(program);
        process.setArguments(arguments);
    }
}

QProcess *UserSession::run(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    prepare(*process, program, arguments);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    process->waitForStarted(10000);
    m_programs.push_back(std::move(process));
    return m_programs.back().get();
}

QByteArray UserSession::runToEnd(const QString &program, const QStringList &arguments,
                                 int timeLimitMs)
{
    QProcess process;
    prepare(process, program, arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // Waits in the event loop, so that the test's other processes keep being read.
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; },
                                       timeLimitMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
        return process.readAll() + "\n<did not end>";
    }
    return process.readAll();
}

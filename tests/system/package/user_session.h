#pragma once
// UserSession: programs run as a desktop user who has just been given an empty home folder,
// on a session bus of that user's own, on the test's display.
//
//   UserSession user;
//   QVERIFY2(user.start(), qPrintable(user.errorString()));
//   QProcess *agent = user.run(root + "/usr/bin/nimbra", {});
//   ... user.home() ...
//
// Run as root (a CI container), the programs run as the user "nobody": root may write
// anywhere, so only another user sees an installed program folder as the package manager's.
// Run as anyone else, they run as that user with HOME pointing at the empty folder.
// No XDG_* folder variable is passed on, so the programs use the defaults below HOME.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class UserSession
{
public:
    UserSession();
    ~UserSession();
    UserSession(const UserSession &) = delete;
    UserSession &operator=(const UserSession &) = delete;

    // Makes the home folder and starts the user's bus.
    bool start();
    QString errorString() const { return m_error; }

    // True when the programs run as another user than the test.
    bool switchesUser() const { return m_switch; }
    QString home() const; // no trailing "/"

    // Starts program as the user; the session owns the process and ends it last.
    // Standard output and error are merged.
    QProcess *run(const QString &program, const QStringList &arguments);
    // Runs program as the user to its end (at most timeLimitMs) and returns its output.
    QByteArray runToEnd(const QString &program, const QStringList &arguments,
                        int timeLimitMs = 30000);

    // Makes folder and everything below it readable (and, for folders, enterable) by the
    // user the programs run as.
    void shareWithUser(const QString &folder) const;

private:
    QProcessEnvironment environment() const;
    void prepare(QProcess &process, const QString &program, const QStringList &arguments) const;

    QTemporaryDir m_dir;
    bool m_switch = false;
    QString m_busAddress;
    std::unique_ptr<QProcess> m_bus;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    QString m_error;
};

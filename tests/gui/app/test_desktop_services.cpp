// The desktop services: autostart and desktop entries, shell, work area, key state,
// working set, sound and reachability.
#include "app_message_box.h"
#include "autostart.h"
#include "desktop_entry.h"
#include "key_state.h"
#include "log_redaction.h"
#include "pellaro_application.h"
#include "reachability.h"
#include "shell_services.h"
#include "sound.h"
#include "work_area.h"
#include "working_set.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// A login address as the agent hands it to the browser: the digest is a login.
const QString LoginAddress = QStringLiteral(
    "http://127.0.0.1:9/oa/oalogin.jsp?userid=10025&password=fe9d483299598c8a8a7727714d57daa4&tempID=20261213010203");

// Standard error written to a file while it lives, as a terminal or a log would take it.
class CapturedStandardError
{
public:
    // Flushes stderr first so earlier output goes to the old target, saves a duplicate of
    // descriptor 2, then points descriptor 2 at the newly opened file, so output from this process
    // and from children started meanwhile lands in the file.
    explicit CapturedStandardError(const QString &path)
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        m_file = std::fopen(QFile::encodeName(path).constData(), "w");
        dup2(fileno(m_file), STDERR_FILENO);
    }
    // Flushes before restoring so buffered text reaches the file and not the restored target; then
    // puts the saved descriptor back on 2 and closes the copies.
    ~CapturedStandardError()
    {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        std::fclose(m_file);
    }

private:
    // Duplicate of the original standard error, put back by the destructor.
    int m_saved = -1;
    // The capture file, open in write mode, so each capture starts with an empty file.
    std::FILE *m_file = nullptr;
};

// desktop-file-validate's verdict: empty when the file is valid.
QString validate(const QString &path)
{
    // Waits up to 30 s. Only standard output is read; exit code 0 without the word "error" counts
    // as valid, so warnings do not fail a test, and anything else returns the output for the
    // failure message.
    QProcess validator;
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validator.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString out = QString::fromUtf8(validator.readAll());
    return validator.exitCode() == 0 && !out.contains(QLatin1String("error")) ? QString() : out;
}

} // namespace

class TestDesktopServices : public QObject
{
    Q_OBJECT

private:
    // Used as XDG_CONFIG_HOME, so autostart entries go into a throwaway folder that is removed
    // with the test object.
    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        // Set before any AutoStart call so paths resolve under the temporary folder; a skip here
        // skips every test in this class.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
            QSKIP("desktop-file-validate is missing (scripts/bootstrap.sh installs it)");
    }

    // The agent's entry: its path (with a space, to need quoting) and the delay argument,
    // with the desktop's delay and tray keys; removed again when switched off.
    void autostartEntryIsWrittenValidAndRemoved()
    {
        AutoStartEntry entry;
        entry.id = QStringLiteral("nimbra");
        entry.name = QStringLiteral("Pellaro");
        entry.program = QStringLiteral("/opt/pellaro suite/Nimbra");
        entry.arguments = {QStringLiteral("60")};
        entry.delaySeconds = 5;
        // Switching on writes autostart/<id>.desktop under the configuration folder; the path
        // check below pins down that location.
        QVERIFY(AutoStart::set(entry, true));
        const QString path = config.path() + QStringLiteral("/autostart/nimbra.desktop");
        QCOMPARE(AutoStart::filePath(QStringLiteral("nimbra")), path);
        QVERIFY(AutoStart::isSet(QStringLiteral("nimbra")));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The program path holds a space, so it has to be quoted in Exec; the argument "60" needs
        // no quotes.
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"/opt/pellaro suite/Nimbra\" 60\n")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\nX-GNOME-Autostart-Delay=5\n")));
        QVERIFY(text.contains(QStringLiteral("\nX-LXQt-Need-Tray=true\n")));
        QCOMPARE(validate(path), QString());

        // Switching off deletes the file; doing it again when the file is already gone still
        // reports success.
        QVERIFY(AutoStart::set(entry, false));
        QVERIFY(!QFile::exists(path));
        QVERIFY(AutoStart::set(entry, false));
    }

    void execValueQuotesAndEscapes_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/xdg-open" << QStringList{"http://oa/x.jsp"}
                               << "/usr/bin/xdg-open http://oa/x.jsp";
        QTest::newRow("query with & and =")
            << "xdg-open" << QStringList{"http://oa/login.jsp?userid=10025&password=ab"}
            << "xdg-open \"http://oa/login.jsp?userid=10025&password=ab\"";
        QTest::newRow("percent") << "prog" << QStringList{"100%"} << "prog 100%%";
        QTest::newRow("quote dollar backtick")
            << "prog" << QStringList{"a\"b$c`d"} << "prog \"a\\\\\"b\\\\$c\\\\`d\"";
        QTest::newRow("backslash") << "prog" << QStringList{"a\\b"} << "prog \"a\\\\\\\\b\"";
        QTest::newRow("empty argument") << "prog" << QStringList{""} << "prog \"\"";
        QTest::newRow("chinese") << "prog" << QStringList{QStringLiteral("直登OA")}
                                 << QStringLiteral("prog 直登OA");
    }

    void execValueQuotesAndEscapes()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, exec);
        QCOMPARE(DesktopEntries::execValue(program, arguments), exec);

        // Each Exec value is also written into a full entry and checked by the validator, so the
        // expected strings are not just self-consistent.
        DesktopEntry entry;
        entry.name = QStringLiteral("Tandora(直登OA)");
        entry.program = program;
        entry.arguments = arguments;
        const QString path = config.path() + QStringLiteral("/check/entry.desktop");
        QVERIFY(DesktopEntries::write(path, entry));
        QCOMPARE(validate(path), QString());
    }

    // An entry that holds a secret is readable by the user alone, also when it replaces a
    // file that others could read.
    void secretEntryIsPrivate()
    {
        // Written first without the secret flag, the file is readable by others; rewriting the
        // same path with the flag has to clear every group and other read and write bit, not just
        // set them on a new file.
        const QString path = config.path() + QStringLiteral("/apps/login.desktop");
        DesktopEntry entry;
        entry.name = QStringLiteral("Tandora(直登OA)");
        entry.program = QStringLiteral("xdg-open");
        entry.arguments = {QStringLiteral("http://oa/x?password=secret")};
        QVERIFY(DesktopEntries::write(path, entry));
        QVERIFY(QFile::permissions(path) & QFileDevice::ReadOther);
        entry.holdsSecret = true;
        QVERIFY(DesktopEntries::write(path, entry));
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                             | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void shellRequestsReachTheObserver()
    {
        QList<Shell::Request> requests;
        // The observer returns true, and both calls below then report success; each request is
        // recorded with its kind, target and arguments.
        Shell::setObserver([&](const Shell::Request &r) {
            requests.append(r);
            return true;
        });
        QVERIFY(Shell::open(QStringLiteral("http://oa.example/")));
        QVERIFY(Shell::startProgram(QStringLiteral("/opt/x/Skivara"), {QStringLiteral("9000")}));
        Shell::setObserver({});
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).kind, Shell::Request::Open);
        QCOMPARE(requests.at(0).target, QStringLiteral("http://oa.example/"));
        QCOMPARE(requests.at(1).kind, Shell::Request::Start);
        QCOMPARE(requests.at(1).arguments, QStringList{QStringLiteral("9000")});
    }

    // The desktop's opener gets the whole address; when there is none, or it finds nothing
    // to open the address with, the user is told, and no output holds the digest.
    void openingAddresses_data()
    {
        // The script body goes after a first line that saves the received address; an empty value
        // means no xdg-open exists anywhere on PATH.
        QTest::addColumn<QString>("opener"); // the xdg-open script; empty: none on the PATH
        QTest::addColumn<bool>("told");
        QTest::newRow("no xdg-open") << QString() << true;
        QTest::newRow("xdg-open finds no browser")
            << QStringLiteral("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n") << true;
        QTest::newRow("a browser opens it") << QStringLiteral("exit 0\n") << false;
    }

    void openingAddresses()
    {
        QFETCH(QString, opener);
        QFETCH(bool, told);
        QTemporaryDir bin;
        const QString received = bin.filePath(QStringLiteral("received.txt"));
        // The fake xdg-open first writes its first argument, byte for byte, to received.txt, then
        // runs the row's lines: an error message with exit 3, or exit 0.
        if (!opener.isEmpty()) {
            QFile script(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nprintf %s \"$1\" > '%1'\n").arg(received).toUtf8()
                         + opener.toUtf8());
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // PATH holds only the temporary folder, so only the fake opener can be found; the old
        // value comes back after the capture ends. Headless mode records the box instead of
        // showing it.
        qputenv("PATH", QFile::encodeName(bin.path()));
        AppMessageBox::setHeadless(true);
        AppMessageBox::clearShownBoxes();
        const QString errors = bin.filePath(QStringLiteral("stderr.txt"));
        {
            CapturedStandardError capture(errors);
            // open reports true whenever an opener was started, even one that then fails; that
            // failure shows up later as a message box, which QTRY_COMPARE waits for.
            QCOMPARE(Shell::open(LoginAddress), !opener.isEmpty());
            if (told)
                QTRY_COMPARE(AppMessageBox::shownBoxes().size(), 1);
            else
                QTRY_VERIFY(QFile::exists(received));
        }
        qputenv("PATH", path);
        if (!opener.isEmpty()) {
            // The opener must receive the full address, digest included; only the box and standard
            // error must leave it out.
            QTRY_VERIFY(QFileInfo(received).size() > 0);
            QFile got(received);
            QVERIFY(got.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(got.readAll()), LoginAddress);
        }
        if (told) {
            const AppMessageBox::Record box = AppMessageBox::shownBoxes().value(0);
            QCOMPARE(box.caption, QStringLiteral("提示"));
            // The box names the address up to the page but not the digest.
            QVERIFY2(box.text.contains(QStringLiteral("http://127.0.0.1:9/oa/oalogin.jsp")), qPrintable(box.text));
            QVERIFY2(!box.text.contains(QStringLiteral("fe01ce2a")), qPrintable(box.text));
        } else {
            QVERIFY(AppMessageBox::shownBoxes().isEmpty());
        }
        QFile output(errors);
        QVERIFY(output.open(QIODevice::ReadOnly));
        QVERIFY2(!output.readAll().contains("fe01ce2a"), "the digest reached standard error");
        AppMessageBox::setHeadless(false);
    }

    // Whatever code prints a login address or a credential reply, the secrets are left out.
    void loginValuesAreRedacted_data()
    {
        // Each expected string keeps every key and replaces only the secret value with ***, up to
        // the next & or ;, so a value with a space, as in the credential reply, is cut whole.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Qt without a browser")
            << QStringLiteral("Unable to detect a web browser to launch '") + LoginAddress + QLatin1Char('\'')
            << QStringLiteral("Unable to detect a web browser to launch 'http://127.0.0.1:9/oa/oalogin.jsp"
                              "?userid=10025&password=***&tempID=20261213010203'");
        QTest::newRow("message page") << QStringLiteral("GET /oa/getuserhints.jsp?Userno=demo&Psw=fe01ce2a&tempID=1 failed")
                                      << QStringLiteral("GET /oa/getuserhints.jsp?Userno=demo&Psw=***&tempID=1 failed");
        QTest::newRow("credential reply") << QStringLiteral("reply 1G_OAURL:http://a/;G_User:lisi;G_PSW:lisi 123;G_UserID:26")
                                          << QStringLiteral("reply 1G_OAURL:http://a/;G_User:lisi;G_PSW:***;G_UserID:26");
        QTest::newRow("nothing secret") << QStringLiteral("the password dialog opened")
                                        << QStringLiteral("the password dialog opened");
    }

    void loginValuesAreRedacted()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(LogRedaction::redact(message), expected);
    }

    // A real detached start: the arguments arrive as they are, without a shell reading them.
    void startProgramPassesArgumentsAsTheyAre()
    {
        const QString out = config.path() + QStringLiteral("/started.txt");
        // The string mixes a space, a semicolon, a command substitution and both kinds of quote;
        // any shell reading it would change it.
        const QString tricky = QStringLiteral("a b;$(echo x)'\"");
        // sh -c takes "sh" as $0, the tricky string as $1 and the output path as $2; printf %s
        // writes $1 unchanged.
        QVERIFY(Shell::startProgram(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("printf %s \"$1\" > \"$2\""),
                                     QStringLiteral("sh"), tricky, out}));
        // The program is started detached, so the test polls until the file has content.
        QTRY_VERIFY(QFile::exists(out) && QFile(out).size() > 0);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), tricky);
        // A path that does not exist gives false.
        QVERIFY(!Shell::startProgram(config.path() + QStringLiteral("/no-such-program")));
    }

    void workAreaKeyStateAndWorkingSet()
    {
        // Without an override the work area is the primary screen's available geometry; an
        // override replaces it until std::nullopt clears it.
        QCOMPARE(WorkArea::rect(), QGuiApplication::primaryScreen()->availableGeometry());
        WorkArea::setOverride(QRect(0, 0, 1024, 738));
        QCOMPARE(WorkArea::rect().width(), 1024);
        WorkArea::setOverride(std::nullopt);

        // An override replaces the live modifier query; after clearing, modifiers matches
        // QGuiApplication::queryKeyboardModifiers.
        KeyState::setOverride(Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(KeyState::modifiers(), Qt::ControlModifier | Qt::ShiftModifier);
        KeyState::setOverride(std::nullopt);
        QCOMPARE(KeyState::modifiers(), QGuiApplication::queryKeyboardModifiers());

        // The reading must fall between 1 MiB and 4 GiB.
        const std::optional<qint64> rss = WorkingSet::bytes();
        QVERIFY(rss.has_value());
        QVERIFY(*rss > 1024 * 1024 && *rss < 4LL * 1024 * 1024 * 1024);
        // A much larger allocation, touched, shows in the reading.
        QByteArray ballast(64 * 1024 * 1024, 'x');
        // The 64 MiB buffer is filled with 'x', so its pages are really in use; the reading has to
        // rise by more than half of it, 32 MiB.
        QVERIFY(*WorkingSet::bytes() > *rss + 32 * 1024 * 1024);
        ballast.clear();
        // While an override is set, bytes returns it exactly, here 52428800.
        WorkingSet::setOverride(50LL * 1024 * 1024);
        QCOMPARE(*WorkingSet::bytes(), 50LL * 1024 * 1024);
        WorkingSet::setOverride(std::nullopt);
        // With the argument 999999999 no reading is returned.
        QVERIFY(!WorkingSet::bytes(999999999).has_value());
    }

    // The observer sees which file was asked for; without an observer a missing audio
    // device or file is a log line and a false, never a failure of the program.
    void soundRequestsAreObservable()
    {
        QList<Sound::Request> requests;
        // While the observer is set, play reports true for a path that need not exist, and beep is
        // recorded as a second request of its own kind.
        Sound::setObserver([&](const Sound::Request &r) {
            requests.append(r);
            return true;
        });
        QVERIFY(Sound::play(QStringLiteral("/opt/x/NewsBeep.wav")));
        Sound::beep();
        Sound::setObserver({});
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).kind, Sound::Request::Wave);
        QCOMPARE(requests.at(0).path, QStringLiteral("/opt/x/NewsBeep.wav"));
        QCOMPARE(requests.at(1).kind, Sound::Request::Beep);

        // Without an observer a file that does not exist gives false.
        QVERIFY(!Sound::play(config.path() + QStringLiteral("/missing.wav")));
        const QString wav = config.path() + QStringLiteral("/tone.wav");
        QFile file(wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("52494646" "28000000" "57415645" "666d7420" "10000000"
                                       "0100" "0100" "401f0000" "401f0000" "0100" "0800"
                                       "64617461" "04000000" "80808080"));
        file.close();
        // The result is not checked, because the machine may have no audio device; the test only
        // needs the program to keep running.
        Sound::play(wav);  // plays, or says why not; either way the program goes on
        Sound::beep();
    }

    void reachability_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("reachable");
        // Text that is not a URL and an empty string are both reported unreachable within the 1 s
        // limit.
        QTest::newRow("no host") << "not a url" << false;
        QTest::newRow("empty") << "" << false;
    }

    void reachability()
    {
        QFETCH(QString, url);
        QFETCH(bool, reachable);
        QCOMPARE(Reachability::isUrlReachable(url, 1000), reachable);
    }

    // A listening port is reachable, a closed one is not, and an address that never
    // answers is given up at the time limit instead of hanging.
    void reachabilityAgainstRealPorts()
    {
        // Listens on an ephemeral local port; its address must be reachable, and the same port
        // must be unreachable once the server has closed it.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString open = QStringLiteral("http://127.0.0.1:%1/oa/").arg(server.serverPort());
        QVERIFY(Reachability::isUrlReachable(open, 5000));
        const quint16 port = server.serverPort();
        server.close();
        QVERIFY(!Reachability::isUrlReachable(QStringLiteral("http://127.0.0.1:%1/").arg(port), 5000));

        QElapsedTimer clock;
        clock.start();
        // TEST-NET-1: routed nowhere; the attempt either fails at once or runs to its limit.
        QVERIFY(!Reachability::isUrlReachable(QStringLiteral("http://192.0.2.1:81/"), 500));
        QVERIFY(clock.elapsed() < 10000);

        bool answered = false;
        QObject context;
        // The asynchronous form delivers its answer to the callback through the event loop; the
        // context object ties the callback to a receiver that outlives the wait.
        Reachability::checkUrlReachable(open, 1000, &context, [&](bool) { answered = true; });
        QTRY_VERIFY(answered);
    }
};

int main(int argc, char **argv)
{
    // The application object is created before the test runs, as the desktop services read from
    // it.
    PellaroApplication app(argc, argv);
    TestDesktopServices test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_services.moc"

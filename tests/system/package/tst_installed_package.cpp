// The Debian package as a user gets it: made by scripts/package.sh from this build tree
// (lintian must find no error), its file list and control fields, its desktop entries, and
// the installed agent, unpacked into a scratch root and started by a user with an empty
// home folder against the demo server: the account dialog on the first start, the login,
// the agent's files in the user's folder and nowhere else, the login values and that folder
// handed to a companion started from the installed folder.
#include "demo_server.h"
#include "user_folder.h"
#include "user_session.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgramDir = QStringLiteral("/usr/lib/pellaro");
const QString kIconDir = QStringLiteral("/usr/share/icons/hicolor/scalable/apps/");

struct Shipped
{
    QString mode;   // as dpkg-deb lists it: "-rwxr-xr-x", "-rw-r--r--", "lrwxrwxrwx"
    QString target; // of a link
};

// Every file and link the package holds (folders aside).
const QMap<QString, Shipped> &expectedContents()
{
    static const QMap<QString, Shipped> contents = [] {
        const QString program = QStringLiteral("-rwxr-xr-x");
        const QString file = QStringLiteral("-rw-r--r--");
        const QString link = QStringLiteral("lrwxrwxrwx");
        QMap<QString, Shipped> c;
        for (const char *name : {"Nimbra", "Tabsight", "Skivara", "Quillet", "Lumeno", "Pagora",
                                 "Calendo", "deskmsg"})
            c.insert(kProgramDir + QLatin1Char('/') + QLatin1String(name), {program, {}});
        c.insert(kProgramDir + QStringLiteral("/NewsBeep.wav"), {file, {}});
        c.insert(QStringLiteral("/usr/bin/nimbra"), {link, QStringLiteral("../lib/pellaro/Nimbra")});
        c.insert(QStringLiteral("/usr/bin/deskmsg"), {link, QStringLiteral("../lib/pellaro/deskmsg")});
        for (const char *entry : {"nimbra", "skivara", "lumeno", "quillet-bulletin", "quillet-mail",
                                  "skivara-bulletin", "skivara-mail"})
            c.insert(QStringLiteral("/usr/share/applications/pellaro-%1.desktop").arg(QLatin1String(entry)),
                     {file, {}});
        for (const char *icon : {"nimbra", "quillet", "skivara", "lumeno"})
            c.insert(kIconDir + QStringLiteral("pellaro-%1.svg").arg(QLatin1String(icon)), {file, {}});
        for (const char *page : {"nimbra", "deskmsg"})
            c.insert(QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(QLatin1String(page)), {file, {}});
        for (const char *doc : {"changelog.gz", "copyright", "README.md", "agent.md",
                                "desktop-bus.md", "outside-programs.md"})
            c.insert(QStringLiteral("/usr/share/doc/pellaro/") + QLatin1String(doc), {file, {}});
        return c;
    }();
    return contents;
}

// A desktop entry's groups: group name -> key -> value.
using DesktopGroups = QMap<QString, QMap<QString, QString>>;

DesktopGroups readDesktopEntry(const QString &path)
{
    DesktopGroups groups;
    QString group;
    const QString text = QString::fromUtf8(TestFiles::read(path));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            group = line.mid(1, line.size() - 2);
        else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0 && !line.startsWith(QLatin1Char('#')))
            groups[group].insert(line.left(eq), line.mid(eq + 1));
    }
    return groups;
}

QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               int timeLimitMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(timeLimitMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// Every file below folder with its fingerprint, folders with their permissions.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> prints;
    for (const QString &entry : TestFiles::tree(folder)) {
        const QFileInfo info(folder + QLatin1Char('/') + entry);
        prints.insert(entry, info.isDir() ? QByteArray::number(int(info.permissions()), 16)
                                          : TestFiles::fingerprint(info.absoluteFilePath()));
    }
    return prints;
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class InstalledPackageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlFields_data();
    void controlFields();
    void fileList_data();
    void fileList();
    void nothingElseShipped();
    void desktopEntries_data();
    void desktopEntries();
    void installedAgentFromEmptyHome();

private:
    // xdotool with these arguments; its output.
    QByteArray xdotool(const QStringList &arguments);
    // The shown window of process pid whose title is name; empty when there is none.
    QString windowNamed(qint64 pid, const QString &name);
    // Clicks at (x, y) in the window, selects the field's text and types text over it.
    void typeInto(const QString &window, int x, int y, const QString &text);

    QTemporaryDir m_dir;
    QString m_deb;
    QString m_root;
    QMap<QString, Shipped> m_contents;
};

void InstalledPackageTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(PELLARO_BUILD_DIR));
    env.insert(QStringLiteral("PELLARO_PACKAGE_DIR"), m_dir.path() + QStringLiteral("/out"));
    env.insert(QStringLiteral("PELLARO_SKIP_BOOTSTRAP"), QStringLiteral("1"));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {QStringLiteral(PELLARO_SOURCE_DIR "/scripts/package.sh")});
    QVERIFY(script.waitForFinished(900000));
    const QString output = QString::fromUtf8(script.readAllStandardOutput());
    // The lintian findings belong in the test's log whether or not it passes.
    qInfo().noquote() << "scripts/package.sh:\n" + output
                             + QString::fromUtf8(script.readAllStandardError());
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0,
             "scripts/package.sh failed (its output is above)");
    // The package's path is the last line of the standard output.
    m_deb = output.trimmed().section(QLatin1Char('\n'), -1);
    QVERIFY2(QFileInfo(m_deb).fileName().contains(QRegularExpression(QStringLiteral(
                 "^pellaro_\\d+\\.\\d+\\.\\d+_[a-z0-9]+\\.deb$"))),
             qPrintable(m_deb));
    QVERIFY(QFile::exists(m_deb));

    const QString listing = QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb}));
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // mode owner size date time ./path [-> target]
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(parts.size() >= 6, qPrintable(line));
        QVERIFY2(parts.at(1) == QLatin1String("root/root"), qPrintable(line));
        if (parts.at(0).startsWith(QLatin1Char('d')))
            continue;
        m_contents.insert(parts.at(5).mid(1), {parts.at(0), parts.value(7)});
    }

    m_root = m_dir.path() + QStringLiteral("/root");
    int unpacked = -1;
    const QByteArray why = run(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_deb, m_root}, &unpacked);
    QVERIFY2(unpacked == 0, why.constData());
}

void InstalledPackageTest::cleanupTestCase()
{
    // The scratch root was made read-only for the user; its removal needs it writable.
    if (!m_root.isEmpty())
        run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), m_root});
}

void InstalledPackageTest::controlFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("holds");
    QTest::newRow("name") << "Package" << "pellaro";
    QTest::newRow("shared libraries") << "Depends" << "libqt6widgets6";
    QTest::newRow("web engine") << "Depends" << "libqt6webenginecore6";
    QTest::newRow("open command") << "Depends" << "xdg-utils";
    QTest::newRow("Chinese font") << "Depends" << "fonts-wqy-microhei";
    QTest::newRow("X11 platform plugin") << "Depends" << "qt6-qpa-plugins";
    QTest::newRow("Writer") << "Recommends" << "libreoffice-writer";
    QTest::newRow("Calc") << "Recommends" << "libreoffice-calc";
    QTest::newRow("maintainer") << "Maintainer" << "<";
    QTest::newRow("description") << "Description" << "\n";
}

void InstalledPackageTest::controlFields()
{
    QFETCH(QString, field);
    QFETCH(QString, holds);
    const QString value = QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, field}));
    QVERIFY2(value.contains(holds), qPrintable(field + QStringLiteral(": ") + value));
}

void InstalledPackageTest::fileList_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("target");
    const auto &expected = expectedContents();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it->mode << it->target;
}

void InstalledPackageTest::fileList()
{
    QFETCH(QString, path);
    QFETCH(QString, mode);
    QFETCH(QString, target);
    QVERIFY2(m_contents.contains(path), "not in the package");
    QCOMPARE(m_contents.value(path).mode, mode);
    QCOMPARE(m_contents.value(path).target, target);
    // What the programs find at run time: the link leads to the program.
    QVERIFY(QFileInfo(m_root + path).exists());
}

void InstalledPackageTest::nothingElseShipped()
{
    QStringList extra;
    for (const QString &path : m_contents.keys())
        if (!expectedContents().contains(path))
            extra << path;
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("unexpected: ") + extra.join(QLatin1Char(' '))));
}

void InstalledPackageTest::desktopEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("exec");    // the program's name and its arguments
    QTest::addColumn<bool>("inMenu");
    QTest::addColumn<QStringList>("types"); // types it must offer to open
    QTest::addColumn<QString>("bulletin");  // the bulletin action's command; empty: none
    QTest::addColumn<QString>("mail");
    const QStringList office{QStringLiteral("application/msword"), QStringLiteral("application/vnd.ms-excel")};
    QTest::newRow("agent") << "pellaro-nimbra" << "Nimbra" << true << QStringList() << "" << "";
    QTest::newRow("direct login") << "pellaro-skivara" << "Skivara 9000" << true << QStringList() << "" << "";
    QTest::newRow("web viewer") << "pellaro-lumeno" << "Lumeno %u" << false
                                << QStringList{QStringLiteral("text/html")} << "" << "";
    QTest::newRow("link tool bulletin") << "pellaro-quillet-bulletin" << "Quillet 2 %f" << false << office
                                        << "Quillet 2 %f" << "Quillet 3 %f";
    QTest::newRow("link tool mail") << "pellaro-quillet-mail" << "Quillet 3 %f" << false << office
                                    << "Quillet 2 %f" << "Quillet 3 %f";
    QTest::newRow("Skivara bulletin") << "pellaro-skivara-bulletin" << "Skivara 0111 %f" << false << office
                                      << "Skivara 0111 %f" << "Skivara 1111 %f";
    QTest::newRow("Skivara mail") << "pellaro-skivara-mail" << "Skivara 1111 %f" << false << office
                                  << "Skivara 0111 %f" << "Skivara 1111 %f";
}

void InstalledPackageTest::desktopEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, exec);
    QFETCH(bool, inMenu);
    QFETCH(QStringList, types);
    QFETCH(QString, bulletin);
    QFETCH(QString, mail);
    const QString path = m_root + QStringLiteral("/usr/share/applications/") + entry + QStringLiteral(".desktop");

    int exitCode = -1;
    const QByteArray findings = run(QStringLiteral("desktop-file-validate"), {path}, &exitCode);
    QVERIFY2(exitCode == 0 && findings.trimmed().isEmpty(), findings.constData());

    const DesktopGroups groups = readDesktopEntry(path);
    const auto &main = groups.value(QStringLiteral("Desktop Entry"));
    // Commands name the installed program by its path.
    const QString prefix = kProgramDir + QLatin1Char('/');
    QCOMPARE(main.value(QStringLiteral("Exec")), prefix + exec);
    const QString program = m_root + prefix + exec.section(QLatin1Char(' '), 0, 0);
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    QVERIFY(QFile::exists(m_root + kIconDir + main.value(QStringLiteral("Icon")) + QStringLiteral(".svg")));
    QCOMPARE(main.value(QStringLiteral("NoDisplay")) == QLatin1String("true"), !inMenu);
    const QStringList offered = main.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &type : types)
        QVERIFY2(offered.contains(type), qPrintable(type));

    QCOMPARE(groups.value(QStringLiteral("Desktop Action bulletin")).value(QStringLiteral("Exec")),
             bulletin.isEmpty() ? QString() : prefix + bulletin);
    QCOMPARE(groups.value(QStringLiteral("Desktop Action mail")).value(QStringLiteral("Exec")),
             mail.isEmpty() ? QString() : prefix + mail);
}

QByteArray InstalledPackageTest::xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(20000);
    return process.readAllStandardOutput();
}

QString InstalledPackageTest::windowNamed(qint64 pid, const QString &name)
{
    // Titles are compared here: xdotool's own name search does not match Chinese text
    // outside a UTF-8 locale.
    const QString windows = QString::fromUtf8(xdotool(
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)}));
    for (const QString &window : windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (QString::fromUtf8(xdotool({QStringLiteral("getwindowname"), window})).trimmed() == name)
            return window;
    return {};
}

void InstalledPackageTest::typeInto(const QString &window, int x, int y, const QString &text)
{
    // Typed keys go to the window that has the keyboard: the dialog must be the active one
    // (on a busy desktop the window manager may not have activated it yet).
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    xdotool({QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void InstalledPackageTest::installedAgentFromEmptyHome()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no display: run under scripts/with-desktop.sh");
    UserSession user;
    QVERIFY2(user.start(), qPrintable(user.errorString()));
    // The programs' folder as a package manager leaves it: not the user's to write.
    if (user.switchesUser())
        user.shareWithUser(m_root);
    else
        run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), m_root});
    const QMap<QString, QByteArray> rootBefore = snapshot(m_root);
    QVERIFY(TestFiles::tree(user.home()).isEmpty());

    DemoServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    // The first start without an account asks for it.
    QProcess *agent = user.run(m_root + QStringLiteral("/usr/bin/nimbra"), {});
    QVERIFY2(agent->state() == QProcess::Running, qPrintable(agent->errorString()));
    QString dialog;
    QTRY_VERIFY2_WITH_TIMEOUT(!(dialog = windowNamed(agent->processId(), QStringLiteral("精灵设置"))).isEmpty(),
                              agent->readAll().constData(), 60000);
    // Address, account and password fields, then OK, where the dialog has them.
    typeInto(dialog, 199, 30, server.baseAddress());
    typeInto(dialog, 150, 56, QStringLiteral("demo"));
    typeInto(dialog, 150, 82, QStringLiteral("demo"));
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog});
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), dialog, QStringLiteral("121"),
             QStringLiteral("160"), QStringLiteral("click"), QStringLiteral("1")});

    // Logged in: the account check, then the first poll for messages.
    QTRY_VERIFY2_WITH_TIMEOUT(server.received(QStringLiteral("checkuserhints.jsp")).contains("Userno=demo"),
                              agent->readAll().constData(), 60000);
    QVERIFY(server.received(QStringLiteral("checkuser.jsp")).contains("Userno=demo"));

    // The agent's files are the user's, in the user's own data folder.
    const QString data = user.home() + QStringLiteral("/.local/share/pellaro/");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data + QStringLiteral("sysfile.ini")), 30000);
    QVERIFY(QFile::exists(data + QStringLiteral("sysclient.ini")));
    QCOMPARE(QString::number(modeOf(data + QStringLiteral("sysfile.ini")), 8), QStringLiteral("600"));
    QCOMPARE(QString::number(modeOf(data), 8), QStringLiteral("700"));

    // That folder is the path the agent hands to the programs it serves.
    const QString reply = QString::fromUtf8(user.runToEnd(
        m_root + QStringLiteral("/usr/bin/deskmsg"),
        {QStringLiteral("send"), QStringLiteral("--class"), QStringLiteral("TFrm_mivomain"),
         QStringLiteral("--text"), QStringLiteral("Addin:?package probe"),
         QStringLiteral("--as-class"), QStringLiteral("TForm_AddrInfo"),
         QStringLiteral("--as-caption"), QStringLiteral("package probe"),
         QStringLiteral("--wait"), QStringLiteral("3")}));
    QVERIFY2(reply.contains(QStringLiteral("G_Path:") + data), qPrintable(reply));

    // Nothing was written into the installed tree, and in the home folder the agent wrote
    // into its own folder alone, besides the direct-login entry the desktop shows (what the
    // browser's context menu was), which belongs among the user's desktop entries.
    QCOMPARE(snapshot(m_root), rootBefore);
    // The desktop's own libraries (the GTK theme's dconf, the accessibility bus) keep their
    // caches under .cache whatever program starts them; that folder is theirs, not the agent's.
    const QStringList allowed{QStringLiteral(".local/share/pellaro/"),
                              QStringLiteral(".local/share/applications/pellaro-tandora-login.desktop"),
                              QStringLiteral(".cache/")};
    QStringList elsewhere;
    for (const QString &entry : TestFiles::tree(user.home())) {
        const bool isAllowed = std::any_of(allowed.begin(), allowed.end(), [&](const QString &path) {
            return entry.startsWith(path) || path.startsWith(entry + QLatin1Char('/')) || path == entry;
        });
        if (!isAllowed)
            elsewhere << entry;
    }
    QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join(QLatin1Char(' '))));

    // A companion from the installed folder: Skivara gets the login values, reads the
    // bulletin page from that folder's sysclient.ini and opens it logged in.
    user.run(m_root + kProgramDir + QStringLiteral("/Skivara"), {QStringLiteral("0000")});
    QTRY_VERIFY_WITH_TIMEOUT(server.received(QStringLiteral("InfoShowbody.jsp")).contains("userid=10025"),
                             120000);
    QCOMPARE(snapshot(m_root), rootBefore);
}

QTEST_GUILESS_MAIN(InstalledPackageTest)
#include "tst_installed_package.moc"

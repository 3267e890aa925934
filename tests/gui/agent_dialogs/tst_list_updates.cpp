// The customization dialog's "升级更新" menu against the demo OA server: the
// quick update keeps its backup and a failed or bad download changes nothing,
// the server's list downloaded for viewing, and the full upgrade that fetches
// its program only from a trusted address and runs it only when it matches
// the SHA-256 published beside it.
#include "ansi_text.h"
#include "app_message_box.h"
#include "demo_server.h"
#include "dialog_test_host.h"
#include "function_setup_dialog.h"
#include "function_grid.h"
#include "shell_services.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first. It returns false if the file cannot be opened or fewer
    // bytes than given are written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes, so the tests compare "absent" and "empty"
    // the same way.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the demo server's data folder that also publishes upgrade
// programs: one with its checksum, one with a wrong one, one without.
bool makeDataDir(const QString& dir, const QByteArray& list, const QByteArray& program)
{
    const QString source = DemoServer::defaultDataDir();
    // Every file under the default data folder is copied. mid(source.size()) keeps the path below
    // the source, with its leading '/', so the tree keeps its shape under dir.
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!writeFile(dir + file.mid(source.size()), readFile(file)))
            return false;
    }
    // The hex SHA-256 of the program is written in the "<hex>  name" line format. bad gets 64 'a'
    // characters, a digest of the right length that does not match, and nosum gets no checksum
    // file.
    const QByteArray sum = QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex();
    // The given list replaces the copied sysclient.ini, so each server publishes its own list.
    return writeFile(dir + QStringLiteral("/sysclient.ini"), list)
           && writeFile(dir + QStringLiteral("/www/nimbra/nimbraupdate"), program)
           && writeFile(dir + QStringLiteral("/www/nimbra/nimbraupdate.sha256"), sum + "  nimbraupdate\n")
           && writeFile(dir + QStringLiteral("/www/bad/nimbraupdate"), program)
           && writeFile(dir + QStringLiteral("/www/bad/nimbraupdate.sha256"),
                        QByteArray(64, 'a') + "  nimbraupdate\n")
           && writeFile(dir + QStringLiteral("/www/nosum/nimbraupdate"), program);
}

const QByteArray kProgram = "#!/bin/sh\necho 'nimbraupdate 3.2'\n";
// With its menu flags in place, so loading it writes nothing back.
const QByteArray kOldList = "[menu]\r\nFunToHTML=0\r\nFunSch=0\r\nFunDefine=1\r\n[mivomin]\r\nfun1=Mine\r\n\r\n[Mine]\r\ncaption=mine\r\nvalid=1\r\n";
// It differs from every list the servers publish, so a test can tell whether tmpsysclient.ini was
// overwritten.
const QByteArray kEarlierTmp = "[mivomin]\r\nfun1=Earlier\r\n";

QStringList boxTexts()
{
    QStringList texts;
    // Only the texts, in the order shown, so a test compares all boxes at once.
    for (const AppMessageBox::Record& box : AppMessageBox::shownBoxes())
        texts.append(box.text);
    return texts;
}

}  // namespace

class TestListUpdates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void quickUpdate_data();
    void quickUpdate();
    void viewServerList_data();
    void viewServerList();
    void fullUpgrade_data();
    void fullUpgrade();

private:
    QString server(const QString& which) const;

    // Each temporary folder backs the server of the same name below, and is removed with this
    // object.
    QTemporaryDir m_data;
    QTemporaryDir m_emptyData;
    QTemporaryDir m_htmlData;
    DemoServer m_server;       // publishes the list and the upgrade programs
    DemoServer m_emptyServer;  // publishes an empty list
    DemoServer m_htmlServer;   // publishes a page instead of a list
    // The default list's bytes, which a successful download must leave on disk.
    QByteArray m_list;
};

void TestListUpdates::initTestCase()
{
    AppMessageBox::setHeadless(true);
    m_list = readFile(DemoServer::defaultDataDir() + QStringLiteral("/sysclient.ini"));
    QVERIFY(!m_list.isEmpty());
    QVERIFY(makeDataDir(m_data.path(), m_list, kProgram));
    QVERIFY(makeDataDir(m_emptyData.path(), QByteArray(), kProgram));
    // The page contains "[menu]" but is not a list, so a check that only looks for that text would
    // take it.
    QVERIFY(makeDataDir(m_htmlData.path(), "<html><body>[menu] moved</body></html>", kProgram));
    QVERIFY2(m_server.start({}, m_data.path()), qPrintable(m_server.errorString()));
    QVERIFY2(m_emptyServer.start({}, m_emptyData.path()), qPrintable(m_emptyServer.errorString()));
    QVERIFY2(m_htmlServer.start({}, m_htmlData.path()), qPrintable(m_htmlServer.errorString()));
}

void TestListUpdates::init()
{
    // Faults set by a data row on the main server are removed, so they cannot leak into the next
    // row.
    QVERIFY(m_server.clearFaults());
    AppMessageBox::clearShownBoxes();
}

QString TestListUpdates::server(const QString& which) const
{
    // Anything other than "empty", "html" or "down" names the main server; "down" uses the address
    // closedAddress() returns.
    if (which == QLatin1String("empty"))
        return m_emptyServer.baseAddress();
    if (which == QLatin1String("html"))
        return m_htmlServer.baseAddress();
    if (which == QLatin1String("down"))
        return closedAddress();
    return m_server.baseAddress();
}

void TestListUpdates::quickUpdate_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("workingCopy");
    QTest::addColumn<bool>("replaced");
    // fault is applied to sysclient.ini on the main server only; workingCopy says whether the
    // agent already has a list.
    QTest::newRow("replaced, old list kept as backup") << "demo" << "" << true << true;
    QTest::newRow("replaced, nothing to back up") << "demo" << "" << false << true;
    QTest::newRow("server error") << "demo" << "500" << true << false;
    QTest::newRow("noise") << "demo" << "garbage" << true << false;
    QTest::newRow("connection dropped") << "demo" << "close" << true << false;
    QTest::newRow("empty list") << "empty" << "" << true << false;
    QTest::newRow("page instead of a list") << "html" << "" << true << false;
    QTest::newRow("server down") << "down" << "" << true << false;
}

void TestListUpdates::quickUpdate()
{
    QFETCH(QString, server);
    QFETCH(QString, fault);
    QFETCH(bool, workingCopy);
    QFETCH(bool, replaced);
    if (!fault.isEmpty())
        QVERIFY(m_server.setFault(QStringLiteral("sysclient.ini"), fault));
    DialogTestHost host;
    host.settings().serverAddress = this->server(server);
    if (workingCopy)
        host.writeFile(QStringLiteral("sysclient.ini"), kOldList);
    // The backup and temporary lists are seeded with known bytes, so each outcome shows whether
    // they were rewritten.
    host.writeFile(QStringLiteral("baksysclient.ini"), "older backup");
    host.writeFile(QStringLiteral("tmpsysclient.ini"), kEarlierTmp);
    FunctionSetupDialog dialog(host);
    dialog.show();
    // Opening the dialog without a working copy already shows the missing-list box, so boxes are
    // cleared and only those from the update count.
    AppMessageBox::clearShownBoxes();
    dialog.quickUpdateItem->trigger();

    const QString done = QStringLiteral("配置文件成功下载更新！系统将启用新的配置文件！");
    const QString failed = QStringLiteral("配置文件下载更新未成功！请与系统管理员联系！");
    QCOMPARE(boxTexts(), QStringList{replaced ? done : failed});
    // Success is captioned "OK"; failure has an empty caption.
    QCOMPARE(AppMessageBox::shownBoxes().constFirst().caption, replaced ? QStringLiteral("OK") : QString());
    // The working list is the server's only on success; otherwise it keeps kOldList, or stays
    // absent when there was none.
    QCOMPARE(host.readFile(QStringLiteral("sysclient.ini")), replaced ? m_list : (workingCopy ? kOldList : QByteArray()));
    QCOMPARE(host.readFile(QStringLiteral("tmpsysclient.ini")), replaced ? m_list : kEarlierTmp);
    // The backup is taken before the download and stays whatever follows.
    QCOMPARE(host.readFile(QStringLiteral("baksysclient.ini")), workingCopy ? kOldList : QByteArray("older backup"));
    QCOMPARE(host.menuBuilds, replaced ? 1 : 0);
    QVERIFY(dialog.isVisible());
    // The grid shows the list now in force.
    QCOMPARE(dialog.gridRows().constFirst().section, replaced ? QStringLiteral("FunBulletin") : QStringLiteral("Mine"));
    if (!replaced)
        QVERIFY(host.errorLogLines().constLast().contains(QStringLiteral("配置文件下载更新未成功")));
    // No download is left half-way in the agent's directory.
    QCOMPARE(QDir(host.agentDirectory()).entryList({QStringLiteral(".download-*")}, QDir::Files | QDir::Hidden),
             QStringList{});
}

void TestListUpdates::viewServerList_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("opened");
    QTest::newRow("downloaded and opened") << true << "" << true;
    // chosen false makes the save dialog return nothing, as if cancelled, so nothing is
    // downloaded.
    QTest::newRow("save dialog cancelled") << false << "" << false;
    QTest::newRow("server error") << true << "500" << false;
}

void TestListUpdates::viewServerList()
{
    QFETCH(bool, chosen);
    QFETCH(QString, fault);
    QFETCH(bool, opened);
    if (!fault.isEmpty())
        QVERIFY(m_server.setFault(QStringLiteral("sysclient.ini"), fault));
    DialogTestHost host;
    host.settings().serverAddress = m_server.baseAddress();
    host.writeFile(QStringLiteral("sysclient.ini"), kOldList);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.path() + QStringLiteral("/server-list.ini");
    FunctionSetupDialog dialog(host);
    dialog.show();
    ShellRecorder shell;
    // The next save-file dialog answers with target, or with no file at all.
    FunctionSetupDialog::setNextSaveFileName(chosen ? std::optional<QString>(target) : std::nullopt);
    dialog.viewServerListItem->trigger();

    QCOMPARE(QFile::exists(target), opened);
    QCOMPARE(readFile(target), opened ? m_list : QByteArray());
    QCOMPARE(shell.requests.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(shell.requests[0].target, target);
    // A failure box appears only when a target was chosen and the download then failed.
    QCOMPARE(boxTexts(), chosen && !opened ? QStringList{QStringLiteral("配置文件下载未成功！请与系统管理员联系！")}
                                           : QStringList{});
    QCOMPARE(host.readFile(QStringLiteral("sysclient.ini")), kOldList);  // the working copy is not touched
}

void TestListUpdates::fullUpgrade_data()
{
    QTest::addColumn<QString>("upgrade");  // below the demo server, or a whole address
    QTest::addColumn<QString>("site");     // "demo" or "down"
    QTest::addColumn<QByteArray>("present");  // the program already in the agent's directory
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("keptProgram");
    QTest::addColumn<bool>("started");
    const QString checksumRefused = QStringLiteral("升级程序未通过SHA-256校验，已拒绝运行！请与系统管理员联系！");
    const QString unsafe = QStringLiteral("升级程序下载地址不安全（只接受HTTPS地址或当前OA服务器地址），已拒绝下载！");
    // Per the rows: with no program present, the verified download is kept but not started; a
    // present matching program is started; a silent maker site leaves it alone.
    QTest::newRow("first use fetches and checks") << "nimbra/nimbraupdate" << "demo" << QByteArray() << "" << true << false;
    QTest::newRow("second use starts") << "nimbra/nimbraupdate" << "demo" << kProgram << "" << true << true;
    QTest::newRow("site silent: nothing") << "nimbra/nimbraupdate" << "down" << kProgram << "" << true << false;
    QTest::newRow("checksum differs") << "bad/nimbraupdate" << "demo" << QByteArray() << checksumRefused << false << false;
    QTest::newRow("no checksum published") << "nosum/nimbraupdate" << "demo" << QByteArray() << checksumRefused << false
                                           << false;
    // The program already on disk differs from the published checksum, so it is refused and
    // removed rather than run.
    QTest::newRow("program on disk changed") << "nimbra/nimbraupdate" << "demo" << QByteArray("#!/bin/sh\nrm -rf ~\n")
                                             << checksumRefused << false << false;
    // A plain-http address given whole, even to the demo server, and a bare name without '/' are
    // both refused before any download.
    QTest::newRow("plain http elsewhere") << "http://localhost:PORT/nimbra/nimbraupdate" << "demo" << QByteArray()
                                          << unsafe << false << false;
    QTest::newRow("no address at all") << "nimbraupdate" << "demo" << QByteArray() << unsafe << false << false;
}

void TestListUpdates::fullUpgrade()
{
    QFETCH(QString, upgrade);
    QFETCH(QString, site);
    QFETCH(QByteArray, present);
    QFETCH(QString, box);
    QFETCH(bool, keptProgram);
    QFETCH(bool, started);
    const QString base = m_server.baseAddress();
    QString address = upgrade;
    // Whole addresses get PORT replaced by the main server's port. Relative ones are appended to
    // its base address, and a bare name is left as it is.
    if (address.startsWith(QLatin1String("http")))
        address.replace(QStringLiteral("PORT"), QString::number(m_server.baseUrl().port()));
    else if (address.contains(QLatin1Char('/')))
        address = base + address;  // else: a bare name, not an address
    DialogTestHost host;
    host.settings().serverAddress = base;
    // sysfile.ini gives the upgrade address and the maker site; this->server maps "demo" and
    // "down" as in quickUpdate.
    host.writeFile(QStringLiteral("sysfile.ini"),
                   ("[system]\r\nupgradeurl=" + address + "\r\nmakersite=" + this->server(site) + "\r\n").toUtf8());
    const QString program = host.path(QStringLiteral("nimbraupdate"));
    if (!present.isEmpty()) {
        host.writeFile(QStringLiteral("nimbraupdate"), present);
        // The seeded program is made owner read, write and execute, as the agent would have left
        // it.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Clearing what the server received makes received() below reflect only this run.
    QVERIFY(m_server.clearReceived());
    FunctionSetupDialog dialog(host);
    dialog.show();
    AppMessageBox::clearShownBoxes();
    ShellRecorder shell;
    dialog.fullUpgradeItem->trigger();

    QCOMPARE(boxTexts(), box.isEmpty() ? QStringList{} : QStringList{box});
    QCOMPARE(QFile::exists(program), keptProgram);
    if (keptProgram) {
        QCOMPARE(readFile(program), kProgram);
        // Ignoring the User flags, the kept program has exactly the owner's read, write and
        // execute bits, with none for group or others.
        QCOMPARE(QFile::permissions(program) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QCOMPARE(shell.requests.size(), started ? 1 : 0);
    if (started) {
        // A run is a single Start request for the program's path, with no arguments.
        QCOMPARE(shell.requests[0].kind, Shell::Request::Start);
        QCOMPARE(shell.requests[0].target, program);
        QCOMPARE(shell.requests[0].arguments, QStringList{});
    }
    // An untrusted address is never asked for anything.
    if (box.contains(QStringLiteral("不安全")))
        QVERIFY(!m_server.received(QStringLiteral("nimbraupdate")).contains("GET"));
    // No hidden ".nimbraupdate*" download file may remain in the agent's folder afterwards.
    QCOMPARE(QDir(host.agentDirectory()).entryList({QStringLiteral(".nimbraupdate*")}, QDir::Files | QDir::Hidden),
             QStringList{});
}

QTEST_MAIN(TestListUpdates)
#include "tst_list_updates.moc"

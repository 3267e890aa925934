// The link tool's rules that need no window: what the mode decides, which documents
// are converted, where the record page and the shortcuts lead, and the work copy that
// never touches a file of the user's.
#include "ansi_text.h"
#include "quillet_addresses.h"
#include "quillet_mode.h"
#include "server_requests.h"
#include "work_copy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Reports success only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestQuilletRoutines : public QObject
{
    Q_OBJECT

private slots:
    void modes_data();
    void modes();
    void convertibleDocuments_data();
    void convertibleDocuments();
    void targetPage_data();
    void targetPage();
    void recordPage_data();
    void recordPage();
    void viewerProgram_data();
    void viewerProgram();
    void workCopyNames_data();
    void workCopyNames();
    void workCopyLeavesTheUsersFilesAlone();
};

// A whole number parses to a mode, while any other text gives no mode. Only 2 and 3 carry a word
// and an ini section. In every row the type id is the mode plus two, so 7 gives 9 and -1 gives 1.
void TestQuilletRoutines::modes_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<int>("typeId");
    QTest::newRow("bulletin") << "2" << true << "电子公告" << QByteArray("bulletin") << 4;
    QTest::newRow("mail") << "3" << true << "电子邮件" << QByteArray("email") << 5;
    QTest::newRow("other") << "7" << true << "" << QByteArray() << 9;
    QTest::newRow("negative") << "-1" << true << "" << QByteArray() << 1;
    QTest::newRow("not a number") << "2x" << false << "" << QByteArray() << 0;
    QTest::newRow("empty") << "" << false << "" << QByteArray() << 0;
}

void TestQuilletRoutines::modes()
{
    QFETCH(QString, argument);
    QFETCH(bool, number);
    QFETCH(QString, word);
    QFETCH(QByteArray, section);
    QFETCH(int, typeId);
    const std::optional<int> mode = QuilletMode::read(argument);
    QCOMPARE(mode.has_value(), number);
    if (!mode)
        return;
    QCOMPARE(QuilletMode::word(*mode), word);
    QCOMPARE(QuilletMode::section(*mode), section);
    QCOMPARE(QuilletMode::typeId(*mode), typeId);
    // The caption puts the mode's word in parentheses before the full document path, with blanks
    // kept. For other modes the word is empty.
    QCOMPARE(QuilletMode::caption(*mode, "/home/u/a b.doc"), "Pellaro(" + word + ")-/home/u/a b.doc");
}

// Only doc and xls count, judged on the last suffix of the file name without case. A docx, a
// suffix after xls, or a dot in a folder name does not count.
void TestQuilletRoutines::convertibleDocuments_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("convertible");
    QTest::newRow("doc") << "/d/a.doc" << true;
    QTest::newRow("DOC") << "/d/a.DOC" << true;
    QTest::newRow("xLs") << "/d/报表.xLs" << true;
    QTest::newRow("docx") << "/d/a.docx" << false;
    QTest::newRow("txt") << "/d/a.txt" << false;
    QTest::newRow("no extension") << "/d/doc" << false;
    QTest::newRow("dot in the folder") << "/d.doc/readme" << false;
    QTest::newRow("two dots") << "/d/a.xls.txt" << false;
}

void TestQuilletRoutines::convertibleDocuments()
{
    QFETCH(QString, document);
    QFETCH(bool, convertible);
    QCOMPARE(QuilletMode::isConvertible(document), convertible);
}

void TestQuilletRoutines::targetPage_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("page");
    // Two sections with CR LF line ends. The bulletin path holds InfoShowbody twice, which shows
    // which occurrence gets replaced.
    const QByteArray twice = "[bulletin]\r\npath=a/InfoShowbody.jsp?from=InfoShowbody&\r\n"
                             "[email]\r\npath=b/InfoShowbody.jsp?\r\n";
    // Mode 2 reads the bulletin section and renames only the first InfoShowbody. The one in the
    // query stays.
    QTest::newRow("bulletin: first InfoShowbody becomes PutInfo") << 2 << twice
                                                                 << "a/PutInfo.jsp?from=InfoShowbody&";
    QTest::newRow("mail path unchanged") << 3 << twice << "b/InfoShowbody.jsp?";
    // Mode 4 has no section, so nothing is read.
    QTest::newRow("other mode: no section") << 4 << twice << "";
    QTest::newRow("key missing") << 3 << QByteArray("[email]\r\n") << "";
    // The ini file is read as code-page bytes, and section and key names match without case.
    QTest::newRow("GBK page") << 3 << Ansi::fromUnicode("[EMAIL]\r\nPATH=公文/发送.jsp?\r\n") << "公文/发送.jsp?";
}

void TestQuilletRoutines::targetPage()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, ini);
    QFETCH(QString, page);
    QTemporaryDir agent;
    QVERIFY(writeFile(agent.filePath("sysclient.ini"), ini));
    // sysclient.ini is looked up inside the agent directory, which is passed with a trailing
    // slash.
    QCOMPARE(QuilletMode::targetPage(mode, agent.path() + '/'), page);
}

void TestQuilletRoutines::recordPage_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("address");
    // The expected digest comes from the same routine the address builder uses. This test
    // therefore fixes the address layout, not the digest itself.
    const QByteArray demo = ServerRequests::passwordDigest(QStringLiteral("demo"));
    // The layout, traced: server, then page, then recID. Next comes user 25 shown as 10025, then
    // the digest, then tempID from year to second. For example, 2024-03-12 15:30:42 gives
    // 20240312153042.
    QTest::newRow("user 25") << "25" << "demo"
                             << "http://oa/SYSTEMFILES/Email/Send.jsp?recID=0042&userid=10025&password=" + demo
                                    + "&tempID=20240312153042";
    // Even an empty password gets a digest rather than an empty field.
    QTest::newRow("empty password: the short digest")
        << "28" << ""
        << "http://oa/SYSTEMFILES/Email/Send.jsp?recID=0042&userid=10028&password="
               + ServerRequests::passwordDigest(QString()) + "&tempID=20240312153042";
    // A user id that is not a number gives no address at all.
    QTest::newRow("user id not a number") << "x25" << "demo" << QByteArray();
}

void TestQuilletRoutines::recordPage()
{
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QFETCH(QByteArray, address);
    CompanionCredentials login;
    login.serverAddress = QStringLiteral("http://oa/");
    login.userId = userId;
    login.password = password;
    // The page already ends with ?, so the parameters follow it with no separator.
    const std::optional<QByteArray> page = QuilletAddresses::recordPage(
        login, QStringLiteral("SYSTEMFILES/Email/Send.jsp?"), "0042",
        QDateTime(QDate(2024, 3, 12), QTime(15, 30, 42)));
    QCOMPARE(page.value_or(QByteArray()), address);
}

void TestQuilletRoutines::viewerProgram_data()
{
    // Where Tabsight lies: in the agent's directory (a portable folder, where the link
    // tool lies too), beside the link tool alone (an installed agent hands over the user's
    // folder), or nowhere.
    QTest::addColumn<bool>("inAgentDirectory");
    QTest::addColumn<bool>("besideLinkTool");
    QTest::addColumn<QString>("chosen");
    // The agent directory wins whenever the viewer is there. The folder beside the link tool is
    // used only when the agent directory lacks the viewer, and with neither the agent's path is
    // still returned.
    QTest::newRow("both") << true << true << "agent";
    QTest::newRow("agent's directory only") << true << false << "agent";
    QTest::newRow("beside the link tool only") << false << true << "programs";
    QTest::newRow("nowhere") << false << false << "agent";
}

void TestQuilletRoutines::viewerProgram()
{
    QFETCH(bool, inAgentDirectory);
    QFETCH(bool, besideLinkTool);
    QFETCH(QString, chosen);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("agent") && QDir(root.path()).mkpath("programs"));
    if (inAgentDirectory)
        QVERIFY(writeFile(root.filePath("agent/Tabsight"), "viewer"));
    if (besideLinkTool)
        QVERIFY(writeFile(root.filePath("programs/Tabsight"), "viewer"));
    // The agent directory carries a trailing slash and the programs folder does not, yet both must
    // give the same joined form.
    QCOMPARE(QuilletAddresses::viewerProgram(root.filePath("agent/"), root.filePath("programs")),
             root.filePath(chosen + "/Tabsight"));
}

// A name is the time to the minute as yyMMddhhmm, plus the last suffix with its case kept. For
// example, 09:05:59 gives 2403120905, and the seconds are dropped.
void TestQuilletRoutines::workCopyNames_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("name");
    QTest::newRow("doc") << "/d/会议 通知.doc" << "2403120905.doc";
    QTest::newRow("case kept") << "/d/a.XLS" << "2403120905.XLS";
    QTest::newRow("last dot") << "/d/a.b.txt" << "2403120905.txt";
    // The dot belongs to the folder, not the file, so the name gets no suffix.
    QTest::newRow("no extension") << "/d.x/readme" << "2403120905";
}

void TestQuilletRoutines::workCopyNames()
{
    QFETCH(QString, document);
    QFETCH(QString, name);
    QCOMPARE(WorkCopy::nameFor(document, QDateTime(QDate(2024, 3, 12), QTime(9, 5, 59))), name);
}

void TestQuilletRoutines::workCopyLeavesTheUsersFilesAlone()
{
    QTemporaryDir user;
    QTemporaryDir temp;
    const QString document = user.filePath("report.doc");
    QVERIFY(writeFile(document, "the document"));
    // A file of the user's that carries the copy's name, beside the document and in
    // the temporary folder.
    QVERIFY(writeFile(user.filePath("2403120905.doc"), "the user's own"));
    // The temporary folder already holds a file with the copy's name, which that file must keep.
    QVERIFY(writeFile(temp.filePath("2403120905.doc"), "someone else's"));
    const QDateTime now(QDate(2024, 3, 12), QTime(9, 5));

    WorkCopy first;
    // On failure, errorString says why create returned false.
    QVERIFY2(first.create(document, now, temp.path()), qPrintable(first.errorString()));
    WorkCopy second; // a second send in the same minute
    QVERIFY(second.create(document, now, temp.path()));
    // Two copies made in the same minute share a file name but must still get different paths.
    QVERIFY(first.path() != second.path());
    // The copy keeps the bare name, so it cannot be the file that already has that name in the
    // temporary folder.
    QCOMPARE(QFileInfo(first.path()).fileName(), QStringLiteral("2403120905.doc"));
    // customaryPath only names the spot beside the document. The user's file there is never
    // written, as checked below.
    QCOMPARE(first.customaryPath(), user.filePath("2403120905.doc"));
    QCOMPARE(readFile(first.path()), QByteArray("the document"));

    QVERIFY(first.remove());
    // remove clears the path. After that, a second remove still reports success.
    QVERIFY(first.path().isEmpty());
    QVERIFY(second.remove());
    QVERIFY(second.remove()); // twice is harmless
    QCOMPARE(readFile(user.filePath("2403120905.doc")), QByteArray("the user's own"));
    QCOMPARE(readFile(temp.filePath("2403120905.doc")), QByteArray("someone else's"));
    // After both removals only the file that was there before remains, so the copies left nothing
    // behind.
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"2403120905.doc"});

    // A document that is gone and a folder that cannot be used leave nothing behind.
    WorkCopy failed;
    // A missing document makes create fail and leaves an error text.
    QVERIFY(!failed.create(user.filePath("gone.doc"), now, temp.path()));
    QVERIFY(!failed.errorString().isEmpty());
    // A folder where no file can be made also makes create fail, and no copy exists afterwards.
    QVERIFY(!failed.create(document, now, QStringLiteral("/proc")));
    QVERIFY(!failed.exists());
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"2403120905.doc"});
}

QTEST_GUILESS_MAIN(TestQuilletRoutines)

#include "tst_quillet_routines.moc"

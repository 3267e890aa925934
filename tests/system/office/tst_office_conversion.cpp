// Word, Excel and text documents turned into HTML by the real LibreOffice, in the
// two programs' ways, and every way a document or the office suite can let it down:
// each must end with a clear message, no file left in the temporary folder and the
// user's document and folder exactly as they were.
#include "ansi_text.h"
#include "html_conversion.h"
#include "office_converter.h"
#include "office_texts.h"
#include "user_folder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

const QString DocsFolder = QStringLiteral(PELLARO_SOURCE_DIR "/tests/fixtures/docs");

QByteArray gbk(const QString &text)
{
    return Ansi::fromUnicode(text);
}

using TestFiles::tree;

// Gone, or a zombie waiting for a parent that does not reap it.
bool processGone(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return true;
    const QByteArray stat = TestFiles::read(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestOfficeConversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsDocuments_data();
    void convertsDocuments();
    void refusesBadDocuments_data();
    void refusesBadDocuments();
    void officeMissingBrokenOrHanging_data();
    void officeMissingBrokenOrHanging();
    void temporaryFolderNotWritable();
    void awkwardFileNames_data();
    void awkwardFileNames();
    void twoConversionsAtOnce();

private:
    QTemporaryDir m_scratch;
};

void TestOfficeConversion::initTestCase()
{
    // The reused office profiles go below the test cache, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(!QStandardPaths::findExecutable("soffice").isEmpty(),
             "LibreOffice (soffice) is not installed; scripts/bootstrap.sh installs it");
    QVERIFY(m_scratch.isValid());
}

void TestOfficeConversion::convertsDocuments_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("skivara");
    QTest::addColumn<bool>("cleanUp");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("picture");
    QTest::newRow("doc, Quillet") << "sample.doc" << false << false << "全体员工大会" << true;
    QTest::newRow("doc, Quillet, clean") << "sample.doc" << false << true << "全体员工大会" << true;
    QTest::newRow("doc without picture, Skivara, clean") << "plain.doc" << true << true << "年度总结" << false;
    QTest::newRow("docx, Quillet, clean") << "sample.docx" << false << true << "全体员工大会" << true;
    QTest::newRow("xls, Skivara") << "sample.xls" << true << false << "销售部" << false;
    QTest::newRow("xls, Skivara, clean") << "sample.xls" << true << true << "销售部" << false;
    QTest::newRow("xls, Quillet, clean") << "sample.xls" << false << true << "客服部" << false;
    // Characters whose second GBK byte is a letter: the lower-casing must leave them whole.
    QTest::newRow("letters doc, Quillet") << "letters.doc" << false << false << "種現關長員業" << false;
    QTest::newRow("letters doc, Skivara, clean") << "letters.doc" << true << true << "朱镕基" << false;
    QTest::newRow("GBK text, Skivara, clean") << "sample.txt" << true << true << "工作计划" << false;
}

void TestOfficeConversion::convertsDocuments()
{
    QFETCH(QString, sample);
    QFETCH(bool, skivara);
    QFETCH(bool, cleanUp);
    QFETCH(QString, text);
    QFETCH(bool, picture);

    QTemporaryDir user;
    QTemporaryDir temp;
    const QString document = user.filePath(sample);
    QVERIFY(QFile::copy(DocsFolder + '/' + sample, document));
    const UserFolder userFolder(document);
    ConvertOptions options = skivara ? ConvertOptions::forSkivara(cleanUp) : ConvertOptions::forQuillet(cleanUp);
    options.tempFile = temp.filePath(QFileInfo(options.tempFile).fileName());

    OfficeConverter office;
    HtmlConversion conversion(office);
    QSignalSpy exporting(&conversion, &HtmlConversion::exporting);
    conversion.start(document, options);
    const ConvertResult result = conversion.waitForFinished();
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(exporting.count(), 1);

    const QByteArray &html = result.html;
    QCOMPARE(html, Ansi::lowerCase(html));
    QVERIFY2(html.contains(gbk(text)), html.constData());
    QVERIFY(html.contains("<table") || sample.endsWith(".txt"));
    QVERIFY(html.contains("<b>") || sample.endsWith(".txt"));
    // LibreOffice ends its lines with LF alone: the link tool's reader keeps them (it
    // breaks lines at CR only); the browser's turns every line end into a blank.
    QCOMPARE(html.contains('\n'), !skivara);
    QVERIFY(!html.contains('\r'));
    if (cleanUp) {
        for (const char *gone : {"<html", "<meta", "<title>", "<span"})
            QVERIFY2(!html.contains(gone), gone);
        if (html.contains("<table "))
            QCOMPARE(html.indexOf("<table "), html.indexOf("<table  id=dat "));
        QCOMPARE(html.count(" id=dat "), qsizetype(html.contains("<table ") ? 1 : 0));
    } else {
        QVERIFY(html.contains("<html"));
        QVERIFY(html.contains("charset=gbk"));
        QVERIFY(!html.contains("id=dat"));
    }

    // The picture question is asked on the <img> tag; the picture file itself is gone.
    QCOMPARE(result.hasPictureTag(), picture);
    QCOMPARE(result.pictures.size(), picture ? 1 : 0);
    const QStringList left = tree(temp.path());
    QCOMPARE(left, skivara ? QStringList() : QStringList{QFileInfo(options.tempFile).fileName()});
    if (!skivara)
        QCOMPARE(QFileInfo(options.tempFile).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QVERIFY(userFolder.untouched());
}

void TestOfficeConversion::refusesBadDocuments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    const QByteArray doc = TestFiles::read(DocsFolder + "/sample.doc");
    QByteArray noise(4096, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    noise[0] = '\x01';

    QTest::newRow("missing") << "gone.doc" << QByteArray("-") << OfficeTexts::documentMissing("<document>");
    QTest::newRow("empty") << "empty.doc" << QByteArray() << OfficeTexts::documentEmpty("<document>");
    QTest::newRow("picture named doc") << "picture.doc" << TestFiles::read(DocsFolder + "/src/picture.png")
                                       << OfficeTexts::notAnOfficeDocument("<document>");
    QTest::newRow("noise") << "noise.doc" << noise << OfficeTexts::notAnOfficeDocument("<document>");
    QTest::newRow("truncated doc") << "cut.doc" << doc.left(3000) << OfficeTexts::notConverted("<document>");
    QTest::newRow("workbook named doc") << "book.doc" << TestFiles::read(DocsFolder + "/sample.xls")
                                        << OfficeTexts::notConverted("<document>");
    QTest::newRow("document named xls") << "text.xls" << doc << OfficeTexts::notConverted("<document>");
    QTest::newRow("folder") << "folder.doc" << QByteArray("/") << OfficeTexts::documentMissing("<document>");
    QTest::newRow("unreadable") << "locked.doc" << QByteArray("!") << OfficeTexts::documentUnreadable("<document>");
}

void TestOfficeConversion::refusesBadDocuments()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    QTemporaryDir user;
    QTemporaryDir temp;
    const QString document = user.filePath(name);
    if (content == "/") {
        QVERIFY(QDir().mkdir(document));
    } else if (content == "!") {
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        QVERIFY(TestFiles::write(document, TestFiles::read(DocsFolder + "/sample.doc"), QFile::WriteOwner));
    } else if (content != "-") {
        QVERIFY(TestFiles::write(document, content));
    }
    const UserFolder userFolder(document);
    ConvertOptions options = ConvertOptions::forQuillet(true);
    options.tempFile = temp.filePath("ddddd.html");

    OfficeConverter office;
    const ConvertResult result = convertToHtml(office, document, options);
    QCOMPARE(result.failure, ConvertResult::Failure::Export);
    QCOMPARE(result.message, expected.replace("<document>", document));
    QVERIFY(result.html.isEmpty());
    QCOMPARE(tree(temp.path()), QStringList());
    QVERIFY(userFolder.untouched());
}

void TestOfficeConversion::officeMissingBrokenOrHanging_data()
{
    QTest::addColumn<QString>("script");   // empty: no program at all
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("expected");
    // The stand-in notes its own pid and that of a child it leaves running, so the test
    // can see that the whole process tree is ended.
    const QString hang = QStringLiteral("#!/bin/sh\necho $$ > \"$PIDS\"\nsleep 300 &\necho $! >> \"$PIDS\"\nwait\n");
    QTest::newRow("missing") << QString() << false << 60000 << false << OfficeTexts::officeMissing("<program>");
    QTest::newRow("not executable") << hang << false << 60000 << false << OfficeTexts::officeMissing("<program>");
    QTest::newRow("bad interpreter") << QStringLiteral("#!/nonexistent/sh\n") << true << 60000 << false
                                     << OfficeTexts::officeNotStarted("<program>", "<reason>");
    QTest::newRow("writes nothing") << QStringLiteral("#!/bin/sh\nexit 0\n") << true << 60000 << false
                                    << OfficeTexts::notConverted("<document>");
    QTest::newRow("crashes") << QStringLiteral("#!/bin/sh\nkill -SEGV $$\n") << true << 60000 << false
                             << OfficeTexts::officeCrashed("<document>");
    QTest::newRow("hangs past the limit") << hang << true << 1500 << false << OfficeTexts::timedOut(2);
    QTest::newRow("hangs until cancelled") << hang << true << 60000 << true << OfficeTexts::cancelled();
}

void TestOfficeConversion::officeMissingBrokenOrHanging()
{
    QFETCH(QString, script);
    QFETCH(bool, executable);
    QFETCH(int, limitMs);
    QFETCH(bool, cancel);
    QFETCH(QString, expected);

    QTemporaryDir tools;
    QTemporaryDir user;
    QTemporaryDir temp;
    const QString program = tools.filePath("soffice");
    const QString pids = tools.filePath("pids");
    if (!script.isEmpty()) {
        QVERIFY(TestFiles::write(program, script.toUtf8(),
                          QFile::ReadOwner | QFile::WriteOwner | (executable ? QFile::ExeOwner : QFile::Permissions())));
    }
    qputenv("PIDS", pids.toLocal8Bit());
    const QString document = user.filePath("sample.doc");
    QVERIFY(QFile::copy(DocsFolder + "/sample.doc", document));
    const UserFolder userFolder(document);
    const QString htmlFile = temp.filePath("ddddd.html");

    OfficeConverter office;
    office.setProgram(program);
    office.setTimeLimit(limitMs);
    QSignalSpy started(&office, &DocumentExporter::started);
    QSignalSpy progress(&office, &DocumentExporter::progress);
    office.start(document, htmlFile, ExportFilter::Text);
    if (cancel) {
        QTRY_VERIFY_WITH_TIMEOUT(TestFiles::read(pids).count('\n') == 2, 20000);
        office.cancel();
    }
    const ExportOutcome outcome = office.waitForFinished();
    QVERIFY(!outcome.ok);
    QCOMPARE(started.count(), 1);
    expected.replace("<program>", program).replace("<document>", document);
    if (expected.contains("<reason>"))
        QVERIFY2(outcome.error.startsWith(expected.section("<reason>", 0, 0)), qPrintable(outcome.error));
    else
        QCOMPARE(outcome.error, expected);
    QVERIFY(!QFileInfo::exists(htmlFile));
    QCOMPARE(tree(temp.path()), QStringList());
    QVERIFY(userFolder.untouched());

    if (limitMs < 60000)
        QVERIFY(progress.count() > 0);
    if (limitMs < 60000 || cancel) {
        const QList<QByteArray> ids = TestFiles::read(pids).split('\n');
        QCOMPARE(ids.size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(ids[0].toLongLong()) && processGone(ids[1].toLongLong()), 10000);
    }
}

void TestOfficeConversion::temporaryFolderNotWritable()
{
    QTemporaryDir user;
    QTemporaryDir temp;
    const QString document = user.filePath("sample.doc");
    QVERIFY(QFile::copy(DocsFolder + "/sample.doc", document));
    const UserFolder userFolder(document);
    QString folder = temp.filePath("readonly");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // The superuser writes anywhere permissions allow nothing; /proc refuses even him.
    if (QFile probe(folder + "/probe"); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        folder = QStringLiteral("/proc");
    }
    ConvertOptions options = ConvertOptions::forQuillet(true);
    options.tempFile = folder + "/ddddd.html";

    OfficeConverter office;
    const ConvertResult result = convertToHtml(office, document, options);
    QCOMPARE(result.failure, ConvertResult::Failure::Export);
    QCOMPARE(result.message, OfficeTexts::folderNotWritable(folder));
    QVERIFY(!QFileInfo::exists(options.tempFile));
    QVERIFY(userFolder.untouched());
    QFile::setPermissions(temp.filePath("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestOfficeConversion::awkwardFileNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << "my documents" << "meeting notice.doc";
    QTest::newRow("quotes") << "it's \"here\"" << "it's \"quoted\" & $HOME.doc";
    QTest::newRow("Chinese") << "公文 文件夹" << "会议 通知.xls";
    QTest::newRow("percent and hash") << "50% #1" << "a%20b#c.doc";
}

void TestOfficeConversion::awkwardFileNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(folder + "/temp " + folder));
    const QString document = root.filePath(folder + '/' + name);
    const QString sample = name.endsWith(".xls") ? "sample.xls" : "sample.doc";
    QVERIFY(QFile::copy(DocsFolder + '/' + sample, document));
    const UserFolder userFolder(document);
    ConvertOptions options = ConvertOptions::forSkivara(true);
    options.tempFile = root.filePath(folder + "/temp " + folder + "/mivoweb.html");

    OfficeConverter office;
    const ConvertResult result = convertToHtml(office, document, options);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY(result.html.contains(gbk(sample == "sample.xls" ? "销售部" : "全体员工大会")));
    QCOMPARE(tree(root.filePath(folder + "/temp " + folder)), QStringList());
    QVERIFY(userFolder.untouched());
}

void TestOfficeConversion::twoConversionsAtOnce()
{
    // Each takes a profile of its own: two office processes on one profile would
    // hand the second document to the first process and lose it.
    QTemporaryDir temp;
    OfficeConverter first;
    OfficeConverter second;
    first.start(DocsFolder + "/sample.doc", temp.filePath("one.html"), ExportFilter::Text);
    second.start(DocsFolder + "/sample.xls", temp.filePath("two.html"), ExportFilter::Spreadsheet);
    const ExportOutcome one = first.waitForFinished();
    const ExportOutcome two = second.waitForFinished();
    QVERIFY2(one.ok, qPrintable(one.error));
    QVERIFY2(two.ok, qPrintable(two.error));
    QVERIFY(TestFiles::read(temp.filePath("one.html")).contains("全体员工大会"));
    QVERIFY(TestFiles::read(temp.filePath("two.html")).contains("销售部"));
    QCOMPARE(tree(temp.path()), (QStringList{"one.html", "two.html"}));
}

QTEST_GUILESS_MAIN(TestOfficeConversion)
#include "tst_office_conversion.moc"

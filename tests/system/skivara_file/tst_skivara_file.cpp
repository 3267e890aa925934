// Skivara started with a file, as outside software starts it: the real program (and its
// window inside this test, where its message boxes can be read) with the real agent
// logged in at the demo OA server, the real LibreOffice, on a session bus of the test's
// own under Xvfb. A send, successful or not, must leave no file in the temporary folder
// and the user's document and folder exactly as they were.
#include "skivara_window.h"
#include "ansi_text.h"
#include "app_message_box.h"
#include "attachment_upload.h"
#include "browser.h"
#include "companion_setup.h"
#include "demo_server.h"
#include "desk_bus.h"
#include "document_exporter.h"
#include "office_converter.h"
#include "office_texts.h"
#include "private_bus_main.h"
#include "program_run.h"
#include "server_requests.h"
#include "shown_boxes.h"
#include "user_folder.h"
#include "web_browser.h"
#include "work_copy.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kDocs = QStringLiteral(PELLARO_SOURCE_DIR "/tests/fixtures/docs");

} // namespace

class TestSkivaraFile : public QObject
{
    Q_OBJECT

    DemoServer server;
    AgentFixture agent;
    QTemporaryDir scratch;
    QString tempDir; // what the programs take as the temporary folder
    QString userDir; // the user's documents, a fresh folder per test
    QStringList tempBefore;

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = CompanionSetup::environment(agent);
        e.insert(QStringLiteral("TMPDIR"), tempDir);
        // The office profiles this test's conversions reuse, not the user's.
        e.insert(QStringLiteral("XDG_CACHE_HOME"),
                 QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
        return e;
    }

    QString userDocument(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(userDir).filePath(name);
        return TestFiles::write(path, content) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!QStandardPaths::findExecutable("soffice").isEmpty(),
                 "LibreOffice (soffice) is not installed; scripts/bootstrap.sh installs it");
        QVERIFY2(DeskBus::isAvailable(), "no session bus: run under scripts/with-desktop.sh");
        QVERIFY(scratch.isValid());
        tempDir = scratch.filePath("tmp");
        QVERIFY(QDir().mkpath(tempDir));
        // Without a runtime folder Qt makes one below the temporary folder, once.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            QVERIFY(QDir().mkpath(scratch.filePath("runtime")));
            QFile::setPermissions(scratch.filePath("runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", scratch.filePath("runtime").toLocal8Bit());
        }
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY2(CompanionSetup::prepare(agent, server.baseAddress()), qPrintable(agent.errorString()));
        // The agent keeps whatever temporary files it makes out of the folder the tests watch.
        QVERIFY(QDir().mkpath(scratch.filePath("agent-tmp")));
        qputenv("TMPDIR", scratch.filePath("agent-tmp").toLocal8Bit());
        QVERIFY2(CompanionSetup::startAgent(agent), agent.log().constData());
        qputenv("TMPDIR", tempDir.toLocal8Bit());
        AppMessageBox::setHeadless(true); // a box nobody expected takes its default button
    }

    void init()
    {
        userDir = scratch.filePath(QStringLiteral("user/%1 %2").arg(QTest::currentTestFunction(),
                                                                      QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(userDir));
        AppMessageBox::clearShownBoxes();
        QVERIFY(server.clearFaults());
        QVERIFY(server.clearReceived());
        tempBefore = TestFiles::tree(tempDir);
    }

    void cleanup()
    {
        // LibreOffice may keep files of its own there while it runs; what counts is
        // what is left once the send has ended.
        QTRY_COMPARE_WITH_TIMEOUT(TestFiles::tree(tempDir).join(u','), tempBefore.join(u','), 10000);
    }

    // The program with a launch code and a document: the server stores the record with
    // the parts and the type the code says and the password's full digest, and the
    // window opens the type's page for the new record, logged in.
    void sendsTheFile_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QByteArray>("contentType");

        QTest::newRow("1110 mail, Word as body and attachment")
            << "1110" << "sample.doc" << QStringLiteral("会议 通知.doc") << "mail"
            << "SYSTEMFILES/Email/Send.jsp?" << QByteArray("application/msword");
        QTest::newRow("0111 bulletin, Excel body cleaned")
            << "0111" << "sample.xls" << QStringLiteral("报表 2024.xls") << "bulletin"
            << "SYSTEMFILES/Bulletin/InfoShowbody.jsp?" << QByteArray("application/x-msexcel");
        QTest::newRow("2100 documents, text attached")
            << "2100" << "sample.txt" << QStringLiteral("notes 备忘.txt") << "document"
            << "SYSTEMFILES/Pigeonhole/DocManageFrame.jsp?BarCode=599&" << QByteArray("text/plain");
    }
    void sendsTheFile()
    {
        QFETCH(QString, code);
        QFETCH(QString, sample);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, page);
        QFETCH(QByteArray, contentType);
        const int typeId = code.left(1).toInt();
        const bool attach = code.at(1) == u'1';
        const bool body = code.at(2) == u'1';
        const bool clean = code.at(3) == u'1';

        const QString document = userDocument(name, TestFiles::read(kDocs + '/' + sample));
        QVERIFY(!document.isEmpty());
        // Files of the user's that carry the names the copy can get in these minutes.
        const QDateTime now = QDateTime::currentDateTime();
        for (int minute = 0; minute < 4; ++minute)
            QVERIFY(TestFiles::write(QDir(userDir).filePath(WorkCopy::nameFor(document, now.addSecs(60 * minute))),
                              "the user's own file"));
        const UserFolder userFolder(document);

        ProgramRun skivara;
        skivara.start(agent.directory() + "Skivara", {code, document}, env());
        QVERIFY2(!skivara.waitForLine("page loaded in", 120000).isEmpty(), qPrintable(skivara.output()));
        const QRegularExpressionMatch sent =
            QRegularExpression(QStringLiteral("sent as record \"(\\d+)\"")).match(skivara.output());
        QVERIFY2(sent.hasMatch(), qPrintable(skivara.output()));
        const QString recId = sent.captured(1);

        // The parts in their order, with the identity, the full digest and the type.
        const QByteArray digest = ServerRequests::fullPasswordDigest(QStringLiteral("demo"));
        const QList<QByteArray> parts = DemoServer::uploadParts(server.received("uploadfile.jsp"));
        QList<QByteArray> expected{"part UserID: 25", "part PSW: " + digest,
                                   "part TrueName: " + Ansi::fromUnicode(name)};
        if (body)
            expected << "file FileHTML";
        expected << "part TypeID: " + QByteArray::number(typeId);
        if (attach)
            expected << "file FileName";
        QCOMPARE(parts.size(), expected.size());
        for (int i = 0; i < parts.size(); ++i)
            QVERIFY2(parts.at(i).startsWith(expected.at(i)), parts.at(i).constData());

        const QJsonObject record = server.storedRecord(recId.toLatin1());
        QCOMPARE(record.value("typeId").toInt(), typeId);
        QCOMPARE(record.value("kind").toString(), kind);
        QCOMPARE(record.value("trueName").toString(), name);
        QCOMPARE(record.value("hasBody").toBool(), body);
        const QString stored = server.uploadsDir() + '/' + recId;
        if (attach) {
            // The server is told the time-stamped name beside the document; the bytes are
            // the document's, sent from a copy of the program's own.
            const QString copyName = record.value("attachmentName").toString();
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{10}\\.") + QFileInfo(sample).suffix() + '$')
                         .match(copyName).hasMatch(),
                     qPrintable(copyName));
            const QString customary = QDir(userDir).filePath(copyName);
            QCOMPARE(record.value("attachmentClientPath").toString(), customary);
            QVERIFY2(parts.constLast().startsWith("file FileName: filename=\"" + Ansi::fromUnicode(customary)
                                                  + "\" type=\"" + contentType),
                     parts.constLast().constData());
            QCOMPARE(TestFiles::read(stored + "/files/" + copyName), TestFiles::read(document));
        }
        if (body) {
            // Lower case, every line break and tab a blank; cleaned only when asked.
            const QByteArray html = TestFiles::read(stored + "/body.html");
            QVERIFY(html.endsWith("\r\n"));
            const QByteArray text = html.chopped(2);
            QVERIFY(!text.isEmpty());
            for (const char c : {'\n', '\r', '\t', '\f'})
                QVERIFY2(!text.contains(c), text.left(300).constData());
            QVERIFY2(text.contains("<table  id=dat ") == clean, text.left(600).constData());
            QVERIFY2(text.contains("<html") != clean, text.left(600).constData());
            if (clean) {
                for (const char *markup : {"<meta", "<title>", "<span"})
                    QVERIFY2(!text.contains(markup), markup);
            }
        }

        // The record's page, logged in: the type's page, then recID and the login query.
        const QString request = QString::fromLatin1(server.received(page.section('/', -1).section('?', 0, 0)));
        const QRegularExpression address(
            QStringLiteral("GET /%1recID=%2&userid=10025&password=%3&tempID=\\d{14}\\b")
                .arg(QRegularExpression::escape(page), recId, QString::fromLatin1(digest)));
        QVERIFY2(address.match(request).hasMatch(), qPrintable(request));
        QVERIFY2(!skivara.output().contains(QString::fromLatin1(digest)),
                 qPrintable(skivara.lines().filter(QString::fromLatin1(digest)).join(u'\n')));

        skivara.terminate();
        QVERIFY(skivara.waitForEnd(15000));
        QVERIFY(userFolder.untouched());
    }

    // Each failure tells the user in its own words and ends the program without opening
    // a page; nothing of the send is left behind.
    void failuresEndTheProgram_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("expected"); // "caption|text"; <document>, <title>; * ends a prefix

        const QByteArray doc = TestFiles::read(kDocs + "/sample.doc");
        const QByteArray txt = TestFiles::read(kDocs + "/sample.txt");
        const QString question = QStringLiteral("|当前OA服务器可能未更新，请与系统管理员联系！\r"
                                                "HTTP/1.1 500 Internal Server Error\r是否关闭当前程序？");
        const QString badAnswer = QStringLiteral("<title>|文件上传返回值错误！");

        QTest::newRow("server error, close") << "1100" << "a b.txt" << txt << "fault:500"
                                             << QList<int>{AppMessageBox::IdYes} << QStringList{question};
        QTest::newRow("server error, stay") << "1100" << "a b.txt" << txt << "fault:500"
                                            << QList<int>{AppMessageBox::IdNo}
                                            << QStringList{question, badAnswer};
        QTest::newRow("answer not a number") << "1100" << "a b.txt" << txt << "fault:garbage" << QList<int>()
                                             << QStringList{badAnswer + "*"};
        QTest::newRow("corrupt document") << "1110" << "cut \"x\".doc" << doc.left(3000) << "" << QList<int>()
                                          << QStringList{"提示|" + OfficeTexts::notConverted("<document>")};
        QTest::newRow("document locked") << "1100" << "locked.txt" << txt << "locked" << QList<int>()
                                         << QStringList{"|文件处理过程发生错误！\r"
                                                        + OfficeTexts::documentUnreadable("<document>")};
        QTest::newRow("window closed while converting")
            << "1110" << "plain.doc" << TestFiles::read(kDocs + "/plain.doc") << "office:hang" << QList<int>()
            << QStringList();
    }
    void failuresEndTheProgram()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, setup);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, expected);

        const QString document = userDocument(name, content);
        QVERIFY(!document.isEmpty());
        if (setup == "locked") {
            QVERIFY(QFile::setPermissions(document, QFile::WriteOwner));
            if (QFile probe(document); probe.open(QIODevice::ReadOnly))
                QSKIP("the superuser reads a file without read permission");
        }
        if (setup.startsWith("fault:"))
            QVERIFY(server.setFault("uploadfile.jsp", setup.mid(6)));
        const UserFolder userFolder(document);

        SkivaraWindow form(new WebBrowser, *LaunchCode::parse(code));
        QSignalSpy quit(&form, &CompanionWindow::quitRequested);
        QTemporaryDir tools(scratch.filePath("tools-XXXXXX"));
        if (setup == "office:hang") {
            // An office suite that never finishes; the window is closed once it runs.
            const QString program = tools.filePath("soffice");
            QVERIFY(TestFiles::write(program, "#!/bin/sh\nsleep 300 &\nwait\n", QFile::ReadOwner | QFile::ExeOwner));
            form.converter().setProgram(program);
            connect(&form.converter(), &DocumentExporter::started, &form, &QWidget::close, Qt::QueuedConnection);
        }
        for (const int answer : answers)
            AppMessageBox::setNextAnswer(answer);

        if (form.makeWorkCopy(document)) {
            QVERIFY(QFileInfo::exists(form.workCopy()));
            form.show();
            QVERIFY(quit.wait(120000));
        }
        const QStringList shown = TestBoxes::shown();
        QCOMPARE(shown.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QString pattern = expected.at(i);
            pattern.replace("<document>", document).replace("<title>", form.windowTitle());
            if (pattern.endsWith(u'*'))
                QVERIFY2(shown.at(i).startsWith(pattern.chopped(1)), qPrintable(shown.at(i)));
            else
                QCOMPARE(shown.at(i), pattern);
        }
        QVERIFY(form.workCopy().isEmpty());
        QVERIFY(form.recId().isEmpty());
        QVERIFY(form.startUrl().isEmpty());
        QCOMPARE(form.browser()->url(), QStringLiteral("about:blank"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!form.converter().isRunning());
        QVERIFY(userFolder.untouched());
        QFile::setPermissions(document, QFile::ReadOwner | QFile::WriteOwner);
    }
};

PELLARO_PRIVATE_BUS_MAIN(TestSkivaraFile)
#include "tst_skivara_file.moc"

// The link tool as a user meets it: its window under Xvfb with the real LibreOffice, the
// demo OA server over loopback and the real agent on a session bus of the test's own;
// deskmsg stands in for the agent where a test needs an answer the agent never gives.
// Every action, successful or not, must leave the window usable, the temporary folder
// as it was and the user's document and folder untouched.
#include "quillet_window.h"
#include "agent_fixture.h"
#include "ansi_text.h"
#include "app_message_box.h"
#include "browser.h"
#include "bus_classes.h"
#include "clock.h"
#include "closed_port.h"
#include "demo_server.h"
#include "desk_bus.h"
#include "desk_window.h"
#include "office_converter.h"
#include "office_texts.h"
#include "private_bus_main.h"
#include "quillet_mode.h"
#include "quillet_start.h"
#include "server_requests.h"
#include "shell_services.h"
#include "shown_boxes.h"
#include "stand_in_agent.h"
#include "user_folder.h"
#include "web_browser.h"
#include "web_engine_setup.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kDocs = QStringLiteral(PELLARO_SOURCE_DIR "/tests/fixtures/docs");
const QDateTime kNow(QDate(2024, 3, 12), QTime(15, 30, 42));

using TestFiles::tree;

// Waits for a condition while serving events; the test fails on time-out.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace

class TestQuillet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // With the real agent.
    void startEndsBeforeAnyWindow_data();
    void startEndsBeforeAnyWindow();
    void programAsksTheAgentAndEndsOnSignal();
    void secondStartBringsTheFirstForward();
    void sendsTheDocument_data();
    void sendsTheDocument();
    void failuresLeaveTheWindowUsable_data();
    void failuresLeaveTheWindowUsable();
    void convertAndCopy_data();
    void convertAndCopy();
    void closingAsksFirstAndStopsTheWork();
    void shortcutMenu_data(); // the stand-in for its last rows
    void shortcutMenu();
    // With the stand-in or no agent.
    void windowRefusesToRun_data();
    void windowRefusesToRun();

private:
    // What the agent would answer for the demo account.
    CredentialReply reply() const;
    // The real agent, logged in as demo; the stand-in and the agent are never on the bus
    // together, as a companion asks the first agent window it finds.
    bool useRealAgent();
    bool useStandIn(const CredentialReply &login);
    void useNoAgent();
    // Opens the window for mode and document and waits until its start has run: with
    // the real agent, or with the stand-in answering `login`. Null when the window did
    // not come up ready.
    std::unique_ptr<QuilletWindow> open(int mode, const QString &document);
    std::unique_ptr<QuilletWindow> open(int mode, const QString &document, const CredentialReply &login);
    std::unique_ptr<QuilletWindow> openWindow(int mode, const QString &document);
    QString userDocument(const QString &sample, const QString &name);

    DemoServer m_server;
    AgentFixture m_nimbra;
    std::unique_ptr<StandInAgent> m_standIn; // one per answer: a run's output is its own
    QTemporaryDir m_scratch;
    QString m_agentDir;   // ends with "/"
    QString m_tempDir;    // what the programs take as the temporary folder
    QString m_userDir;    // the user's documents, a fresh folder per test
    QStringList m_tempBefore;
    QList<Shell::Request> m_shell;
};

void TestQuillet::initTestCase()
{
    // The reused office profiles go below the test cache, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(!QStandardPaths::findExecutable("soffice").isEmpty(),
             "LibreOffice (soffice) is not installed; scripts/bootstrap.sh installs it");
    QVERIFY2(DeskBus::isAvailable(), "no session bus: run under scripts/with-desktop.sh");
    QVERIFY(m_scratch.isValid());
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));

    // The agent's portable directory holds sysclient.ini and the function viewer.
    m_nimbra.useBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    QVERIFY2(m_nimbra.prepare(m_server.baseAddress(), QStringLiteral("demo"), QStringLiteral("demo")),
             qPrintable(m_nimbra.errorString()));
    m_agentDir = m_nimbra.directory();
    m_tempDir = m_scratch.filePath("tmp");
    QVERIFY(QDir().mkpath(m_tempDir));
    // Without a runtime folder Qt makes one below the temporary folder, once.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QVERIFY(QDir().mkpath(m_scratch.filePath("runtime")));
        QFile::setPermissions(m_scratch.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_scratch.filePath("runtime").toLocal8Bit());
    }

    AppMessageBox::setHeadless(true); // a box nobody expected takes its default button
    Shell::setObserver([this](const Shell::Request &request) {
        m_shell << request;
        return true;
    });
    Clock::setSource([] { return kNow; });
}

void TestQuillet::init()
{
    qputenv("TMPDIR", m_tempDir.toLocal8Bit());
    m_userDir = m_scratch.filePath(QStringLiteral("user/%1 %2").arg(QTest::currentTestFunction(),
                                                                      QTest::currentDataTag()).trimmed());
    QDir(m_userDir).removeRecursively();
    QVERIFY(QDir().mkpath(m_userDir));
    AppMessageBox::clearShownBoxes();
    m_shell.clear();
    QVERIFY(m_server.clearFaults());
    QVERIFY(m_server.clearReceived());
    m_tempBefore = tree(m_tempDir);
}

void TestQuillet::cleanup()
{
    qputenv("TMPDIR", m_tempDir.toLocal8Bit());
    // LibreOffice may keep files of its own in the temporary folder while it runs;
    // what counts is what is left once every action has ended.
    QTRY_COMPARE_WITH_TIMEOUT(tree(m_tempDir).join(u','), m_tempBefore.join(u','), 10000);
}

CredentialReply TestQuillet::reply() const
{
    CredentialReply login;
    login.online = true;
    login.serverAddress = m_server.baseAddress();
    login.userNo = QStringLiteral("demo");
    login.password = QStringLiteral("demo");
    login.userId = QStringLiteral("25");
    login.userName = QStringLiteral("演示用户");
    login.path = m_agentDir;
    return login;
}

bool TestQuillet::useRealAgent()
{
    m_standIn.reset(); // ends it
    if (m_nimbra.isRunning())
        return true;
    // The agent keeps whatever temporary files it makes out of the folder the tests watch.
    qputenv("TMPDIR", m_scratch.filePath("agent-tmp").toLocal8Bit());
    QDir().mkpath(m_scratch.filePath("agent-tmp"));
    const bool started = m_nimbra.start();
    qputenv("TMPDIR", m_tempDir.toLocal8Bit());
    if (!started || !m_nimbra.waitForLog("started; online true logged in true", 60000)) {
        qWarning() << "agent:" << m_nimbra.errorString() << m_nimbra.log();
        return false;
    }
    return true;
}

bool TestQuillet::useStandIn(const CredentialReply &login)
{
    useNoAgent();
    m_standIn = std::make_unique<StandInAgent>();
    return m_standIn->start(StandInAgent::reply(login));
}

void TestQuillet::useNoAgent()
{
    m_nimbra.stop();
    m_standIn.reset();
}

std::unique_ptr<QuilletWindow> TestQuillet::open(int mode, const QString &document)
{
    return useRealAgent() ? openWindow(mode, document) : nullptr;
}

std::unique_ptr<QuilletWindow> TestQuillet::open(int mode, const QString &document, const CredentialReply &login)
{
    return useStandIn(login) ? openWindow(mode, document) : nullptr;
}

std::unique_ptr<QuilletWindow> TestQuillet::openWindow(int mode, const QString &document)
{
    auto form = std::make_unique<QuilletWindow>(new WebBrowser, mode, document);
    QSignalSpy quit(form.get(), &QuilletWindow::quitRequested);
    form->show();
    if (!waitFor([&] { return form->isReady() || !quit.isEmpty(); }) || !form->isReady())
        return nullptr;
    return form;
}

QString TestQuillet::userDocument(const QString &sample, const QString &name)
{
    const QString path = QDir(m_userDir).filePath(name);
    QFile::remove(path);
    return QFile::copy(kDocs + '/' + sample, path) ? path : QString();
}

void TestQuillet::startEndsBeforeAnyWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("mode alone") << QStringList{"2"};
    QTest::newRow("three arguments") << QStringList{"2", kDocs + "/sample.doc", "x"};
    QTest::newRow("document missing") << QStringList{"2", kDocs + "/missing.doc"};
    QTest::newRow("a folder") << QStringList{"2", kDocs};
}

void TestQuillet::startEndsBeforeAnyWindow()
{
    QFETCH(QStringList, arguments);
    QProcess quillet;
    quillet.start(QStringLiteral(PELLARO_BIN_DIR "/Quillet"), arguments);
    QVERIFY(quillet.waitForFinished(30000));
    QCOMPARE(quillet.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quillet.exitCode(), 0);
    for (const DeskWindowInfo &window : DeskBus::listWindows())
        QVERIFY(window.className != QLatin1String(BusClass::Quillet));
}

void TestQuillet::programAsksTheAgentAndEndsOnSignal()
{
    const QString document = userDocument("sample.doc", QStringLiteral("公文 \"草稿\".doc"));
    const QString caption = QuilletMode::caption(QuilletMode::Bulletin, document);
    QVERIFY(useRealAgent());
    const qsizetype from = m_nimbra.log().size();
    QProcess quillet;
    quillet.setProcessChannelMode(QProcess::ForwardedChannels);
    quillet.start(QStringLiteral(PELLARO_BIN_DIR "/Quillet"), {"2", document});
    QTRY_VERIFY_WITH_TIMEOUT(!DeskBus::findWindow(QLatin1String(BusClass::Quillet), caption).isNull(),
                             30000);
    // The agent found the window by its class and the caption the request named, and
    // its reply was taken.
    QVERIFY2(m_nimbra.waitForLog("reply to \"Tfrm_QuilletMain\"", 20000, from), m_nimbra.log().mid(from).constData());
    QVERIFY(m_nimbra.waitForLog("delivered", 10000, from));
    const QByteArray handoff = m_nimbra.log().mid(m_nimbra.log().indexOf("reply to \"Tfrm_QuilletMain\"", from));
    QVERIFY2(handoff.left(handoff.indexOf('\n')).endsWith(": delivered"), handoff.constData());

    // A logout ends it in order, without the closing question.
    quillet.terminate();
    QVERIFY(quillet.waitForFinished(15000));
    QCOMPARE(quillet.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quillet.exitCode(), 0);
    QVERIFY(DeskBus::findWindow(QLatin1String(BusClass::Quillet), caption).isNull());
}

void TestQuillet::secondStartBringsTheFirstForward()
{
    const QString document = userDocument("sample.doc", QStringLiteral("会议 通知.doc"));
    auto first = open(QuilletMode::Bulletin, document);
    QVERIFY(first);
    QSignalSpy activated(first->busWindow(), &DeskWindow::activateRequested);

    // A second program for the same mode and document finds the first and ends.
    QProcess second;
    second.start(QStringLiteral(PELLARO_BIN_DIR "/Quillet"), {"2", document});
    QVERIFY(activated.wait(30000));
    const QString caption = QuilletMode::caption(QuilletMode::Bulletin, document);
    int windows = 0;
    for (const DeskWindowInfo &window : DeskBus::listWindows())
        windows += window.className == QLatin1String(BusClass::Quillet) && window.caption == caption;
    QCOMPARE(windows, 1);
    second.terminate(); // it waits on its message box
    QVERIFY(second.waitForFinished(30000));

    // The same start inside this program, where its message box can be read.
    QuilletStart start = checkQuilletStart({"2", document});
    QVERIFY(!start.run);
    QCOMPARE(TestBoxes::shown(), QStringList{"禁止重复运行|当前系统程序正在运行中！"});
    QTRY_COMPARE(activated.count(), 2);

    // Another mode for the same document, or a mode that is no number.
    start = checkQuilletStart({"3", document});
    QVERIFY(start.run);
    QCOMPARE(start.caption, QStringLiteral("Pellaro(电子邮件)-") + document);
    AppMessageBox::clearShownBoxes();
    start = checkQuilletStart({"x2", document});
    QVERIFY(!start.run);
    QCOMPARE(start.exitCode, 2);
    QCOMPARE(TestBoxes::shown().size(), 1);
    QVERIFY2(TestBoxes::shown().constFirst().contains(QStringLiteral("“x2”")),
             qPrintable(TestBoxes::shown().join('\n')));
}

void TestQuillet::windowRefusesToRun_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("agent"); // "none", "offline", "no name", "no list", "ok"
    QTest::addColumn<QString>("expected");
    const QString unauthenticated = QStringLiteral("提示|系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！");
    QTest::newRow("no agent") << 2 << "none" << unauthenticated;
    QTest::newRow("agent offline") << 2 << "offline" << unauthenticated;
    QTest::newRow("no user name") << 3 << "no name" << unauthenticated;
    QTest::newRow("mode without a page") << 4 << "ok" << QStringLiteral("|系统参数传输失败！");
    QTest::newRow("no function list") << 2 << "no list" << QStringLiteral("|系统参数传输失败！");
}

void TestQuillet::windowRefusesToRun()
{
    QFETCH(int, mode);
    QFETCH(QString, agent);
    QFETCH(QString, expected);
    const QString document = userDocument("sample.doc", QStringLiteral("sample.doc"));
    CredentialReply login = reply();
    login.online = agent != "offline";
    if (agent == "no name")
        login.userName = QStringLiteral("  ");
    if (agent == "no list")
        login.path = m_userDir + '/';
    if (agent == "none")
        useNoAgent();
    else
        QVERIFY(useStandIn(login));

    QuilletWindow form(new WebBrowser, mode, document);
    QSignalSpy quit(&form, &QuilletWindow::quitRequested);
    form.show();
    QVERIFY(quit.wait(20000));
    QVERIFY(!form.isReady());
    QVERIFY(!form.isVisible());
    QCOMPARE(TestBoxes::shown(), QStringList{expected});
    if (agent != "none")
        QCOMPARE(m_standIn->received(), QStringList{QStringLiteral("Link:?") + QuilletMode::caption(mode, document)});
}

void TestQuillet::sendsTheDocument_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("body");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QStringList>("questions");
    const QString picture = QStringLiteral("|文件中含有图片，无法传递到系统中！是否继续？");
    QTest::newRow("bulletin, Word with a picture")
        << 2 << "sample.doc" << QStringLiteral("会议 \"通知\" it's.doc") << true
        << "SYSTEMFILES/Bulletin/PutInfo.jsp?" << "bulletin" << QByteArray("application/msword")
        << QStringList{picture};
    QTest::newRow("mail, plain text") << 3 << "sample.txt" << QStringLiteral("notes 备忘.txt") << false
                                      << "SYSTEMFILES/Email/Send.jsp?" << "mail" << QByteArray("text/plain")
                                      << QStringList();
    QTest::newRow("bulletin, Excel") << 2 << "sample.xls" << QStringLiteral("报表 2024.xls") << true
                                     << "SYSTEMFILES/Bulletin/PutInfo.jsp?" << "bulletin"
                                     << QByteArray("application/x-msexcel") << QStringList();
}

void TestQuillet::sendsTheDocument()
{
    QFETCH(int, mode);
    QFETCH(QString, sample);
    QFETCH(QString, name);
    QFETCH(bool, body);
    QFETCH(QString, page);
    QFETCH(QString, kind);
    QFETCH(QByteArray, contentType);
    QFETCH(QStringList, questions);

    const QString document = userDocument(sample, name);
    QVERIFY(!document.isEmpty());
    // A file of the user's that carries the name the server is told.
    const QString copyName = QStringLiteral("2403121530.") + QFileInfo(sample).suffix();
    QVERIFY(TestFiles::write(QDir(m_userDir).filePath(copyName), "the user's own file"));
    const UserFolder userFolder(document);
    auto form = open(mode, document);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QuilletMode::caption(mode, document));
    QCOMPARE(form->panelText(2), QStringLiteral("用户：演示用户"));
    auto *asBody = form->findChild<QCheckBox *>("asBodyBox");
    auto *cleanStyles = form->findChild<QCheckBox *>("cleanStylesBox");
    auto *send = form->findChild<QPushButton *>("sendButton");
    QCOMPARE(send->text(), QuilletMode::word(mode));
    // Only Word and Excel documents go as a body; anything else only as the file.
    QCOMPARE(asBody->isChecked(), body);
    QCOMPARE(asBody->isEnabled(), body);
    QCOMPARE(cleanStyles->isEnabled(), body);
    QCOMPARE(form->findChild<QLabel *>("htmlLink")->isEnabled(), body);
    QVERIFY(form->findChild<QCheckBox *>("asAttachmentBox")->isChecked());

    for (int i = 0; i < questions.size(); ++i)
        AppMessageBox::setNextAnswer(AppMessageBox::IdYes);
    form->sendDocument();
    QCOMPARE(TestBoxes::shown(), questions);
    const QByteArray recId = form->recId();
    QVERIFY(!recId.isEmpty());
    QVERIFY(!send->isEnabled());
    QVERIFY(form->centralWidget()->isEnabled());
    QCOMPARE(form->panelText(0), QStringLiteral("正在访问服务器..."));
    if (body)
        QCOMPARE(form->panelText(1), QStringLiteral("启动时间:2024-03-12 15:30:42"));

    // The server stored both parts (or the file alone) with the user's identity.
    const QByteArray digest = ServerRequests::passwordDigest(QStringLiteral("demo"));
    const QList<QByteArray> parts = DemoServer::uploadParts(m_server.received("uploadfile.jsp"));
    QList<QByteArray> expected{"part UserID: 25", "part PSW: " + digest, "part TrueName: " + Ansi::fromUnicode(name)};
    if (body)
        expected << "file FileHTML";
    expected << "part TypeID: " + QByteArray::number(mode + 2) << "file FileName";
    QCOMPARE(parts.size(), expected.size());
    for (int i = 0; i < parts.size(); ++i)
        QVERIFY2(parts.at(i).startsWith(expected.at(i)), parts.at(i).constData());
    // It is told the time-stamped name beside the document, as it always was; the file
    // itself came from a private folder.
    const QString customary = QFileInfo(document).absoluteDir().filePath(copyName);
    QVERIFY2(parts.constLast().startsWith("file FileName: filename=\"" + Ansi::fromUnicode(customary) + "\" type=\""
                                          + contentType + "\""),
             parts.constLast().constData());

    const QJsonObject record = m_server.storedRecord(recId);
    QCOMPARE(record.value("typeId").toInt(), mode + 2);
    QCOMPARE(record.value("kind").toString(), kind);
    QCOMPARE(record.value("trueName").toString(), name);
    QCOMPARE(record.value("hasBody").toBool(), body);
    QCOMPARE(record.value("attachmentName").toString(), copyName);
    QCOMPARE(record.value("attachmentClientPath").toString(), customary);
    const QString stored = m_server.uploadsDir() + '/' + QString::fromLatin1(recId);
    QCOMPARE(TestFiles::read(stored + "/files/" + copyName), TestFiles::read(document));
    if (body) {
        const QByteArray html = TestFiles::read(stored + "/body.html");
        QCOMPARE(html, form->convertedHtml() + "\r\n");
        QVERIFY2(html.contains("<table  id=dat "), html.left(400).constData());
    }

    // The record's page opens logged in, fetched past any cache.
    const QString address = m_server.baseAddress() + page + "recID=" + QString::fromLatin1(recId)
                            + "&userid=10025&password=" + QString::fromLatin1(digest) + "&tempID=20240312153042";
    QTRY_COMPARE_WITH_TIMEOUT(form->browser()->url(), address, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!form->browser()->isBusy() && form->browser()->hasDocument(), 30000);
    QVERIFY2(form->browser()->bodyText().contains(QStringLiteral("演示用户")), qPrintable(form->browser()->bodyText()));
    // With the page there the send is over: its progress panel no longer claims a visit.
    QTRY_COMPARE(form->panelText(0), QString());
    const QByteArray pageRequest = m_server.received(page.section('/', -1).section('?', 0, 0));
    QVERIFY2(pageRequest.contains("Cache-Control: no-cache"), pageRequest.constData());

    QVERIFY(userFolder.untouched());
    QCOMPARE(tree(m_tempDir).join(u','), m_tempBefore.join(u','));
}

void TestQuillet::failuresLeaveTheWindowUsable_data()
{
    QTest::addColumn<QString>("action");    // "send" or "copy"
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");      // the user's document
    QTest::addColumn<QByteArray>("content"); // its bytes
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("expected"); // "caption|text"; <document>, <title>, <folder>, <program>
    QTest::addColumn<bool>("sendEnabled");

    const QByteArray doc = TestFiles::read(kDocs + "/sample.doc");
    const QByteArray plainDoc = TestFiles::read(kDocs + "/plain.doc");
    const QByteArray txt = TestFiles::read(kDocs + "/sample.txt");
    QByteArray noise(4096, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    noise[0] = '\x01';
    const QList<int> none;
    const QString outdated = QStringLiteral("|当前OA服务器可能未更新，请与系统管理员联系！\r");
    const QString copyFailed = QStringLiteral("|文件处理过程发生错误！\r");

    QTest::newRow("picture, answered No") << "send" << 2 << "图片.doc" << doc << "" << QList<int>{AppMessageBox::IdNo}
                                          << QStringList{"|文件中含有图片，无法传递到系统中！是否继续？"} << false;
    QTest::newRow("server error") << "send" << 3 << "a b.txt" << txt << "fault:500" << none
                                  << QStringList{outdated + "HTTP/1.1 500 Internal Server Error"} << false;
    QTest::newRow("connection closed") << "send" << 3 << "a b.txt" << txt << "fault:close" << none
                                       << QStringList{outdated + "*"} << false;
    QTest::newRow("answer not a number") << "send" << 3 << "a b.txt" << txt << "fault:garbage" << none
                                         << QStringList{"|文件上传返回值错误！"} << false;
    QTest::newRow("LibreOffice missing") << "send" << 2 << "plain.doc" << plainDoc << "office:missing" << none
                                         << QStringList{"<title>|" + OfficeTexts::officeMissing("<program>")} << false;
    QTest::newRow("LibreOffice hangs") << "send" << 2 << "plain.doc" << plainDoc << "office:hang" << none
                                       << QStringList{"<title>|" + OfficeTexts::timedOut(2)} << false;
    QTest::newRow("not an office document") << "send" << 2 << "noise \"x\".doc" << noise << "" << none
                                            << QStringList{"<title>|" + OfficeTexts::notAnOfficeDocument("<document>")}
                                            << false;
    QTest::newRow("corrupt document") << "send" << 2 << "cut.doc" << doc.left(3000) << "" << none
                                      << QStringList{"<title>|" + OfficeTexts::notConverted("<document>")} << false;
    QTest::newRow("empty document") << "copy" << 2 << "empty.xls" << QByteArray() << "" << QList<int>{AppMessageBox::IdOk}
                                    << QStringList{"|确定要将本文件转换为HTML源码吗？",
                                                   "<title>|" + OfficeTexts::documentEmpty("<document>")}
                                    << true;
    QTest::newRow("stale temporary HTML file") << "send" << 2 << "plain.doc" << plainDoc << "stale" << none
                                               << QStringList{"失败|系统临时文件<folder>/ddddd.html不能删除！"} << false;
    QTest::newRow("document gone") << "send" << 2 << "gone.doc" << plainDoc << "gone" << none
                                   << QStringList{copyFailed + OfficeTexts::documentMissing("<document>")} << true;
    QTest::newRow("document locked") << "send" << 3 << "locked.txt" << txt << "locked" << none
                                     << QStringList{copyFailed + OfficeTexts::documentUnreadable("<document>")} << true;
    QTest::newRow("temporary folder unusable, send")
        << "send" << 2 << "plain.doc" << plainDoc << "tmp:unusable" << none
        << QStringList{copyFailed + QStringLiteral("不能在临时文件夹“<folder>”中建立文件副本（*")} << true;
    QTest::newRow("temporary folder unusable, copy")
        << "copy" << 2 << "plain.doc" << plainDoc << "tmp:unusable" << QList<int>{AppMessageBox::IdOk}
        << QStringList{"|确定要将本文件转换为HTML源码吗？", "<title>|" + OfficeTexts::folderNotWritable("<folder>")}
        << true;
    QTest::newRow("not Word or Excel, copy") << "copy" << 3 << "notes.txt" << txt << "" << QList<int>{AppMessageBox::IdOk}
                                             << QStringList{"|确定要将本文件转换为HTML源码吗？",
                                                            "|当前文件不能进行HTML格式转换！"}
                                             << true;
}

void TestQuillet::failuresLeaveTheWindowUsable()
{
    QFETCH(QString, action);
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, setup);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, expected);
    QFETCH(bool, sendEnabled);

    const QString document = QDir(m_userDir).filePath(name);
    QVERIFY(TestFiles::write(document, content));
    auto form = open(mode, document);
    QVERIFY(form);
    QTemporaryDir tools(m_scratch.filePath("tools-XXXXXX"));
    QString program = QStringLiteral("soffice");
    if (setup.startsWith("fault:"))
        QVERIFY(m_server.setFault("uploadfile.jsp", setup.mid(6)));
    if (setup == "office:missing") {
        program = tools.filePath("soffice");
        form->converter().setProgram(program);
    }
    if (setup == "office:hang") {
        program = tools.filePath("soffice");
        QVERIFY(TestFiles::write(program, "#!/bin/sh\nsleep 300 &\nwait\n", QFile::ReadOwner | QFile::ExeOwner));
        form->converter().setProgram(program);
        form->converter().setTimeLimit(2000);
    }
    if (setup == "gone")
        QVERIFY(QFile::remove(document));
    if (setup == "locked") {
        QVERIFY(QFile::setPermissions(document, QFile::WriteOwner));
        if (QFile probe(document); probe.open(QIODevice::ReadOnly))
            QSKIP("the superuser reads a file without read permission");
    }
    // A temporary HTML file that cannot be removed: a folder of that name with a file in it.
    const QString stale = QDir(m_tempDir).filePath("ddddd.html");
    if (setup == "stale")
        QVERIFY(QDir().mkpath(stale + "/inside"));
    // A temporary folder the program cannot make anything in: /proc refuses even the
    // superuser.
    QString folder = m_tempDir;
    if (setup == "tmp:unusable") {
        folder = QStringLiteral("/proc");
        qputenv("TMPDIR", folder.toLocal8Bit());
    }
    const UserFolder userFolder(document);

    for (int answer : answers)
        AppMessageBox::setNextAnswer(answer);
    if (action == "send")
        form->sendDocument();
    else
        form->copyAsHtml();
    qputenv("TMPDIR", m_tempDir.toLocal8Bit());

    const QStringList shown = TestBoxes::shown();
    QCOMPARE(shown.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QString pattern = expected.at(i);
        pattern.replace("<document>", document).replace("<program>", program).replace("<folder>", folder);
        pattern.replace("<title>", QStringLiteral("Pellaro-") + document);
        if (pattern.endsWith(u'*'))
            QVERIFY2(shown.at(i).startsWith(pattern.chopped(1)), qPrintable(shown.at(i)));
        else
            QCOMPARE(shown.at(i), pattern);
    }
    // The window is usable again; a send that got past the copy is not offered twice.
    QVERIFY(!form->isBusy());
    QVERIFY(form->centralWidget()->isEnabled());
    QCOMPARE(form->findChild<QPushButton *>("sendButton")->isEnabled(), sendEnabled);
    QVERIFY(form->recId().isEmpty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(form->browser()->url(), QStringLiteral("about:blank"));
    if (setup == "stale")
        QVERIFY(QDir(stale).removeRecursively());
    if (!setup.startsWith("fault:"))
        QCOMPARE(m_server.received("uploadfile.jsp"), QByteArray());
    QCOMPARE(tree(m_tempDir).join(u','), m_tempBefore.join(u','));
    QVERIFY(userFolder.untouched());
    QFile::setPermissions(document, QFile::ReadOwner | QFile::WriteOwner);
}

void TestQuillet::convertAndCopy_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<int>("answer");
    QTest::newRow("clean") << "sample.doc" << true << int(AppMessageBox::IdOk);
    QTest::newRow("office styles kept") << "sample.doc" << false << int(AppMessageBox::IdOk);
    QTest::newRow("cancelled") << "sample.doc" << true << int(AppMessageBox::IdCancel);
}

void TestQuillet::convertAndCopy()
{
    QFETCH(QString, sample);
    QFETCH(bool, clean);
    QFETCH(int, answer);

    const QString document = userDocument(sample, QStringLiteral("会议 通知 ") + sample);
    const UserFolder userFolder(document);
    auto form = open(QuilletMode::Mail, document);
    QVERIFY(form);
    form->findChild<QCheckBox *>("cleanStylesBox")->setChecked(clean);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    AppMessageBox::setNextAnswer(answer);
    form->copyAsHtml();
    QStringList expected{"|确定要将本文件转换为HTML源码吗？"};
    if (answer == AppMessageBox::IdOk)
        expected << "|内容已经复制到剪贴板上了！";
    QCOMPARE(TestBoxes::shown(), expected);
    QVERIFY(form->centralWidget()->isEnabled());
    QVERIFY(form->findChild<QPushButton *>("sendButton")->isEnabled());

    const QString html = QGuiApplication::clipboard()->text();
    if (answer != AppMessageBox::IdOk) {
        QCOMPARE(html, QStringLiteral("before"));
    } else {
        QVERIFY2(html.contains(QStringLiteral("全体员工大会")), qPrintable(html.left(400)));
        QVERIFY2(!html.contains(QRegularExpression("[A-Z]")), "the HTML is lower case throughout");
        for (const char *markup : {"<html", "<meta", "<title>", "<span"}) {
            if (clean)
                QVERIFY2(!html.contains(QLatin1String(markup)), markup);
        }
        QCOMPARE(html.contains(QStringLiteral("<html")), !clean);
        QCOMPARE(html.contains(QStringLiteral("<table  id=dat ")), clean);
    }
    // Nothing was sent, and the temporary HTML file is gone.
    QCOMPARE(m_server.received("uploadfile.jsp"), QByteArray());
    QCOMPARE(tree(m_tempDir).join(u','), m_tempBefore.join(u','));
    QVERIFY(userFolder.untouched());
}

void TestQuillet::closingAsksFirstAndStopsTheWork()
{
    const QString document = userDocument("plain.doc", QStringLiteral("plain.doc"));
    const UserFolder userFolder(document);
    auto form = open(QuilletMode::Bulletin, document);
    QVERIFY(form);
    QSignalSpy quit(form.get(), &QuilletWindow::quitRequested);

    AppMessageBox::setNextAnswer(AppMessageBox::IdCancel);
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(TestBoxes::shown(), QStringList{"提示|确定要退出当前程序吗？"});
    QCOMPARE(quit.count(), 0);

    // Closed while the office suite works: it is stopped, nothing is sent or left.
    QTemporaryDir tools(m_scratch.filePath("tools-XXXXXX"));
    const QString program = tools.filePath("soffice");
    QVERIFY(TestFiles::write(program, "#!/bin/sh\nsleep 300 &\nwait\n", QFile::ReadOwner | QFile::ExeOwner));
    form->converter().setProgram(program);
    AppMessageBox::clearShownBoxes();
    // While the office suite works, the window goes on serving events and shows how far
    // the work is, its controls disabled.
    bool progressShown = false;
    QTimer::singleShot(2500, form.get(), [&] {
        const auto *progress = form->findChild<QProgressBar *>("progress");
        progressShown = form->isBusy() && !form->centralWidget()->isEnabled() && progress->isVisible()
                        && progress->value() >= 1 && form->panelText(0) == QStringLiteral("正在转换文件... ...");
        AppMessageBox::setNextAnswer(AppMessageBox::IdOk);
        form->close();
    });
    QElapsedTimer clock;
    clock.start();
    form->sendDocument();
    QVERIFY2(clock.elapsed() < 30000, "the conversion was not stopped");
    QVERIFY(progressShown);
    QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 10000);
    QVERIFY(!form->isVisible());
    QCOMPARE(TestBoxes::shown(), QStringList{"提示|确定要退出当前程序吗？"});
    QCOMPARE(m_server.received("uploadfile.jsp"), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(tree(m_tempDir).join(u','), m_tempBefore.join(u','), 10000);
    QVERIFY(userFolder.untouched());
}

void TestQuillet::shortcutMenu_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("login");     // "ok", "unreachable", "no user id", "viewer open"
    QTest::addColumn<QStringList>("request"); // kind, target, arguments...; empty: nothing started
    QTest::addColumn<QString>("box");
    const QString viewer = QStringLiteral("<agent>Tabsight");
    QTest::newRow("direct login in the viewer")
        << "oaDirectLogin" << "ok" << QStringList{"start", viewer, "25", "协同OA系统(直接登录)", "oalogin.jsp?"} << "";
    QTest::newRow("new mail in the viewer")
        << "newMail" << "ok"
        << QStringList{"start", viewer, "25", "新邮件", "direct_login.jsp?direct=SYSTEMFILES/Email/Send.jsp&"} << "";
    QTest::newRow("documents in the viewer")
        << "documents" << "ok"
        << QStringList{"start", viewer, "25", "文档管理",
                       "direct_login.jsp?direct=SYSTEMFILES/Pigeonhole/DocManageFrame.jsp?BarCode=599&"}
        << "";
    QTest::newRow("viewer already shows it") << "newMail" << "viewer open" << QStringList() << "";
    QTest::newRow("login in the default browser")
        << "oaInBrowser" << "ok"
        << QStringList{"open", "<base>oalogin.jsp?userid=10025&password=<digest>&tempID=20240312153042"} << "";
    QTest::newRow("server unreachable") << "newMail" << "unreachable" << QStringList()
                                        << "|当前OA登录地址不通畅！无法访问！";
    QTest::newRow("no user id") << "oaInBrowser" << "no user id" << QStringList() << "|当前用户未认证或者异常！";
}

void TestQuillet::shortcutMenu()
{
    QFETCH(QString, item);
    QFETCH(QString, login);
    QFETCH(QStringList, request);
    QFETCH(QString, box);

    CredentialReply values = reply();
    const ClosedPort closed;
    if (login == "unreachable") {
        QVERIFY(closed.port() != 0);
        values.serverAddress = closed.address();
    }
    if (login == "no user id")
        values.userId.clear();
    const QString document = userDocument("sample.txt", QStringLiteral("sample.txt"));
    auto form = login == "unreachable" || login == "no user id" ? open(QuilletMode::Mail, document, values)
                                                                : open(QuilletMode::Mail, document);
    QVERIFY(form);
    std::unique_ptr<DeskWindow> viewerWindow;
    if (login == "viewer open")
        viewerWindow = std::make_unique<DeskWindow>(QString::fromLatin1(BusClass::Tabsight), QStringLiteral("新邮件"));
    QSignalSpy activated(viewerWindow.get() ? viewerWindow.get() : form->busWindow(), &DeskWindow::activateRequested);

    // The menu's button is hidden as the window has it; its items work all the same.
    QVERIFY(!form->findChild<QPushButton *>("shortcutButton")->isVisible());
    QAction *action = form->shortcutMenu()->findChild<QAction *>(item);
    QVERIFY(action);
    action->trigger();

    QStringList expected = request;
    for (QString &part : expected) {
        part.replace("<agent>", m_agentDir).replace("<base>", m_server.baseAddress());
        part.replace("<digest>", QString::fromLatin1(ServerRequests::passwordDigest(QStringLiteral("demo"))));
    }
    QStringList made;
    for (const Shell::Request &shell : m_shell)
        made << (shell.kind == Shell::Request::Start ? QStringLiteral("start") : QStringLiteral("open"))
             << shell.target << shell.arguments;
    QCOMPARE(made, expected);
    QCOMPARE(TestBoxes::shown(), box.isEmpty() ? QStringList() : QStringList{box});
    if (viewerWindow)
        QTRY_COMPARE(activated.count(), 1);
}

int main(int argc, char **argv)
{
    // A session bus of the test's own: an agent of another test that runs at the same
    // time must not answer this test's requests.
    PrivateBus::enter(argc, argv);
    WebEngineSetup::prepare();
    QApplication app(argc, argv);
    // A test ends its windows itself; the application must never leave its loop.
    app.setQuitOnLastWindowClosed(false);
    TestQuillet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quillet.moc"

// The demo OA server over loopback, spoken to as the suite's programs speak to
// it: raw form bodies, GBK bytes, multipart uploads that name files by their
// full path, login addresses with an unencoded second '?'.

#include "demo_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

namespace {

// The digests travel as lowercase hex text. Pairing them with accounts in the rows below makes
// both matching and mismatching logins.
const QByteArray demoDigest = "fe01ce2a7fbac8fafaed7c982a04e229";   // MD5 of "demo"
const QByteArray lisiDigest = "c3cb6d12c40908943b64bc0681af47db";   // MD5 of "lisi123"
const QByteArray emptyDigest = "d41d8cd98f00b204e9800998ecf8427e";  // MD5 of ""
const QByteArray emptyShort = "8f00b204e9800998";                   // digits 9 to 24 of it
const QByteArray zhangDigest = "01d7f40760960e7bd9443513f22ab9af";  // MD5 of "zhangsan"
const QByteArray zhangGbk = "\xd5\xc5\xc8\xfd";                      // 张三 in GBK

// Encodes text as GBK, the encoding the server sends and accepts. Expected answers are built with
// it, so comparisons run byte for byte.
QByteArray gbk(const QString &text)
{
    return QStringEncoder("GBK").encode(text);
}

// Decodes an answer body as GBK, for checks on its text rather than its bytes.
QString fromGbk(const QByteArray &bytes)
{
    return QStringDecoder("GBK").decode(bytes);
}

// Holds what Client::finish copies out of one reply, so that the reply itself can be deleted.
// status stays 0 when no HTTP status arrived, as with a dropped connection.
struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QUrl finalUrl;
    QString text() const { return fromGbk(body); }
};

// One client with its own cookies, waiting for each answer in an event loop.
class Client {
public:
    // Each request blocks in finish until the reply ends or times out. The manager keeps its
    // cookies across calls on the same Client, which the session and message tests rely on.
    Answer get(const QUrl &url) { return finish(manager_.get(QNetworkRequest(url))); }

    // The body goes out as given, without any encoding, so GBK bytes reach the server raw. The
    // default content type is that of a plain form.
    Answer post(const QUrl &url, const QByteArray &body,
                const QByteArray &type = "application/x-www-form-urlencoded")
    {
        QNetworkRequest req(url);
        req.setHeader(QNetworkRequest::ContentTypeHeader, type);
        return finish(manager_.post(req, body));
    }

    Answer post(const QUrl &url, QHttpMultiPart *multi)
    {
        QNetworkReply *reply = manager_.post(QNetworkRequest(url), multi);
        // Parenting the multipart to the reply ties its lifetime to the reply, which finish frees
        // with deleteLater.
        multi->setParent(reply);
        return finish(reply);
    }

    // Returns the reply still running, for a test that must act while the request waits. The
    // caller passes it to finish later.
    QNetworkReply *startGet(const QUrl &url) { return manager_.get(QNetworkRequest(url)); }

    // Waits in a nested event loop for up to timeoutMs, then copies whatever the reply holds. On a
    // time-out the Answer carries whatever had arrived, with the status and error the reply
    // reports at that moment.
    static Answer finish(QNetworkReply *reply, int timeoutMs = 60000)
    {
        // A QSignalSpy only sees signals emitted after it exists, so waiting on a reply that had
        // already finished would wait out the whole time-out.
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(timeoutMs);
        }
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.error = reply->error();
        // A reply that is no longer open yields an empty body instead of a read on a closed
        // device.
        a.body = reply->isOpen() ? reply->readAll() : QByteArray();
        a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        a.finalUrl = reply->url();
        // The reply is freed on a later pass of the event loop; the caller keeps only the copied
        // Answer.
        reply->deleteLater();
        return a;
    }

private:
    QNetworkAccessManager manager_;
};

// Builds a raw login form with both values inserted unencoded. For example, account("demo",
// demoDigest) gives "Userno=demo&Psw=fe01ce2a…". Callers that want percent-encoding pass bytes
// that are already encoded.
QByteArray account(const QByteArray &userNo, const QByteArray &digest)
{
    return "Userno=" + userNo + "&Psw=" + digest;
}

// The id in a login address carries an offset of 10000. For example, loginQuery(25, d) gives
// "userid=10025&password=d&tempID=20240506093000". The "id without offset" row shows that the bare
// id is refused.
QByteArray loginQuery(int userId, const QByteArray &digest)
{
    return "userid=" + QByteArray::number(userId + 10000) + "&password=" + digest + "&tempID=20240506093000";
}

// Builds a text field of a multipart form, carrying only a Content-Disposition header.
QHttpPart textPart(const QByteArray &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
    part.setBody(value);
    return part;
}

// filename is the client's path exactly as given, folders included, because the tests check that
// the server keeps only the last component. An empty type leaves the part without a Content-Type
// header.
QHttpPart filePart(const QByteArray &name, const QString &path, const QByteArray &type, const QByteArray &content)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=\"" + name + "\"; filename=\"" + path.toUtf8() + "\"");
    if (!type.isEmpty())
        part.setHeader(QNetworkRequest::ContentTypeHeader, type);
    part.setBody(content);
    return part;
}

// A request written byte by byte, for what a URL class would tidy away.
QByteArray rawExchange(const QUrl &base, const QByteArray &request, int timeoutMs = 20000)
{
    QTcpSocket socket;
    socket.connectToHost(base.host(), quint16(base.port()));
    // When no connection is made the answer is empty, which every caller's startsWith check
    // rejects.
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // Reads until the server closes the connection, the deadline passes, or the whole body
    // promised by Content-Length has arrived. Each wait lasts at most 500 ms, so the deadline is
    // checked regularly even while nothing arrives.
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
        if (socket.waitForReadyRead(500))
            answer += socket.readAll();
        // Content-Length can only be looked up once the head is complete. An answer without it is
        // read until the connection closes or the time runs out.
        if (answer.contains("\r\n\r\n")) {
            const QRegularExpression length(QStringLiteral("Content-Length: (\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
            const auto m = length.match(QString::fromLatin1(answer));
            // head is the offset where the body begins. For "HTTP/1.1 200 OK\r\nContent-Length:
            // 1\r\n\r\n1", the blank line starts at index 34, so head is 38, and the 1 body byte
            // that follows meets the length, which ends the loop.
            const qsizetype head = answer.indexOf("\r\n\r\n") + 4;
            if (m.hasMatch() && answer.size() - head >= m.captured(1).toLongLong())
                break;
        }
    }
    // One last read collects any bytes that arrived with the close or after the final wait.
    answer += socket.readAll();
    return answer;
}

} // namespace

// Every slot uses the one server_ started in initTestCase. Tests that change its state clear what
// they set or return it to its starting point, and tests that need a pristine or differently
// started server run their own DemoServer. cleanup runs after every test function and every data
// row.
class TestOaDemoServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void loginCheck_data();
    void loginCheck();
    void pagesAreGbkWithCharset_data();
    void pagesAreGbkWithCharset();
    void messageListSurvivesARefresh();
    void messagePageRefusesWrongAccount();
    void chineseAccountReachesEveryPage();
    void loginAddresses_data();
    void loginAddresses();
    void sessionCookieCarriesTheLogin();
    void everyListedPageShowsTheUser();
    void functionList();
    void upload_data();
    void upload();
    void uploadedRecordIsShownToItsOwnerOnly();
    void uploadStreamsLargeFileToDisk();
    void cutOffUploadStoresNothing();
    void longFileNamesAreCutAtACharacter_data();
    void longFileNamesAreCutAtACharacter();
    void hugeInputIsRefused_data();
    void hugeInputIsRefused();
    void pathsOutsideTheDataFolder_data();
    void pathsOutsideTheDataFolder();
    void faults_data();
    void faults();
    void faultCountAndClear();
    void faultFromCommandLine();
    void errorOrderOnEachClientPage_data();
    void errorOrderOnEachClientPage();
    void delayOrderOutlastsAClientTimeOut();
    void delaysEndWhenClientsLeave();
    void adminRefusesBadOrders_data();
    void adminRefusesBadOrders();
    void receivedListsHeadersAndBodies();
    void requestLogStaysWithinItsBytes();
    void waitingClientsDoNotStarveOthers_data();
    void waitingClientsDoNotStarveOthers();
    void stopsCleanlyWhileARequestWaits();
    void badCommandLineFails_data();
    void badCommandLineFails();

private:
    // Runs for the whole test case; its request log, fault orders and messages persist from one
    // test to the next unless they are cleared.
    DemoServer server_;
};

void TestOaDemoServer::initTestCase()
{
    QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    // The server listens on loopback only, and the raw socket helpers connect to exactly this host
    // and port.
    QCOMPARE(server_.baseUrl().host(), QStringLiteral("127.0.0.1"));
}

void TestOaDemoServer::cleanup()
{
    // A test that left the shared server stopped fails here, instead of the failure surfacing in
    // an unrelated later test.
    QVERIFY(server_.isRunning());
    // A fault order whose count was not used up, or one set without a count, would otherwise still
    // apply in the next test.
    QVERIFY2(server_.clearFaults(), qPrintable(server_.errorString()));
}

void TestOaDemoServer::loginCheck_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");   // exact answer, or "0" for any refusal

    // An accepted login answers with the user id, a semicolon and the user's name, all in GBK.
    QTest::newRow("demo") << account("demo", demoDigest) << gbk(QStringLiteral("25;演示用户"));
    QTest::newRow("second user") << account("lisi", lisiDigest) << gbk(QStringLiteral("26;李四"));
    QTest::newRow("15-character name is 30 GBK bytes")
        << account("zhaoyun", "a0f48def3856f5f4b667039a463fe3d0")
        << gbk(QStringLiteral("27;市场营销部华东区域销售业务主管"));
    // The guest's password is empty. Both the full MD5 of the empty string and its 16-character
    // middle part are accepted, while the short form is refused for a real password in a row
    // below.
    QTest::newRow("empty password, short digest") << account("guest", emptyShort) << gbk(QStringLiteral("28;访客"));
    QTest::newRow("empty password, full digest") << account("guest", emptyDigest) << gbk(QStringLiteral("28;访客"));
    QTest::newRow("wrong password") << account("demo", lisiDigest) << QByteArray("0");
    QTest::newRow("short digest for a real password") << account("demo", demoDigest.mid(8, 16)) << QByteArray("0");
    // An empty Psw is not the digest of the empty password, so the guest is refused.
    QTest::newRow("empty digest for empty password") << account("guest", "") << QByteArray("0");
    QTest::newRow("unknown user") << account("nobody", demoDigest) << QByteArray("0");
    QTest::newRow("Chinese account in GBK") << account(zhangGbk, zhangDigest) << gbk(QStringLiteral("29;张三"));
    // The account's GBK bytes, percent-encoded inside the form, reach the same account as the raw
    // bytes in the row above.
    QTest::newRow("Chinese account percent-encoded") << account("%D5%C5%C8%FD", zhangDigest)
                                                     << gbk(QStringLiteral("29;张三"));
    QTest::newRow("Chinese account, wrong password") << account(zhangGbk, demoDigest) << QByteArray("0");
    QTest::newRow("GBK user name unknown") << account(gbk(QStringLiteral("王五")), demoDigest) << QByteArray("0");
    // Bodies with a field missing, no fields at all, or malformed encoding must each still get a
    // refusal, not an error page.
    QTest::newRow("no password field") << QByteArray("Userno=demo") << QByteArray("0");
    QTest::newRow("empty body") << QByteArray() << QByteArray("0");
    QTest::newRow("garbled form") << QByteArray("&&==%zz&Userno") << QByteArray("0");
}

// Every answer is 200, refusals included; only the body tells them apart.
void TestOaDemoServer::loginCheck()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    Client client;
    const Answer a = client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), body);
    QCOMPARE(a.status, 200);
    if (expected == "0") {
        // A refusal begins with '0' and carries more text after it, so a bare "0" fails this
        // check.
        QVERIFY2(a.body.startsWith('0') && a.body.size() > 1, a.body.constData());
    } else {
        QCOMPARE(a.body, expected);
    }
}

void TestOaDemoServer::pagesAreGbkWithCharset_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("postBody");   // empty: GET
    QTest::addColumn<QString>("mustContain");

    QTest::newRow("checkuser") << "SYSTEMFILES/message/checkuser.jsp" << account("demo", demoDigest)
                               << QStringLiteral("演示用户");
    // mustContain is empty here, so only the charset is checked: the count page answers with a
    // plain number.
    QTest::newRow("checkuserhints") << "SYSTEMFILES/message/checkuserhints.jsp?tempID=20240506093000"
                                    << account("lisi", lisiDigest) << QString();
    QTest::newRow("getuserhints") << QString::fromLatin1("SYSTEMFILES/message/getuserhints.jsp?" + account("lisi", lisiDigest)
                                                             + "&tempID=20240506093000")
                                    << QByteArray() << QStringLiteral("暂无新消息");
    QTest::newRow("oalogin") << QString::fromLatin1("oalogin.jsp?" + loginQuery(25, demoDigest)) << QByteArray()
                             << QStringLiteral("欢迎您，演示用户");
    QTest::newRow("login failed") << QString::fromLatin1("oalogin.jsp?" + loginQuery(25, lisiDigest)) << QByteArray()
                                  << QStringLiteral("登录失败");
    QTest::newRow("function page") << QString::fromLatin1("SYSTEMFILES/Email/Send.jsp?" + loginQuery(26, lisiDigest))
                                   << QByteArray()
                                   << QStringLiteral("新邮件");
    QTest::newRow("sysclient.ini") << "sysclient.ini" << QByteArray() << QStringLiteral("通知公告");
    QTest::newRow("unknown page") << "SYSTEMFILES/NoSuch.jsp" << QByteArray() << QStringLiteral("页面不存在");
}

void TestOaDemoServer::pagesAreGbkWithCharset()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, postBody);
    QFETCH(QString, mustContain);
    Client client;
    const Answer a = postBody.isEmpty() ? client.get(server_.url(page)) : client.post(server_.url(page), postBody);
    // The charset must be named in Content-Type; the check ignores case.
    QVERIFY2(a.contentType.toLower().contains("charset=gbk"), a.contentType.constData());
    if (!mustContain.isEmpty()) {
        QVERIFY2(a.body.contains(gbk(mustContain)), qPrintable(a.text().left(400)));
        // The same text must not also appear as UTF-8, so a page that declares GBK but sends UTF-8
        // fails.
        QVERIFY(!a.body.contains(mustContain.toUtf8()));
    }
}

// The count page reports only messages that have not been announced yet, while the list page shows
// every unopened message. The test walks messages through being posted, counted, listed and
// opened.
void TestOaDemoServer::messageListSurvivesARefresh()
{
    Client client;
    const QUrl count = server_.url(QStringLiteral("SYSTEMFILES/message/checkuserhints.jsp?tempID=20240506093000"));
    const QUrl list = server_.url(QStringLiteral("SYSTEMFILES/message/getuserhints.jsp?") + account("lisi", lisiDigest)
                                  + "&tempID=20240506093000");
    // The lisi account must start with nothing to count. The other tests that post to it announce
    // their messages so that this holds.
    QCOMPARE(client.post(count, account("lisi", lisiDigest)).body, QByteArray("0"));

    // The subject contains angle brackets, which must come back HTML-escaped in the list.
    QVERIFY2(server_.postMessage(QStringLiteral("lisi"), QStringLiteral("王五"), QStringLiteral("请查收<附件>")),
             qPrintable(server_.errorString()));
    QVERIFY(server_.postMessage(QStringLiteral("lisi"), QStringLiteral("系统"), QStringLiteral("第二条")));
    QCOMPARE(client.post(count, account("lisi", lisiDigest)).body, QByteArray("2"));
    // Another user's count is untouched.
    QCOMPARE(client.post(count, account("guest", emptyShort)).body, QByteArray("0"));

    const Answer page = client.get(list);
    QCOMPARE(page.status, 200);
    const QString html = page.text();
    QVERIFY2(html.contains(QStringLiteral("请查收&lt;附件&gt;")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("王五")));
    QVERIFY(html.contains(QStringLiteral("第二条")));
    // The link is site-relative; captured(1) drops the leading slash so the path can be passed to
    // server_.url.
    const QRegularExpression link(QStringLiteral("href=\"/(SYSTEMFILES/message/showmessage\\.jsp\\?msgID=\\d+)\""));
    const auto m = link.match(html);
    QVERIFY(m.hasMatch());

    // Shown once, announced from then on: the count does not report them again,
    // while the list, refreshed, still shows both until they are opened.
    QCOMPARE(client.post(count, account("lisi", lisiDigest)).body, QByteArray("0"));
    QCOMPARE(client.get(list).text(), html);

    // The page's links open the message in the session it started; opened, it leaves the list.
    const Answer message = client.get(server_.url(m.captured(1)));
    // Opening uses the same Client, whose cookies carry the session that the list page began.
    QCOMPARE(message.status, 200);
    QVERIFY(message.text().contains(QStringLiteral("请查收")));
    const QString afterOpening = client.get(list).text();
    QVERIFY(!afterOpening.contains(QStringLiteral("请查收")));
    QVERIFY(afterOpening.contains(QStringLiteral("第二条")));
    QCOMPARE(client.post(count, account("lisi", lisiDigest)).body, QByteArray("0"));

    // A new message is counted alone and listed with the one not opened yet.
    QVERIFY(server_.postMessage(QStringLiteral("lisi"), QStringLiteral("系统"), QStringLiteral("第三条")));
    // The count is 1, not 2, because the unopened second message was announced earlier.
    QCOMPARE(client.post(count, account("lisi", lisiDigest)).body, QByteArray("1"));
    const QString withNew = client.get(list).text();
    QVERIFY(withNew.contains(QStringLiteral("第二条")));
    QVERIFY(withNew.contains(QStringLiteral("第三条")));
    // The list's header counts both unopened messages, the announced one included.
    QVERIFY(withNew.contains(QStringLiteral("您有 2 条新消息")));

    // A stranger without the session gets no message.
    Client stranger;
    // A Client with no cookies asks for the same link.
    QVERIFY(!stranger.get(server_.url(m.captured(1))).text().contains(QStringLiteral("请查收")));
    // Open the rest, for the other tests.
    for (const auto &rest : link.globalMatch(withNew))
        QCOMPARE(client.get(server_.url(rest.captured(1))).status, 200);
    // Once every remaining link has been opened, the list reports no new messages, which leaves
    // the account clean for the tests that follow.
    QVERIFY(client.get(list).text().contains(QStringLiteral("暂无新消息")));
}

void TestOaDemoServer::messagePageRefusesWrongAccount()
{
    // Posts one unread message for lisi, which the wrong-digest list below must not reveal.
    QVERIFY(server_.postMessage(QStringLiteral("lisi"), QStringLiteral("x"), QStringLiteral("未读")));
    Client client;
    // The list page with a wrong digest still answers 200, but with a refusal text in place of the
    // messages.
    const Answer refused = client.get(server_.url(QStringLiteral("SYSTEMFILES/message/getuserhints.jsp?")
                                                  + account("lisi", demoDigest) + "&tempID=1"));
    QCOMPARE(refused.status, 200);
    QVERIFY(refused.text().contains(QStringLiteral("用户验证失败")));
    QVERIFY(!refused.text().contains(QStringLiteral("未读")));
    const QUrl count = server_.url(QStringLiteral("SYSTEMFILES/message/checkuserhints.jsp?tempID=1"));
    // The refused list announced nothing, so the count with the right digest still reports 1.
    QCOMPARE(client.post(count, account("lisi", lisiDigest)).body, QByteArray("1"));
    // A refused count is a text that is no number.
    bool isNumber = false;
    // A two-character digest is refused; the answer is checked only for not being a number.
    client.post(count, account("lisi", "00")).body.trimmed().toInt(&isNumber);
    QVERIFY(!isNumber);
    // Announce it, so that the other tests' counts start from zero.
    client.get(server_.url(QStringLiteral("SYSTEMFILES/message/getuserhints.jsp?") + account("lisi", lisiDigest)));
}

void TestOaDemoServer::chineseAccountReachesEveryPage()
{
    // The account's GBK bytes, raw in the form bodies and percent-encoded in the
    // address, are the account on every page, and the request log keeps them as sent.
    QVERIFY(server_.clearReceived());
    // The same GBK account is used three ways: raw in a login form, raw in a count form, and
    // percent-encoded in a list address.
    Client client;
    const QByteArray form = account(zhangGbk, zhangDigest);
    QCOMPARE(client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), form).body,
             gbk(QStringLiteral("29;张三")));
    QCOMPARE(client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuserhints.jsp?tempID=1")), form).body,
             QByteArray("1"));
    // StrictMode keeps the %D5%C5%C8%FD escapes exactly as written, and the next line confirms
    // that the encoded URL carries them once.
    const QUrl list(server_.baseAddress() + "SYSTEMFILES/message/getuserhints.jsp?Userno=%D5%C5%C8%FD&Psw="
                        + QString::fromLatin1(zhangDigest) + "&tempID=1",
                    QUrl::StrictMode);
    QCOMPARE(list.toEncoded().count("%D5%C5%C8%FD"), 1);
    const Answer page = client.get(list);
    QVERIFY2(page.text().contains(QStringLiteral("账号已开通")), qPrintable(page.text()));

    const QByteArray log = server_.received();
    // In the log, a form body follows its head after an empty line, so the raw GBK account appears
    // right after two newlines.
    QVERIFY2(log.contains("\n\nUserno=" + zhangGbk + "&Psw="), log.constData());
    QVERIFY(log.contains("getuserhints.jsp?Userno=%D5%C5%C8%FD&Psw="));
    // fieldValues gives the Userno of all three requests as the same GBK bytes, the
    // percent-encoded address included.
    QCOMPARE(DemoServer::fieldValues(log, "Userno"), QList<QByteArray>(3, zhangGbk));
    // Another client's percent-encoded UTF-8 is the same account to the server, but the
    // log tells the bytes apart.
    QVERIFY(server_.clearReceived());
    // The account as percent-encoded UTF-8 logs in the same user, but the log below shows UTF-8
    // bytes, not GBK.
    QCOMPARE(client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")),
                         account(QUrl::toPercentEncoding(QStringLiteral("张三")), zhangDigest)).body,
             gbk(QStringLiteral("29;张三")));
    QCOMPARE(DemoServer::fieldValues(server_.received(), "Userno"), QList<QByteArray>{QStringLiteral("张三").toUtf8()});
}

void TestOaDemoServer::loginAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("finalPath");     // path + query of the page finally shown
    QTest::addColumn<QString>("mustContain");

    // login is the right query for user 25; wrong carries lisi's digest, which does not match that
    // user.
    const QString login = QString::fromLatin1(loginQuery(25, demoDigest));
    const QString wrong = QString::fromLatin1(loginQuery(25, lisiDigest));
    QTest::newRow("oalogin") << "oalogin.jsp?" + login << 200 << "/oalogin.jsp" << QStringLiteral("欢迎您，演示用户");
    QTest::newRow("oalogin with empty recID") << "oalogin.jsp?recID=&" + login << 200 << "/oalogin.jsp"
                                              << QStringLiteral("欢迎您，演示用户");
    QTest::newRow("oalogin wrong password") << "oalogin.jsp?" + wrong << 200 << "/oalogin.jsp"
                                            << QStringLiteral("登录失败");
    QTest::newRow("oalogin id without offset") << "oalogin.jsp?userid=25&password=" + QString::fromLatin1(demoDigest)
                                               << 200 << "/oalogin.jsp" << QStringLiteral("登录失败");
    QTest::newRow("oalogin id not a number") << "oalogin.jsp?userid=abc&password=" + QString::fromLatin1(demoDigest)
                                             << 200 << "/oalogin.jsp" << QStringLiteral("登录失败");
    QTest::newRow("oalogin without login") << "oalogin.jsp" << 200 << "/oalogin.jsp" << QStringLiteral("请先登录");
    // The direct target brings its own unencoded '?'. The login fields after the '&' belong to the
    // outer address, and the final URL keeps only the target's own query.
    QTest::newRow("direct page with its own query")
        << "direct_login.jsp?direct=SYSTEMFILES/Pigeonhole/DocManageFrame.jsp?BarCode=599&" + login << 200
        << "/SYSTEMFILES/Pigeonhole/DocManageFrame.jsp?BarCode=599" << QStringLiteral("文档中心");
    QTest::newRow("direct mail list")
        << "direct_login.jsp?direct=SYSTEMFILES/Email/MailList.jsp?mailType=2&" + login << 200
        << "/SYSTEMFILES/Email/MailList.jsp?mailType=2" << QStringLiteral("邮件列表");
    QTest::newRow("direct plain page") << "direct_login.jsp?direct=SYSTEMFILES/EntInfo.jsp&" + login << 200
                                       << "/SYSTEMFILES/EntInfo.jsp" << QStringLiteral("当前用户：演示用户");
    QTest::newRow("direct wrong password") << "direct_login.jsp?direct=SYSTEMFILES/EntInfo.jsp&" + wrong << 200
                                           << "/direct_login.jsp" << QStringLiteral("登录失败");
    // An unknown target still logs in and is redirected, but answers 404 on the target's own path.
    QTest::newRow("direct to unknown page") << "direct_login.jsp?direct=SYSTEMFILES/NoSuch.jsp&" + login << 404
                                            << "/SYSTEMFILES/NoSuch.jsp" << QStringLiteral("页面不存在");
    // Targets that leave the site, by naming a host, by starting with "//" or by climbing with
    // "..", answer 400. So does a missing target, and in each case the client stays on
    // direct_login.jsp.
    QTest::newRow("direct to another host") << "direct_login.jsp?direct=http://example.com/&" + login << 400
                                            << "/direct_login.jsp" << QString();
    QTest::newRow("direct to protocol-relative") << "direct_login.jsp?direct=//example.com/&" + login << 400
                                                 << "/direct_login.jsp" << QString();
    QTest::newRow("direct upwards") << "direct_login.jsp?direct=SYSTEMFILES/../../users.json&" + login << 400
                                    << "/direct_login.jsp" << QString();
    QTest::newRow("direct without target") << "direct_login.jsp?" + login << 400 << "/direct_login.jsp" << QString();
    // A function page without the login query asks for a login. With recID= and the login query,
    // it shows its content instead.
    QTest::newRow("function page needs login") << "SYSTEMFILES/Forum/ForumList.jsp" << 200
                                               << "/SYSTEMFILES/Forum/ForumList.jsp" << QStringLiteral("请先登录");
    QTest::newRow("function page logs in") << "SYSTEMFILES/Forum/ForumList.jsp?recID=&" + login << 200
                                           << "/SYSTEMFILES/Forum/ForumList.jsp" << QStringLiteral("BBS论坛");
}

void TestOaDemoServer::loginAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(QString, finalPath);
    QFETCH(QString, mustContain);
    Client client;
    // TolerantMode lets the second, unencoded '?' through exactly as written.
    const Answer a = client.get(QUrl(server_.baseAddress() + address, QUrl::TolerantMode));
    QCOMPARE(a.status, status);
    // finalUrl is the reply's URL once any redirects have been followed. Path and query are joined
    // again so they can be compared with finalPath as a prefix.
    const QString shown = a.finalUrl.path() + (a.finalUrl.hasQuery() ? QLatin1Char('?') + a.finalUrl.query() : QString());
    QVERIFY2(shown.startsWith(finalPath), qPrintable(shown));
    if (!mustContain.isEmpty())
        QVERIFY2(a.text().contains(mustContain), qPrintable(a.text().left(600)));
    // No page, whether it accepts or refuses the login, echoes the password digest.
    QVERIFY(!a.body.contains(demoDigest));
}

void TestOaDemoServer::sessionCookieCarriesTheLogin()
{
    Client client;
    const QString login = QString::fromLatin1(loginQuery(26, lisiDigest));
    // This page starts the session. The pages fetched after it carry no login query, only the
    // Client's cookies.
    QVERIFY(client.get(server_.url(QStringLiteral("oalogin.jsp?") + login)).text().contains(QStringLiteral("李四")));
    const Answer page = client.get(server_.url(QStringLiteral("SYSTEMFILES/skins/PerApp.jsp")));
    QVERIFY(page.text().contains(QStringLiteral("当前用户：李四")));
    const Answer start = client.get(server_.url(QStringLiteral("index.jsp")));
    QVERIFY(start.text().contains(QStringLiteral("欢迎您，李四")));
    // The start page offers the valid functions of the list and not the hidden one.
    QVERIFY(start.text().contains(QStringLiteral("通知公告")));
    // The function marked valid=0 in sysclient.ini does not appear.
    QVERIFY(!start.text().contains(QStringLiteral("会议管理")));
}

void TestOaDemoServer::everyListedPageShowsTheUser()
{
    // The function pages, the companions' forms and the shortcut menu's targets.
    QFile file(DemoServer::defaultDataDir() + QStringLiteral("/pages.json"));
    // pages.json maps each page path to its title. The listed paths must all be present in it, and
    // then every page it names is fetched.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject pages = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("pages")).toObject();
    for (const QString &path : {QStringLiteral("SYSTEMFILES/EntInfo.jsp"), QStringLiteral("SYSTEMFILES/skins/PerApp.jsp"),
                                QStringLiteral("SYSTEMFILES/Email/Send.jsp"), QStringLiteral("SYSTEMFILES/FlowWork/StartFlow.jsp"),
                                QStringLiteral("SYSTEMFILES/Pigeonhole/DocManageFrame.jsp"),
                                QStringLiteral("SYSTEMFILES/FlowWork/MyDaiBanFrame.jsp"),
                                QStringLiteral("SYSTEMFILES/Search/appSeachindex.jsp"),
                                QStringLiteral("SYSTEMFILES/duchaduban/sysletter/sysletterFrame.jsp"),
                                QStringLiteral("SYSTEMFILES/Forum/ForumList.jsp"), QStringLiteral("SYSTEMFILES/Email/MailList.jsp")})
        QVERIFY2(pages.contains(path), qPrintable(path));
    Client client;
    // The login is as zhaoyun, whose 15-character name makes every page's current-user line carry
    // the longest name in these tests.
    QVERIFY(client.get(server_.url(QStringLiteral("oalogin.jsp?") + QString::fromLatin1(loginQuery(27, "a0f48def3856f5f4b667039a463fe3d0"))))
                .text().contains(QStringLiteral("市场营销部华东区域销售业务主管")));
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        const Answer a = client.get(server_.url(it.key()));
        QCOMPARE(a.status, 200);
        // The title is HTML-escaped before the search, matching the form in which the page prints
        // it.
        QVERIFY2(a.text().contains(QStringLiteral("<h1>%1</h1>").arg(it.value().toString().toHtmlEscaped())), qPrintable(it.key()));
        QVERIFY(a.text().contains(QStringLiteral("当前用户：市场营销部华东区域销售业务主管（zhaoyun）")));
    }
}

void TestOaDemoServer::functionList()
{
    Client client;
    const Answer a = client.get(server_.url(QStringLiteral("sysclient.ini")));
    QCOMPARE(a.status, 200);
    QFile master(DemoServer::defaultDataDir() + QStringLiteral("/sysclient.ini"));
    QVERIFY(master.open(QIODevice::ReadOnly));
    // The function list is served byte for byte from the data folder's own copy.
    QCOMPARE(a.body, master.readAll());

    const QString text = a.text();
    QVERIFY(text.contains(QStringLiteral("[menu]")));
    QVERIFY(text.contains(QStringLiteral("[mivomin]")));
    QVERIFY(text.contains(QStringLiteral("fun12=")));
    // Exactly one function is marked hidden.
    QCOMPARE(text.count(QStringLiteral("valid=0")), 1);
    QVERIFY(text.count(QStringLiteral("position=1")) >= 2);
    // Each of the three sections' paths must end in '?' or '&', so that a client can append recID
    // and the login query directly.
    const QRegularExpression section(QStringLiteral("\\[(bulletin|email|documents)\\]\\r\\npath=([^\\r\\n]*)"));
    int sections = 0;
    for (auto it = section.globalMatch(text); it.hasNext(); ++sections) {
        const auto m = it.next();
        const QString path = m.captured(2);
        QVERIFY2(path.endsWith(QLatin1Char('?')) || path.endsWith(QLatin1Char('&')), qPrintable(path));
        if (m.captured(1) == QLatin1String("bulletin"))
            QVERIFY(path.contains(QStringLiteral("InfoShowbody")));
        // The pages the list names exist, for the bulletin also the form the link tool opens.
        Client viewer;
        const QString login = QString::fromLatin1(loginQuery(25, demoDigest));
        // recID= and the login query are appended the way a client appends them; TolerantMode
        // keeps any '?' inside path as written.
        QCOMPARE(viewer.get(QUrl(server_.baseAddress() + path + "recID=&" + login, QUrl::TolerantMode)).status, 200);
        // For the bulletin, swapping InfoShowbody for PutInfo names its form page. For the other
        // sections the replace changes nothing, so the same page is fetched twice.
        const QString form = QString(path).replace(QStringLiteral("InfoShowbody"), QStringLiteral("PutInfo"));
        QCOMPARE(viewer.get(QUrl(server_.baseAddress() + form + "recID=&" + login, QUrl::TolerantMode)).status, 200);
    }
    QCOMPARE(sections, 3);
}

void TestOaDemoServer::upload_data()
{
    QTest::addColumn<QByteArray>("userId");
    QTest::addColumn<QByteArray>("psw");
    QTest::addColumn<QByteArray>("typeId");
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("kind");   // empty: refused

    QTest::newRow("bulletin from the link tool, both parts") << QByteArray("25") << demoDigest << QByteArray("4")
                                                             << true << true << "bulletin";
    QTest::newRow("mail, body only") << QByteArray("25") << demoDigest << QByteArray("5") << true << false << "mail";
    QTest::newRow("document, attachment only") << QByteArray("26") << lisiDigest << QByteArray("2") << false << true
                                               << "document";
    // Even with neither body nor attachment, the upload is stored as a record.
    QTest::newRow("no parts but the fields") << QByteArray("25") << demoDigest << QByteArray("0") << false << false
                                             << "bulletin";
    QTest::newRow("empty password, short digest") << QByteArray("28") << emptyShort << QByteArray("1") << true << false
                                                  << "mail";
    QTest::newRow("empty password, plain MD5") << QByteArray("28") << emptyDigest << QByteArray("1") << true << false
                                               << "mail";
    QTest::newRow("wrong password") << QByteArray("25") << lisiDigest << QByteArray("4") << true << true << QString();
    QTest::newRow("unknown user") << QByteArray("99") << demoDigest << QByteArray("4") << true << false << QString();
    // An upload's UserID is the bare id. With the 10000 offset used in login addresses it is
    // refused.
    QTest::newRow("user id with offset") << QByteArray("10025") << demoDigest << QByteArray("4") << false << false
                                         << QString();
    QTest::newRow("unknown type") << QByteArray("25") << demoDigest << QByteArray("9") << true << false << QString();
    QTest::newRow("type not a number") << QByteArray("25") << demoDigest << QByteArray("x") << true << false
                                       << QString();
    // In this row the UserID part is left out entirely, not sent empty.
    QTest::newRow("no user id") << QByteArray() << demoDigest << QByteArray("4") << true << false << QString();
}

void TestOaDemoServer::upload()
{
    QFETCH(QByteArray, userId);
    QFETCH(QByteArray, psw);
    QFETCH(QByteArray, typeId);
    QFETCH(bool, withBody);
    QFETCH(bool, withFile);
    QFETCH(QString, kind);

    const QByteArray html = gbk(QStringLiteral("<html><head><title>t</title></head><body><p>季度报告正文</p>"
                                               "<script>document.title='x'</script></body></html>\r\n"));
    // The length argument takes the literal's first 24 bytes, and 100 repetitions make an
    // attachment of 2400 bytes.
    const QByteArray doc = QByteArray("\xd0\xcf\x11\xe0 word document bytes ", 24).repeated(100);
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    if (!userId.isEmpty())
        multi->append(textPart("UserID", userId));
    multi->append(textPart("PSW", psw));
    multi->append(textPart("TrueName", gbk(QStringLiteral("季度报告.doc"))));
    if (withBody)
        multi->append(filePart("FileHTML", QStringLiteral("/tmp/2405060930.html"), {}, html));
    multi->append(textPart("TypeID", typeId));
    if (withFile)
        multi->append(filePart("FileName", QStringLiteral("/home/u/文档/季度报告.doc"), "application/msword", doc));

    Client client;
    const Answer a = client.post(server_.url(QStringLiteral("SYSTEMFILES/message/uploadfile.jsp")), multi);
    QCOMPARE(a.status, 200);
    QVERIFY(a.contentType.toLower().contains("charset=gbk"));
    bool isNumber = false;
    const int recId = a.body.trimmed().toInt(&isNumber);
    // A refusal is any non-empty text that is not a number.
    if (kind.isEmpty()) {
        QVERIFY2(!isNumber, a.body.constData());
        QVERIFY(!a.body.trimmed().isEmpty());
        return;
    }
    QVERIFY2(isNumber && recId > 0, qPrintable(a.text()));

    // The record is on disk below the uploads folder, as sent.
    const QString dir = server_.uploadsDir() + QLatin1Char('/') + QString::number(recId);
    QVERIFY(QFile::exists(dir + QStringLiteral("/record.json")));
    if (withBody) {
        QFile body(dir + QStringLiteral("/body.html"));
        QVERIFY(body.open(QIODevice::ReadOnly));
        QCOMPARE(body.readAll(), html);
    }
    if (withFile) {
        QFile file(dir + QStringLiteral("/files/季度报告.doc"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), doc);
    }

    // The form page opened with recID= shows the record to its uploader.
    const QString login = QString::fromLatin1(loginQuery(userId.toInt(), psw));
    // The record is opened through the bulletin form whatever its type, and it is shown to the
    // account that uploaded it.
    const Answer page = client.get(server_.url(QStringLiteral("SYSTEMFILES/Bulletin/PutInfo.jsp?recID=%1&%2")
                                                   .arg(recId).arg(login)));
    QCOMPARE(page.status, 200);
    const QString text = page.text();
    QVERIFY2(text.contains(QStringLiteral("季度报告.doc")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<td class=\"recid\">%1</td>").arg(recId)));
    // The body's paragraph appears exactly when a body was sent.
    QCOMPARE(text.contains(QStringLiteral("<p>季度报告正文</p>")), withBody);
    QVERIFY(page.contentType.size() > 0);
    const QRegularExpression link(QStringLiteral("href=\"/(SYSTEMFILES/message/attachment\\.jsp\\?recID=\\d+)\""));
    const auto m = link.match(text);
    // An attachment link appears exactly when a file was sent, and downloading it returns the sent
    // bytes.
    QCOMPARE(m.hasMatch(), withFile);
    if (withFile) {
        const Answer download = client.get(server_.url(m.captured(1)));
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body, doc);
    }
}

void TestOaDemoServer::uploadedRecordIsShownToItsOwnerOnly()
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(textPart("UserID", "25"));
    multi->append(textPart("PSW", demoDigest));
    multi->append(textPart("TrueName", "secret.doc"));
    multi->append(textPart("TypeID", "5"));
    // The file is named by a Windows path with backslashes.
    multi->append(filePart("FileName", QStringLiteral("C:\\docs\\secret.doc"), "application/msword", "top secret"));
    Client owner;
    const QByteArray recId = owner.post(server_.url(QStringLiteral("SYSTEMFILES/message/uploadfile.jsp")), multi)
                                 .body.trimmed();
    QVERIFY(recId.toInt() > 0);
    // A Windows path names the file by its last component.
    QVERIFY(QFile::exists(server_.uploadsDir() + "/" + recId + "/files/secret.doc"));

    Client other;
    const QString login = QString::fromLatin1(loginQuery(26, lisiDigest));
    // Another user who asks for the record through the mail form gets only the "does not exist"
    // text.
    const Answer page = other.get(server_.url("SYSTEMFILES/Email/Send.jsp?recID=" + recId + "&" + login));
    QVERIFY(!page.text().contains(QStringLiteral("secret.doc")));
    QVERIFY(page.text().contains(QStringLiteral("不存在")));
    // The attachment link answers 404 to a session that does not own the record and never returns
    // its content.
    const Answer file = other.get(server_.url("SYSTEMFILES/message/attachment.jsp?recID=" + recId));
    QCOMPARE(file.status, 404);
    QVERIFY(!file.body.contains("top secret"));
    Client nobody;
    QVERIFY(!nobody.get(server_.url("SYSTEMFILES/message/attachment.jsp?recID=" + recId)).body.contains("top secret"));
    // A recID that is not a number gets the same "does not exist" answer.
    QVERIFY(other.get(server_.url(QStringLiteral("SYSTEMFILES/Email/Send.jsp?recID=abc&") + login))
                .text().contains(QStringLiteral("不存在")));
}

void TestOaDemoServer::uploadStreamsLargeFileToDisk()
{
    // Larger than any buffer of the server; written to a file and sent from it.
    QTemporaryDir work;
    // The file lives in a temporary folder that is removed when work goes out of scope at the end
    // of the test.
    const QString path = work.filePath(QStringLiteral("big.bin"));
    QFile big(path);
    QVERIFY(big.open(QIODevice::WriteOnly));
    // The block is filled with a byte pattern. Its first byte is set per block, which makes the 64
    // blocks differ, so a missing, repeated or reordered block changes the digest.
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    QCryptographicHash sent(QCryptographicHash::Md5);
    for (int i = 0; i < 64; ++i) {
        block[0] = char(i);
        big.write(block);
        sent.addData(block);
    }
    big.close();

    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(textPart("UserID", "25"));
    multi->append(textPart("PSW", demoDigest));
    multi->append(textPart("TrueName", "big.bin"));
    multi->append(textPart("TypeID", "2"));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"FileName\"; filename=\"" + path.toUtf8() + "\"");
    // The file is parented to the multipart, so it lives as long as the upload and is read from
    // disk while the upload is sent.
    auto *file = new QFile(path, multi);
    QVERIFY(file->open(QIODevice::ReadOnly));
    filePart.setBodyDevice(file);
    multi->append(filePart);
    Client client;
    const QByteArray recId = client.post(server_.url(QStringLiteral("SYSTEMFILES/message/uploadfile.jsp")), multi)
                                 .body.trimmed();
    QVERIFY2(recId.toInt() > 0, recId.constData());
    QFile stored(server_.uploadsDir() + "/" + recId + "/files/big.bin");
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // 64 blocks of 1 MiB make 67108864 bytes, the size the log must report.
    QCOMPARE(stored.size(), qint64(64) * 1024 * 1024);
    QCryptographicHash got(QCryptographicHash::Md5);
    QVERIFY(got.addData(&stored));
    QCOMPARE(got.result(), sent.result());
    // The log names the file and its size, not its bytes.
    const QByteArray log = server_.received(QStringLiteral("uploadfile.jsp"));
    QVERIFY(log.contains("size=67108864"));
    // A log entry under 1 MiB for a 64 MiB upload shows that the file's bytes were left out of it.
    QVERIFY(log.size() < 1024 * 1024);
}

void TestOaDemoServer::cutOffUploadStoresNothing()
{
    // This server is started only for this test, so its uploads folder starts empty and the check
    // for no entries below is exact.
    DemoServer own;
    QVERIFY2(own.start(), qPrintable(own.errorString()));
    const QByteArray boundary = "----cutoff";
    QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"UserID\"\r\n\r\n25\r\n"
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"PSW\"\r\n\r\n" + demoDigest + "\r\n"
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"TypeID\"\r\n\r\n4\r\n"
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"FileName\"; filename=\"/tmp/a.doc\"\r\n\r\n"
        + QByteArray(5000, 'x');
    // Content-Length promises 100000 bytes more than are sent. The socket then closes, cutting the
    // upload off inside the file part.
    const QByteArray head = "POST /SYSTEMFILES/message/uploadfile.jsp HTTP/1.1\r\nHost: x\r\n"
                            "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n"
                            "Content-Length: " + QByteArray::number(body.size() + 100000) + "\r\n\r\n";
    {
        // The socket is scoped to this block, so it is closed and gone before the server's
        // handling is checked.
        QTcpSocket socket;
        socket.connectToHost(own.baseUrl().host(), quint16(own.baseUrl().port()));
        QVERIFY(socket.waitForConnected(10000));
        socket.write(head + body);
        while (socket.bytesToWrite() > 0)
            QVERIFY(socket.waitForBytesWritten(10000));
        socket.disconnectFromHost();
    }
    // The log records the server's answer line. Waiting for it shows that the cut-off request has
    // been fully handled.
    QTRY_VERIFY_WITH_TIMEOUT(own.received(QStringLiteral("uploadfile.jsp")).contains("answer:"), 20000);
    // The logged answer is not a record number beginning with 1.
    QVERIFY(!own.received(QStringLiteral("uploadfile.jsp")).contains("answer: 1"));
    // Nothing of it stays, and the server still serves.
    QDir uploads(own.uploadsDir());
    QVERIFY2(uploads.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
             qPrintable(uploads.entryList().join(',')));

    // A body whose closing boundary never comes is refused as well.
    const QByteArray unterminated = "POST /SYSTEMFILES/message/uploadfile.jsp HTTP/1.1\r\nHost: x\r\n"
                                    "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n"
                                    "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
        + body;
    // This time the whole promised body arrives, but it ends without the closing boundary;
    // Connection: close makes the server end the exchange.
    const QByteArray answer = rawExchange(own.baseUrl(), unterminated);
    // The body after the head must not start with 1.
    QVERIFY2(!answer.contains("\r\n\r\n1"), answer.constData());
    QVERIFY(uploads.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // After both cut-off uploads, the server still answers an ordinary login.
    Client client;
    QCOMPARE(client.post(own.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), account("demo", demoDigest)).status,
             200);
    QVERIFY(own.stop());
}

void TestOaDemoServer::longFileNamesAreCutAtACharacter_data()
{
    QTest::addColumn<QString>("name");        // as the client names the file
    QTest::addColumn<QString>("extension");   // kept after the cut

    // 100 characters of three UTF-8 bytes each, plus ".doc", make 304 bytes, over the 255-byte
    // limit.
    QTest::newRow("100 Chinese characters") << QString(100, QChar(0x62a5)) + QStringLiteral(".doc") << ".doc";
    // Each character outside the BMP takes four UTF-8 bytes, so 70 of them plus ".xls" make 284
    // bytes.
    QTest::newRow("characters outside the BMP") << QString(QStringLiteral("\U0001F4C4")).repeated(70) + QStringLiteral(".xls")
                                                << ".xls";
    // 2 + 83 × 3 + 4 = 255 bytes, exactly at the limit, so nothing may be cut.
    QTest::newRow("mixed, 255 bytes exactly") << QStringLiteral("ab") + QString(83, QChar(0x6587)) + QStringLiteral(".doc")
                                              << ".doc";
    // 300 ASCII bytes with no extension to keep.
    QTest::newRow("long ASCII without extension") << QString(300, QLatin1Char('n')) << QString();
}

void TestOaDemoServer::longFileNamesAreCutAtACharacter()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(textPart("UserID", "25"));
    multi->append(textPart("PSW", demoDigest));
    multi->append(textPart("TypeID", "2"));
    // The name sits below a folder, so the server must take the last component before it cuts.
    multi->append(filePart("FileName", QStringLiteral("/home/u/") + name, "application/msword", "content"));
    Client client;
    const Answer a = client.post(server_.url(QStringLiteral("SYSTEMFILES/message/uploadfile.jsp")), multi);
    bool isNumber = false;
    const int recId = a.body.trimmed().toInt(&isNumber);
    QVERIFY2(isNumber, qPrintable(a.text()));

    const QStringList stored = QDir(server_.uploadsDir() + QStringLiteral("/%1/files").arg(recId)).entryList(QDir::Files);
    QCOMPARE(stored.size(), 1);
    const QString kept = stored.constFirst();
    QVERIFY2(kept.toUtf8().size() <= 255, qPrintable(QString::number(kept.toUtf8().size())));
    // Whole characters only, from the front of the name, and the extension stays.
    QCOMPARE(QString::fromUtf8(kept.toUtf8()), kept);
    // The stored name is round-tripped through UTF-8 and must contain no replacement character,
    // which would appear if a character had been split.
    QVERIFY(!kept.contains(QChar::ReplacementCharacter));
    QVERIFY(kept.endsWith(extension));
    const QString stem = kept.chopped(extension.size());
    QVERIFY(name.startsWith(stem));
    // A name within 255 bytes must be kept unchanged. A longer one must be cut to more than 251
    // bytes. For example, for the ".doc" name of 304 bytes, 251 bytes of stem hold 83 whole
    // characters (249 bytes), and with ".doc" that gives 253.
    QVERIFY(name.toUtf8().size() <= 255 ? kept == name : kept.toUtf8().size() > 255 - 4);
    // The record's attachmentName must match the name of the stored file.
    QCOMPARE(server_.storedRecord(QByteArray::number(recId)).value(QStringLiteral("attachmentName")).toString(), kept);

    const QString login = QString::fromLatin1(loginQuery(25, demoDigest));
    const Answer download = client.get(server_.url(QStringLiteral("SYSTEMFILES/message/attachment.jsp?recID=%1&%2")
                                                       .arg(recId).arg(login)));
    QCOMPARE(download.status, 200);
    QCOMPARE(download.body, QByteArray("content"));
}

void TestOaDemoServer::hugeInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");   // prefix of the answer; empty: any refusal or a closed connection

    // A form of about 3 MiB must be answered 413 before the page handles it.
    const QByteArray bigForm = account("demo", demoDigest) + "&x=" + QByteArray(3 * 1024 * 1024, 'a');
    QTest::newRow("form body over the limit")
        << "POST /SYSTEMFILES/message/checkuser.jsp HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + QByteArray::number(bigForm.size()) + "\r\n\r\n" + bigForm
        << QByteArray("HTTP/1.1 413");
    // An address with a 20000-digit id must be answered 414.
    QTest::newRow("address over the limit")
        << "GET /oalogin.jsp?userid=" + QByteArray(20000, '1') + " HTTP/1.1\r\nHost: x\r\n\r\n" << QByteArray("HTTP/1.1 414");
    // One header line of 20000 bytes. Either a refusal or a closed connection passes.
    QTest::newRow("header line over the limit")
        << "GET /oalogin.jsp HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(20000, 'h') + "\r\n\r\n" << QByteArray();
    QByteArray manyFields = "GET /oalogin.jsp HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 200; ++i)
        manyFields += "X-Field-" + QByteArray::number(i) + ": value\r\n";
    // 200 header fields must be answered 431.
    QTest::newRow("header fields over the count") << manyFields + "\r\n" << QByteArray("HTTP/1.1 431");
    QByteArray bigHead = "GET /oalogin.jsp HTTP/1.1\r\nHost: x\r\n";
    // Twelve lines of about 4 KB each are small one by one, but together make a head of about 48
    // KB, which must be refused with 431.
    for (int i = 0; i < 12; ++i)
        bigHead += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(4000, 'h') + "\r\n";
    QTest::newRow("header block over the size") << bigHead + "\r\n" << QByteArray("HTTP/1.1 431");
    QByteArray floodHead = "GET /oalogin.jsp HTTP/1.1\r\nHost: x\r\n";
    // 4096 - 11 makes each line exactly 4096 bytes once "X-Flood: " (9 bytes) and the line end (2)
    // are added. 2000 lines come to about 8 MB of head.
    for (int i = 0; i < 2000; ++i)
        floodHead += "X-Flood: " + QByteArray(4096 - 11, 'f') + "\r\n";
    QTest::newRow("2,000 header lines of 4 KiB") << floodHead + "\r\n" << QByteArray();
    // Fifteen bytes that form no HTTP request line, ending in a blank line.
    QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15) << QByteArray();

    const QByteArray boundary = "b0undary";
    // A well-formed upload except for a 200000-byte text field. Its refusal is a 200 page whose
    // body is not a number.
    QByteArray longField = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"UserID\"\r\n\r\n25\r\n"
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"PSW\"\r\n\r\n" + demoDigest + "\r\n"
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"TrueName\"\r\n\r\n" + QByteArray(200000, 'n') + "\r\n"
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"TypeID\"\r\n\r\n4\r\n--" + boundary + "--\r\n";
    QTest::newRow("upload text field over the limit")
        << "POST /SYSTEMFILES/message/uploadfile.jsp HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary="
            + boundary + "\r\nContent-Length: " + QByteArray::number(longField.size()) + "\r\n\r\n" + longField
        << QByteArray("HTTP/1.1 200");
    QTest::newRow("multipart without boundary")
        << QByteArray("POST /SYSTEMFILES/message/uploadfile.jsp HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data\r\n"
                      "Content-Length: 4\r\n\r\nabcd")
        << QByteArray("HTTP/1.1 200");
    QTest::newRow("upload that is no multipart")
        << QByteArray("POST /SYSTEMFILES/message/uploadfile.jsp HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                      "Content-Length: 4\r\n\r\nabcd")
        << QByteArray("HTTP/1.1 200");
}

void TestOaDemoServer::hugeInputIsRefused()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    QVERIFY(server_.clearReceived());
    const QByteArray answer = rawExchange(server_.baseUrl(), request);
    if (!statusLine.isEmpty())
        QVERIFY2(answer.startsWith(statusLine), answer.left(200).constData());
    // No row may get a 2xx answer unless the row itself expects one.
    QVERIFY(!answer.startsWith("HTTP/1.1 2") || statusLine.startsWith("HTTP/1.1 2"));
    // No record number for any of them, and the server lives on.
    const qsizetype head = answer.indexOf("\r\n\r\n");
    // head is -1 when no blank line arrived, as with a closed connection; the check below accepts
    // that case.
    bool isNumber = false;
    answer.mid(head + 4).trimmed().toInt(&isNumber);
    // Whatever the answer, its body must not be a record number.
    QVERIFY(head < 0 || !isNumber);
    // A head over the limits never reaches the pages or the request log.
    if (statusLine == "HTTP/1.1 431" || request.contains("X-Flood:"))
        QCOMPARE(server_.received(), QByteArray());
    // The server must still answer an ordinary login after every row.
    Client client;
    QCOMPARE(client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), account("demo", demoDigest)).body,
             gbk(QStringLiteral("25;演示用户")));
}

void TestOaDemoServer::pathsOutsideTheDataFolder_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("served");

    // Only the real static page may be served. Every other row asks, in a different way, for a
    // file outside www or one of the data files.
    QTest::newRow("static page") << QByteArray("/help.html") << true;
    QTest::newRow("dot dot") << QByteArray("/../users.json") << false;
    QTest::newRow("dot dot below www") << QByteArray("/www/../users.json") << false;
    QTest::newRow("encoded dot dot") << QByteArray("/%2e%2e/%2e%2e/etc/passwd") << false;
    QTest::newRow("encoded slash") << QByteArray("/..%2f..%2fetc%2fpasswd") << false;
    QTest::newRow("backslash") << QByteArray("/..\\users.json") << false;
    QTest::newRow("data file itself") << QByteArray("/users.json") << false;
    // outside.txt and updir are links inside www, made below, that lead out of it.
    QTest::newRow("link out of www") << QByteArray("/outside.txt") << false;
    QTest::newRow("link to a folder out of www") << QByteArray("/updir/users.json") << false;
    QTest::newRow("nul byte") << QByteArray("/help.html%00.jsp") << false;
}

void TestOaDemoServer::pathsOutsideTheDataFolder()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, served);
    // A copy of the data folder whose www/ holds links to files outside it.
    QTemporaryDir data;
    // Only the plain files of the data folder are copied. www/ receives just help.html.
    for (const QString &name : QDir(DemoServer::defaultDataDir()).entryList(QDir::Files))
        QVERIFY(QFile::copy(DemoServer::defaultDataDir() + "/" + name, data.filePath(name)));
    QVERIFY(QDir(data.path()).mkdir(QStringLiteral("www")));
    QVERIFY(QFile::copy(DemoServer::defaultDataDir() + "/www/help.html", data.filePath(QStringLiteral("www/help.html"))));
    QFile secret(data.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET-OUTSIDE-WWW");
    secret.close();
    // outside.txt links to a file outside www, and updir links to the data folder itself.
    QVERIFY(QFile::link(data.filePath(QStringLiteral("secret.txt")), data.filePath(QStringLiteral("www/outside.txt"))));
    QVERIFY(QFile::link(data.path(), data.filePath(QStringLiteral("www/updir"))));

    DemoServer own;
    // start gets no options and the copied folder as its data folder.
    QVERIFY2(own.start({}, data.path()), qPrintable(own.errorString()));
    const QByteArray answer = rawExchange(own.baseUrl(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QCOMPARE(answer.startsWith("HTTP/1.1 200"), served);
    // None of the answers may carry the secret text, a users file field, or a line of a system
    // password file.
    QVERIFY(!answer.contains("SECRET-OUTSIDE-WWW"));
    QVERIFY(!answer.contains("password_md5"));
    QVERIFY(!answer.contains("root:"));
    QVERIFY(own.stop());
}

void TestOaDemoServer::faults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bodySize");   // -1: not checked

    QTest::newRow("500") << "500" << QString() << 500 << qint64(-1);
    // garbage without an argument answers 512 bytes; with an argument, that many bytes.
    QTest::newRow("garbage") << "garbage" << QString() << 200 << qint64(512);
    QTest::newRow("garbage of a given size") << "garbage" << "40" << 200 << qint64(40);
    // close drops the connection, so there is no status (0) and no body.
    QTest::newRow("close") << "close" << QString() << 0 << qint64(0);
    QTest::newRow("big body") << "big" << QString() << 200 << qint64(50) * 1024 * 1024;
    // A delay of 1500 ms, after which the page answers normally.
    QTest::newRow("delay") << "delay" << "1500" << 200 << qint64(-1);
}

void TestOaDemoServer::faults()
{
    QFETCH(QString, kind);
    QFETCH(QString, arg);
    QFETCH(int, status);
    QFETCH(qint64, bodySize);
    // The fault applies to checkuserhints.jsp only; cleanup clears it after every row.
    QVERIFY2(server_.setFault(QStringLiteral("SYSTEMFILES/message/checkuserhints.jsp"), kind, arg),
             qPrintable(server_.errorString()));

    Client client;
    const QUrl page = server_.url(QStringLiteral("SYSTEMFILES/message/checkuserhints.jsp?tempID=1"));
    QElapsedTimer clock;
    clock.start();
    const Answer a = client.post(page, account("lisi", lisiDigest));
    QCOMPARE(a.status, status);
    if (bodySize >= 0)
        QCOMPARE(qint64(a.body.size()), bodySize);
    if (kind == QLatin1String("close"))
        QVERIFY(a.error != QNetworkReply::NoError);
    if (kind == QLatin1String("garbage")) {
        bool isNumber = false;
        a.body.trimmed().toInt(&isNumber);
        QVERIFY(!isNumber);
    }
    if (kind == QLatin1String("delay")) {
        QVERIFY(clock.elapsed() >= 1400);   // never sooner than ordered
        // After the delay comes the normal count answer, which is 0 for lisi.
        QCOMPARE(a.body, QByteArray("0"));
    }
    // Other pages keep answering normally meanwhile.
    QCOMPARE(client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), account("lisi", lisiDigest)).body,
             gbk(QStringLiteral("26;李四")));
}

void TestOaDemoServer::faultCountAndClear()
{
    Client client;
    const QUrl page = server_.url(QStringLiteral("sysclient.ini"));
    // '*' matches every page. The count of 2 covers exactly two requests across different pages,
    // so the third request gets 200.
    QVERIFY(server_.setFault(QStringLiteral("*"), QStringLiteral("500"), {}, 2));
    QCOMPARE(client.get(page).status, 500);
    QCOMPARE(client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), account("demo", demoDigest)).status,
             500);
    QCOMPARE(client.get(page).status, 200);

    // Without a count, the fault lasts until the "none" kind lifts it.
    QVERIFY(server_.setFault(QStringLiteral("sysclient.ini"), QStringLiteral("500")));
    QCOMPARE(client.get(page).status, 500);
    QCOMPARE(client.get(page).status, 500);
    QVERIFY(server_.setFault(QStringLiteral("sysclient.ini"), QStringLiteral("none")));
    QCOMPARE(client.get(page).status, 200);

    // With close on the upload page, the client sees a network error and no body.
    QVERIFY(server_.setFault(QStringLiteral("SYSTEMFILES/message/uploadfile.jsp"), QStringLiteral("close")));
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(textPart("UserID", "25"));
    multi->append(textPart("PSW", demoDigest));
    multi->append(textPart("TypeID", "4"));
    const Answer upload = client.post(server_.url(QStringLiteral("SYSTEMFILES/message/uploadfile.jsp")), multi);
    QVERIFY(upload.error != QNetworkReply::NoError);
    QVERIFY(upload.body.isEmpty());
    QVERIFY(server_.clearFaults());
    QCOMPARE(client.get(page).status, 200);
}

void TestOaDemoServer::faultFromCommandLine()
{
    DemoServer own;
    // --fault takes page=kind, with ':' before any argument: here, 16 bytes of garbage on
    // checkuser.jsp and 500 on oalogin.jsp.
    QVERIFY2(own.start({QStringLiteral("--fault"), QStringLiteral("checkuser.jsp=garbage:16"), QStringLiteral("--fault"),
                        QStringLiteral("oalogin.jsp=500")}),
             qPrintable(own.errorString()));
    Client client;
    const Answer check = client.post(own.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), account("demo", demoDigest));
    QCOMPARE(check.body.size(), 16);
    QVERIFY(!check.body.contains("25;"));
    QCOMPARE(client.get(own.url(QStringLiteral("oalogin.jsp"))).status, 500);
    // A page with no fault order answers as usual.
    QCOMPARE(client.get(own.url(QStringLiteral("sysclient.ini"))).status, 200);
    QVERIFY(own.stop());
}

void TestOaDemoServer::errorOrderOnEachClientPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("postBody");   // empty: GET

    const QByteArray lisi = account("lisi", lisiDigest);
    QTest::newRow("login check") << "SYSTEMFILES/message/checkuser.jsp" << lisi;
    QTest::newRow("count") << "SYSTEMFILES/message/checkuserhints.jsp?tempID=1" << lisi;
    QTest::newRow("message list") << QString::fromLatin1("SYSTEMFILES/message/getuserhints.jsp?" + lisi + "&tempID=1")
                                  << QByteArray();
    QTest::newRow("function list") << "sysclient.ini" << QByteArray();
}

void TestOaDemoServer::errorOrderOnEachClientPage()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, postBody);
    // The fault is named by the bare file name. For
    // "SYSTEMFILES/message/getuserhints.jsp?Userno=…", everything from the '?' is cut off and the
    // part after the last '/' is kept, giving getuserhints.jsp.
    const QString fileName = page.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1);
    QVERIFY2(server_.setFault(fileName, QStringLiteral("500"), {}, 1), qPrintable(server_.errorString()));
    Client client;
    // Sends the same request each time it is called; an empty postBody means GET.
    const auto ask = [&] { return postBody.isEmpty() ? client.get(server_.url(page)) : client.post(server_.url(page), postBody); };
    const Answer failed = ask();
    QCOMPARE(failed.status, 500);
    QVERIFY(failed.contentType.toLower().contains("charset=gbk"));
    QVERIFY2(failed.body.contains(gbk(QStringLiteral("服务器内部错误。"))), qPrintable(failed.text()));
    // The order was for one request: the page answers again.
    const Answer again = ask();
    QCOMPARE(again.status, 200);
    QVERIFY(!again.body.contains(gbk(QStringLiteral("服务器内部错误。"))));
}

void TestOaDemoServer::delayOrderOutlastsAClientTimeOut()
{
    // A client that gives up on a delayed login check frees the server; the next
    // check answers at once.
    QVERIFY(server_.clearReceived());
    // A delay of 600000 ms, ten minutes, for one request only.
    QVERIFY(server_.setFault(QStringLiteral("checkuser.jsp"), QStringLiteral("delay"), QStringLiteral("600000"), 1));
    QNetworkAccessManager manager;
    QNetworkRequest request(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The client gives up after 1000 ms without data, long before the delay ends.
    request.setTransferTimeout(1000);
    const Answer timedOut = Client::finish(manager.post(request, account("demo", demoDigest)));
    // A transfer time-out ends the reply with OperationCanceledError.
    QCOMPARE(timedOut.error, QNetworkReply::OperationCanceledError);
    // The server logged exactly that one request.
    QCOMPARE(server_.received(QStringLiteral("checkuser.jsp")).count("=== "), 1);
    Client client;
    QCOMPARE(client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), account("demo", demoDigest)).body,
             gbk(QStringLiteral("25;演示用户")));
}

void TestOaDemoServer::delaysEndWhenClientsLeave()
{
    // Each waiting client holds one of the server's threads. Two waves that
    // together outnumber them pass only if the clients that hung up freed theirs.
    QVERIFY(server_.clearReceived());
    // Without a count, every oalogin.jsp request waits ten minutes, until the fault is cleared.
    QVERIFY(server_.setFault(QStringLiteral("oalogin.jsp"), QStringLiteral("delay"), QStringLiteral("600000")));
    // Opens size raw connections, each sending one oalogin.jsp request. Each connect and write
    // waits at most 10 s, and the sockets are returned so they stay open.
    const auto wave = [this](int size) {
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < size; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(server_.baseUrl().host(), quint16(server_.baseUrl().port()));
            socket->waitForConnected(10000);
            socket->write("GET /oalogin.jsp HTTP/1.1\r\nHost: x\r\n\r\n");
            socket->waitForBytesWritten(10000);
            clients.push_back(std::move(socket));
        }
        return clients;
    };
    auto first = wave(20);
    // All 20 requests of the first wave are in the log, so the server has read every one of them.
    QTRY_COMPARE_WITH_TIMEOUT(server_.received(QStringLiteral("oalogin.jsp")).count("=== "), 20, 30000);
    // abort drops each connection at once; the server must notice the hangup and free the thread
    // it held.
    for (auto &socket : first)
        socket->abort();
    auto second = wave(20);
    // The second wave's 20 requests reach the log only if the first wave's threads were freed.
    QTRY_COMPARE_WITH_TIMEOUT(server_.received(QStringLiteral("oalogin.jsp")).count("=== "), 40, 30000);
    for (auto &socket : second)
        socket->abort();
    // With the delay lifted, an ordinary login must answer 200.
    QVERIFY(server_.clearFaults());
    Client client;
    const Answer a = client.get(server_.url(QStringLiteral("oalogin.jsp?") + QString::fromLatin1(loginQuery(25, demoDigest))));
    QCOMPARE(a.status, 200);
}

void TestOaDemoServer::adminRefusesBadOrders_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("origin");

    QTest::newRow("message to unknown user") << "admin/message" << QByteArray("user=nobody&subject=x") << QByteArray();
    QTest::newRow("unknown fault kind") << "admin/fault" << QByteArray("page=x.jsp&kind=explode") << QByteArray();
    QTest::newRow("fault without page") << "admin/fault" << QByteArray("kind=500") << QByteArray();
    QTest::newRow("delay not a number") << "admin/fault" << QByteArray("page=x.jsp&kind=delay&arg=soon") << QByteArray();
    QTest::newRow("negative count") << "admin/fault" << QByteArray("page=x.jsp&kind=500&count=-1") << QByteArray();
    QTest::newRow("unknown order") << "admin/explode" << QByteArray() << QByteArray();
    // An order is refused when its Origin names another site, even though the order itself is
    // valid.
    QTest::newRow("order from another site") << "admin/message" << QByteArray("user=demo&subject=x")
                                             << QByteArray("http://evil.example");
}

void TestOaDemoServer::adminRefusesBadOrders()
{
    QFETCH(QString, order);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, origin);
    // A bare manager is used because Client has no way to set raw headers such as Origin.
    QNetworkAccessManager manager;
    QNetworkRequest req(server_.url(order));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    if (!origin.isEmpty())
        req.setRawHeader("Origin", origin);
    const Answer a = Client::finish(manager.post(req, body));
    // Every refusal is a 4xx or 5xx whose body starts with ERROR.
    QVERIFY2(a.status >= 400, qPrintable(QString::number(a.status)));
    QVERIFY(a.body.startsWith("ERROR"));
    // The refused order from the foreign Origin left nothing in the request log.
    QVERIFY(server_.received(QStringLiteral("evil")).isEmpty());
}

void TestOaDemoServer::receivedListsHeadersAndBodies()
{
    QVERIFY(server_.clearReceived());
    Client client;
    const QByteArray body = "Userno=" + gbk(QStringLiteral("张三")) + "&Psw=" + demoDigest;
    client.post(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), body);
    // The two requests are logged with method, path, headers and body.
    client.get(server_.url(QStringLiteral("sysclient.ini")));
    QVERIFY(server_.postMessage(QStringLiteral("demo"), QStringLiteral("a"), QStringLiteral("b")));

    const QByteArray all = server_.received();
    QVERIFY(all.contains("=== "));
    QVERIFY(all.contains("POST /SYSTEMFILES/message/checkuser.jsp"));
    QVERIFY(all.contains("Content-Type: application/x-www-form-urlencoded"));
    QVERIFY2(all.contains(body), all.constData());        // byte for byte, GBK included
    QVERIFY(all.contains("GET /sysclient.ini"));
    QVERIFY(!all.contains("admin/"));                     // orders are not part of it
    // Passing a page name filters the log down to that page's entries.
    const QByteArray filtered = server_.received(QStringLiteral("checkuser.jsp"));
    QVERIFY(filtered.contains(body));
    QVERIFY(!filtered.contains("sysclient.ini"));

    // The administration page itself is a GBK page.
    const Answer adminPage = client.get(server_.url(QStringLiteral("admin/")));
    // The administration page answers 200 in GBK.
    QCOMPARE(adminPage.status, 200);
    QVERIFY(adminPage.contentType.toLower().contains("charset=gbk"));
    QVERIFY(adminPage.text().contains(QStringLiteral("发送新消息")));
}

void TestOaDemoServer::requestLogStaysWithinItsBytes()
{
    // Forms of almost 1 MiB each, 16 MiB of them and more: the log keeps the newest
    // within its 16 MiB, every form it keeps whole.
    DemoServer own;
    // This server is started only for this test, so the shared server's log is neither filled nor
    // cut.
    QVERIFY2(own.start(), qPrintable(own.errorString()));
    Client client;
    const int posts = 20;
    // Noise, so that the log's answer is not compressed past what a client accepts.
    QByteArray noise(750 * 1000, Qt::Uninitialized);
    // The fixed seed, 7, makes the noise the same on every run.
    QRandomGenerator generator(7);
    // fillRange writes 32-bit words, so 750000 / 4 = 187500 words fill the buffer.
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    // Base64 of 750000 bytes is 1000000 characters, so each form is just under 1 MB, and 20 of
    // them exceed the 16 MiB log.
    const QByteArray filler = noise.toBase64(QByteArray::Base64UrlEncoding);
    for (int i = 0; i < posts; ++i) {
        const QByteArray marker = "&marker=" + QByteArray::number(i) + "&";
        const QByteArray form = account("demo", demoDigest) + marker + filler;
        QCOMPARE(client.post(own.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")), form).status, 200);
    }
    // Read plain and without the helper's short time-out: 16 MiB take a while to pass
    // on a busy machine.
    QNetworkRequest logRequest(own.url(QStringLiteral("admin/received")));
    // identity asks for an uncompressed answer.
    logRequest.setRawHeader("Accept-Encoding", "identity");
    QNetworkAccessManager manager;
    const QByteArray log = Client::finish(manager.get(logRequest)).body;
    // At least 12 whole entries must survive within 16 MiB.
    QVERIFY2(log.count("=== ") >= 12, log.left(200).constData());
    QVERIFY2(log.size() <= 16 * 1024 * 1024, qPrintable(QString::number(log.size())));
    QVERIFY(log.contains("&marker=" + QByteArray::number(posts - 1) + "&"));
    // The oldest form must have been dropped.
    QVERIFY(!log.contains("&marker=0&"));
    // Each kept entry carries its filler whole, so fillers and entries count the same.
    QCOMPARE(log.count(filler), log.count("=== "));
    QVERIFY(own.stop());
}

void TestOaDemoServer::waitingClientsDoNotStarveOthers_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<QByteArray>("sent");     // what each sends at once
    QTest::addColumn<bool>("trickle");        // then one byte more every second

    // More clients than the server has workers, each of which the old server let
    // hold a worker: heads that never end, connections that send nothing.
    QTest::newRow("heads sent a byte at a time") << 40 << QByteArray("GET /oalogin.jsp HTTP/1.1\r\nHost: x\r\nX-Slow: ")
                                                 << true;
    // 1000 connections that send nothing at all.
    QTest::newRow("idle connections") << 1000 << QByteArray() << false;
}

void TestOaDemoServer::waitingClientsDoNotStarveOthers()
{
    QFETCH(int, clients);
    QFETCH(QByteArray, sent);
    QFETCH(bool, trickle);
    // The open-file limit is raised to its hard maximum so that 1000 sockets can be opened in one
    // process.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    int connected = 0;
    for (int i = 0; i < clients; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        // On connecting, each socket is counted and sends its prefix. The lambda keeps the raw
        // pointer, which stays valid because moving the unique_ptr into the vector does not move
        // the socket.
        QObject::connect(socket.get(), &QTcpSocket::connected, [&connected, &sent, raw = socket.get()] {
            ++connected;
            raw->write(sent);
        });
        socket->connectToHost(server_.baseUrl().host(), quint16(server_.baseUrl().port()));
        waiting.push_back(std::move(socket));
    }
    // Every client must be connected before the ordinary request is made.
    QTRY_COMPARE_WITH_TIMEOUT(connected, clients, 60000);
    QTimer dripping;
    // Every second, each still-connected socket adds one byte to its unfinished head.
    QObject::connect(&dripping, &QTimer::timeout, [&waiting] {
        for (auto &socket : waiting)
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write("s");
    });
    if (trickle)
        dripping.start(1000);

    // A normal request is answered while they wait: none of them holds a worker.
    QNetworkAccessManager manager;
    // This request has its own 60-second limits, long enough for the server to be busy with the
    // waiting clients.
    QNetworkRequest request(server_.url(QStringLiteral("SYSTEMFILES/message/checkuser.jsp")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(60000);
    const Answer a = Client::finish(manager.post(request, account("demo", demoDigest)), 60000);
    QCOMPARE(a.body, gbk(QStringLiteral("25;演示用户")));

    // Every request has a deadline: a head that never ends is refused however
    // steadily it grows.
    if (trickle) {
        // Each trickling socket must end up either closed or with an answer waiting to be read.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(waiting.begin(), waiting.end(), [](const auto &socket) {
            return socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0;
        }), 60000);
        for (auto &socket : waiting) {
            const QByteArray answer = socket->readAll();
            // The only answer allowed is 408; an empty one means the server simply closed the
            // connection.
            QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 408"), answer.left(100).constData());
        }
    }
}

void TestOaDemoServer::stopsCleanlyWhileARequestWaits()
{
    DemoServer own;
    // "*=delay:600000" delays every page by ten minutes.
    QVERIFY2(own.start({QStringLiteral("--fault"), QStringLiteral("*=delay:600000")}), qPrintable(own.errorString()));
    Client client;
    QNetworkReply *waiting = client.startGet(own.url(QStringLiteral("oalogin.jsp")));
    // The request is logged before its delay starts. Waiting for the log entry makes sure stop
    // happens while the request is still waiting.
    QTRY_VERIFY_WITH_TIMEOUT(own.received(QStringLiteral("oalogin.jsp")).contains("GET /oalogin.jsp"), 20000);
    QVERIFY(own.stop());   // SIGTERM: ends with exit code 0 without waiting out the delay
    const Answer a = Client::finish(waiting, 20000);
    // With the server gone, the waiting client gets no 200.
    QVERIFY(a.status != 200);
}

void TestOaDemoServer::badCommandLineFails_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("bad fault order") << QStringList{QStringLiteral("--fault"), QStringLiteral("checkuser.jsp")};
    QTest::newRow("unknown fault kind") << QStringList{QStringLiteral("--fault"), QStringLiteral("x.jsp=melt")};
    QTest::newRow("missing data folder") << QStringList{QStringLiteral("--data"), QStringLiteral("/nonexistent/data")};
    QTest::newRow("port out of range") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")};
    // This is the port the shared server already listens on.
    QTest::newRow("port in use") << QStringList{QStringLiteral("--port"), QString::number(server_.baseUrl().port())};
}

void TestOaDemoServer::badCommandLineFails()
{
    QFETCH(QStringList, args);
    QProcess process;
    // The server program is run directly. For each bad command line it must exit non-zero, print
    // nothing to standard output, and explain itself on standard error.
    process.start(DemoServer::programPath(), args);
    QVERIFY(process.waitForFinished(20000));
    QVERIFY(process.exitCode() != 0);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(!process.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(TestOaDemoServer)
#include "tst_oa_demo_server.moc"

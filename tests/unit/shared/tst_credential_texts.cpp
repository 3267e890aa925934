/*
 * Tests the credential texts: requests built from a marker and a caption, and replies composed
 * from a CredentialReply and parsed into CompanionCredentials. It also covers the user status
 * lines derived from that state and the text of a speed sample. composeAndParse composes a reply
 * and parses the result, so the two functions must be inverse. The other parse cases feed
 * malformed, foreign or random text and check which fields it sets, clears or leaves. cleanup
 * restores the C locale because speedSampleFollowsTheLocale changes the default.
 */
#include "credential_texts.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

class TestCredentialTexts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void requests();
    void composeAndParse_data();
    void composeAndParse();
    void parseEdgeCases_data();
    void parseEdgeCases();
    void notAReplyChangesNothing();
    void replyOfAnyBytes();
    void statusTexts();
    void speedSample_data();
    void speedSample();
    void speedSampleFollowsTheLocale();
};

void TestCredentialTexts::cleanup()
{
    // Runs after each test function and data row, so the German default set below cannot reach the
    // decimal-point rows of speedSample.
    QLocale::setDefault(QLocale::c());
}

void TestCredentialTexts::requests()
{
    // A request is the marker name, then ':?', then the caption in GBK; here the two characters
    // give four bytes.
    QCOMPARE(credentialRequest(CredentialMarker::Link, QStringLiteral("链接")), QByteArray("Link:?\xc1\xb4\xbd\xd3"));
    QCOMPARE(credentialRequest(CredentialMarker::Direct, QStringLiteral("x")), QByteArray("Direct:?x"));
    // An empty caption leaves only the marker and ':?'.
    QCOMPARE(credentialRequest(CredentialMarker::Addin, QString()), QByteArray("Addin:?"));
    // The number is padded to two digits, 7 giving "07", and the caption follows with no
    // separator.
    QCOMPARE(tabsightCredentialRequest(7, QStringLiteral("Notice")), QByteArray("Tabsight:?07Notice"));
    QCOMPARE(tabsightCredentialRequest(25, QString()), QByteArray("Tabsight:?25"));
}

void TestCredentialTexts::composeAndParse_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("authenticated");
    // A reply is one digit for online or offline, then key:value fields joined by ';', with G_Path
    // last and not terminated.
    QTest::newRow("online") << true << QStringLiteral("张三") << QStringLiteral("/opt/pellaro/")
                            << QByteArray("1G_OAURL:http://oa/;G_User:alice;G_PSW:pw;G_UserID:25;"
                                          "G_UserName:\xd5\xc5\xc8\xfd;G_Path:/opt/pellaro/")
                            << true;
    // The same fields behind 0 give authenticated false, so a login needs the online digit.
    QTest::newRow("offline") << false << QStringLiteral("张三") << QStringLiteral("/opt/pellaro/")
                             << QByteArray("0G_OAURL:http://oa/;G_User:alice;G_PSW:pw;G_UserID:25;"
                                           "G_UserName:\xd5\xc5\xc8\xfd;G_Path:/opt/pellaro/")
                             << false;
    // A name made only of blanks counts as no name, so there is no login even though online is 1.
    QTest::newRow("blank name") << true << QStringLiteral("   ") << QStringLiteral("p")
                                << QByteArray("1G_OAURL:http://oa/;G_User:alice;G_PSW:pw;G_UserID:25;"
                                              "G_UserName:   ;G_Path:p")
                                << false;
    // An empty path still keeps its key, and the login does not depend on the path.
    QTest::newRow("empty path") << true << QStringLiteral("A") << QString()
                                << QByteArray("1G_OAURL:http://oa/;G_User:alice;G_PSW:pw;G_UserID:25;"
                                              "G_UserName:A;G_Path:")
                                << true;
}

void TestCredentialTexts::composeAndParse()
{
    QFETCH(bool, online);
    QFETCH(QString, userName);
    QFETCH(QString, path);
    QFETCH(QByteArray, text);
    QFETCH(bool, authenticated);
    CredentialReply reply;
    reply.online = online;
    reply.serverAddress = QStringLiteral("http://oa/");
    reply.userNo = QStringLiteral("alice");
    reply.password = QStringLiteral("pw");
    reply.userId = QStringLiteral("25");
    reply.userName = userName;
    reply.path = path;
    QCOMPARE(composeCredentialReply(reply), text);

    CompanionCredentials state;
    QVERIFY(parseCredentialReply(text, state));
    QCOMPARE(state.online, online);
    QCOMPARE(state.authenticated, authenticated);
    QCOMPARE(state.serverAddress, reply.serverAddress);
    QCOMPARE(state.userNo, reply.userNo);
    QCOMPARE(state.password, reply.password);
    QCOMPARE(state.userId, reply.userId);
    QCOMPARE(state.userName, userName);
    QCOMPARE(state.path, path);
}

void TestCredentialTexts::parseEdgeCases_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("authenticated");
    QTest::newRow("only the address key") << QByteArray("1G_OAURL:") << QString() << QString() << QString()
                                          << QString() << false;
    // With no ';' anywhere, the expected state holds user 'a' but no address and no name.
    QTest::newRow("no separators") << QByteArray("1G_OAURL:http://oa/G_User:a") << QString() << QStringLiteral("a")
                                   << QString() << QString() << false;
    QTest::newRow("keys missing") << QByteArray("1G_OAURL:u;G_Path:/p/") << QStringLiteral("u") << QString()
                                  << QString() << QStringLiteral("/p/") << false;
    // The password 'p;q' holds a ';', yet the fields after it still come out and the login holds.
    QTest::newRow("semicolon in the password")
        << QByteArray("1G_OAURL:u;G_User:a;G_PSW:p;q;G_UserID:7;G_UserName:N;G_Path:/p/") << QStringLiteral("u")
        << QStringLiteral("a") << QStringLiteral("N") << QStringLiteral("/p/") << true;
    // A ';' before the online digit still yields a reply with user 'a', but with no address and no
    // login.
    QTest::newRow("separator before the address")
        << QByteArray(";1G_OAURL:u;G_User:a") << QString() << QStringLiteral("a") << QString() << QString() << false;
    // G_Path takes the rest of the text, so its ';' stays and the path reads "a;b".
    QTest::newRow("path keeps semicolons") << QByteArray("1G_OAURL:u;G_UserName:N;G_Path:a;b") << QStringLiteral("u")
                                           << QString() << QStringLiteral("N") << QStringLiteral("a;b") << true;
    // Found by fuzzing: a name of half a character shows as no name, so no login counts.
    QTest::newRow("name of half a character") << QByteArray("1G_OAURL:u;G_UserName:\xd5;G_Path:p") << QStringLiteral("u")
                                              << QString() << QString() << QStringLiteral("p") << false;
}

void TestCredentialTexts::parseEdgeCases()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, url);
    QFETCH(QString, user);
    QFETCH(QString, userName);
    QFETCH(QString, path);
    QFETCH(bool, authenticated);
    CompanionCredentials state;
    // Preset so that rows expecting no user show that parsing clears a field whose key it does not
    // find.
    state.userNo = QStringLiteral("old");
    // Every row counts as a reply, however incomplete.
    QVERIFY(parseCredentialReply(text, state));
    QCOMPARE(state.serverAddress, url);
    QCOMPARE(state.userNo, user);
    QCOMPARE(state.userName, userName);
    QCOMPARE(state.path, path);
    QCOMPARE(state.authenticated, authenticated);
}

void TestCredentialTexts::notAReplyChangesNothing()
{
    CompanionCredentials state;
    QVERIFY(parseCredentialReply("1G_OAURL:u;G_User:a;G_PSW:p;G_UserID:7;G_UserName:N;G_Path:/", state));
    // A copy of the state after a real reply; each rejected text below must leave the state as it
    // is.
    const CompanionCredentials before = state;
    // The rejected texts are an empty text, a bare number, a request, and a reply whose address
    // key is in lower case, so the key is matched case-sensitively.
    for (const QByteArray &text : {QByteArray(), QByteArray("1.25"), QByteArray("Link:?caption"),
                                   QByteArray("1g_oaurl:lower;G_UserName:X")}) {
        QVERIFY(!parseCredentialReply(text, state));
        QCOMPARE(state.userName, before.userName);
        QCOMPARE(state.authenticated, before.authenticated);
        QCOMPARE(state.serverAddress, before.serverAddress);
    }
}

void TestCredentialTexts::replyOfAnyBytes()
{
    QByteArray noise(1024 * 1024, '\0');
    // The fixed seed makes the megabyte of noise the same on each run.
    QRandomGenerator random(11);
    for (char &c : noise)
        c = char(random.bounded(256));
    CompanionCredentials state;
    // The result is not checked, since noise may or may not pass as a reply; the call only has to
    // return.
    parseCredentialReply(noise, state);
    // With the online digit and the address key in front, any tail is accepted.
    QVERIFY(parseCredentialReply("1G_OAURL:" + noise, state));
    // A megabyte of empty fields between the address and G_Path still lets the path be found,
    // giving "x".
    QVERIFY(parseCredentialReply("1G_OAURL:u;" + QByteArray(1024 * 1024, ';') + "G_Path:x", state));
    QCOMPARE(state.path, QStringLiteral("x"));
    // Keys alone, with no online digit, values or separators, repeated 20000 times, still pass as
    // a reply.
    QVERIFY(parseCredentialReply(QByteArray("G_OAURL:G_User:G_PSW:G_UserID:G_UserName:G_Path:").repeated(20000), state));
}

void TestCredentialTexts::statusTexts()
{
    CompanionCredentials state;
    // A fresh state is not authenticated, and both status lines show that wording instead of a
    // name.
    QCOMPARE(linkToolUserStatus(state), QStringLiteral("用户：未认证"));
    QCOMPARE(browserUserStatus(state), QStringLiteral("Pellaro--当前用户（未认证）"));
    // After a reply with a GBK name, both lines show the decoded name.
    QVERIFY(parseCredentialReply("1G_OAURL:u;G_User:a;G_PSW:p;G_UserID:7;G_UserName:\xd5\xc5\xc8\xfd;G_Path:/", state));
    QCOMPARE(linkToolUserStatus(state), QStringLiteral("用户：张三"));
    QCOMPARE(browserUserStatus(state), QStringLiteral("Pellaro--当前用户（张三）"));
}

void TestCredentialTexts::speedSample_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QByteArray>("text");
    // Samples are written with exactly two decimals.
    QTest::newRow("two decimals") << 1.25 << QByteArray("1.25");
    QTest::newRow("zero") << 0.0 << QByteArray("0.00");
    // 0.126 rounds up to "0.13".
    QTest::newRow("rounded") << 0.126 << QByteArray("0.13");
    // No grouping is used: 1234.5 gives "1234.50", not "1,234.50".
    QTest::newRow("no grouping") << 1234.5 << QByteArray("1234.50");
}

void TestCredentialTexts::speedSample()
{
    QFETCH(double, seconds);
    QFETCH(QByteArray, text);
    QCOMPARE(speedSampleText(seconds), text);
    QCOMPARE(readSpeedSample(text).value_or(-1), text.toDouble());
    // The rejected inputs are empty text, letters, exponent form, infinity, a grouping comma, and
    // a megabyte of digits ending in a letter.
    for (const QByteArray &bad : {QByteArray(), QByteArray("abc"), QByteArray("1e5"), QByteArray("inf"),
                                  QByteArray("1,234.5"), QByteArray(1024 * 1024, '1') + "x"}) {
        // Only the first 20 bytes go into the failure message, so the megabyte row stays readable.
        QVERIFY2(!readSpeedSample(bad).has_value(), bad.left(20));
    }
}

void TestCredentialTexts::speedSampleFollowsTheLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A German default locale writes a decimal comma, again with no grouping.
    QCOMPARE(speedSampleText(1234.5), QByteArray("1234,50"));
    QCOMPARE(readSpeedSample("2,00").value_or(-1), 2.0);
    // A point is then rejected, so reading follows the default locale in force, not a fixed
    // format.
    QVERIFY(!readSpeedSample("2.00").has_value());
}

QTEST_GUILESS_MAIN(TestCredentialTexts)
#include "tst_credential_texts.moc"

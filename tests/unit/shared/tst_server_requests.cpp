/*
 * Checks the helpers that build requests for the server and read its answers: password digests,
 * the time stamp, query strings and addresses, percent-encoding, and parsing of login and
 * message-count replies. Most builders take an explicit moment, and m_now fixes it so every
 * expected tempID is the same fourteen digits. timeStamp() without an argument reads the time from
 * Clock, whose source one test replaces and cleanup() resets. Account names go out as bytes of the
 * multi-byte code page that Ansi::fromUnicode produces, so the rows are byte-exact.
 */
#include "ansi_text.h"
#include "clock.h"
#include "server_requests.h"

#include <QTest>
#include <QUrl>

using namespace ServerRequests;

// Each X_data slot feeds rows to the slot X.
class TestServerRequests : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and sets an empty source on Clock, so the stub set in
    // timeStamp() does not stay in place for later tests.
    void cleanup();
    void passwordDigest_data();
    void passwordDigest();
    void timeStamp();
    void loginQuery_data();
    void loginQuery();
    void addresses();
    void encodedAddress_data();
    void encodedAddress();
    void encodedAccount_data();
    void encodedAccount();
    void loginAnswer_data();
    void loginAnswer();
    void loginAnswerOfAnyBytes();
    void messageCount_data();
    void messageCount();

private:
    // A fixed moment that every expected tempID below encodes as fourteen digits, from year to
    // second.
    const QDateTime m_now{QDate(2024, 3, 5), QTime(7, 8, 9)};
};

void TestServerRequests::cleanup()
{
    Clock::setSource({});
}

void TestServerRequests::passwordDigest_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<QByteArray>("full");
    // For an empty password the short digest is sixteen hex digits, the middle of the full digest
    // from offset 8. For the other rows both forms give the same thirty-two digits.
    QTest::newRow("empty: sixteen digits") << QString() << QByteArray("8f00b204e9800998")
                                           << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("9098b617171e5464c43a69093fed6963")
                           << QByteArray("9098b617171e5464c43a69093fed6963");
    // The digest pins down which bytes of the non-ASCII password are hashed.
    QTest::newRow("gbk bytes are hashed") << QStringLiteral("密码") << QByteArray("d2293e30f0c964c5f6242486aa8a483c")
                                          << QByteArray("d2293e30f0c964c5f6242486aa8a483c");
}

void TestServerRequests::passwordDigest()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, digest);
    QFETCH(QByteArray, full);
    QCOMPARE(ServerRequests::passwordDigest(password), digest);
    QCOMPARE(fullPasswordDigest(password), full);
}

void TestServerRequests::timeStamp()
{
    QCOMPARE(ServerRequests::timeStamp(m_now), QByteArray("20240305070809"));
    QCOMPARE(ServerRequests::timeStamp(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))), QByteArray("20241231235959"));
    // The clock starts 100 ms into a second. After 800 ms more it is at 900 ms, still in the same
    // second; 200 ms later it is at 1100 ms, so the seconds digits move from 09 to 10.
    QDateTime now = m_now.addMSecs(100);
    Clock::setSource([&now] { return now; });
    const QByteArray first = ServerRequests::timeStamp();
    now = now.addMSecs(800);
    QCOMPARE(ServerRequests::timeStamp(), first); // the same second
    now = now.addMSecs(200);
    QCOMPARE(ServerRequests::timeStamp(), QByteArray("20240305070810"));
}

void TestServerRequests::loginQuery_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QByteArray>("query"); // empty: impossible
    // The user id sent is 10000 plus the number given, so 25 becomes 10025 and 0 becomes 10000.
    QTest::newRow("offset") << QStringLiteral("25")
                            << QByteArray("userid=10025&password=9098b617171e5464c43a69093fed6963&tempID=20240305070809");
    QTest::newRow("zero") << QStringLiteral("0")
                          << QByteArray("userid=10000&password=9098b617171e5464c43a69093fed6963&tempID=20240305070809");
    // 2147483647 plus 10000 is 2147493647, past the int range, and the expected text shows the sum
    // is not cut to 32 bits.
    QTest::newRow("large id does not overflow") << QStringLiteral("2147483647")
                                                << QByteArray("userid=2147493647&password=9098b617171e5464c43a69093fed6963&tempID=20240305070809");
    // Anything but decimal digits, including an empty id, gives no query at all.
    QTest::newRow("empty id") << QString() << QByteArray();
    QTest::newRow("not a number") << QStringLiteral("25a") << QByteArray();
    QTest::newRow("chinese") << QStringLiteral("二五") << QByteArray();
}

void TestServerRequests::loginQuery()
{
    QFETCH(QString, userId);
    QFETCH(QByteArray, query);
    // The password and the moment are fixed, so only the id changes the query.
    const auto built = ServerRequests::loginQuery(userId, QStringLiteral("abc"), m_now);
    QCOMPARE(built.value_or(QByteArray()), query);
    // The browser address follows the same rule. When there is a query, it is the server address
    // with oalogin.jsp? and the query appended.
    const auto address = browserLoginAddress(QStringLiteral("http://oa/"), userId, QStringLiteral("abc"), m_now);
    QCOMPARE(address.value_or(QByteArray()), query.isEmpty() ? QByteArray() : "http://oa/oalogin.jsp?" + query);
}

void TestServerRequests::addresses()
{
    const QString server = QStringLiteral("http://oa.example:8080/oa/");
    // The account becomes code page bytes, and an empty password gives the sixteen-digit short
    // digest seen in the passwordDigest rows.
    QCOMPARE(accountBody(QStringLiteral("张三"), QString()), QByteArray("Userno=\xd5\xc5\xc8\xfd&Psw=8f00b204e9800998"));
    QCOMPARE(loginCheckAddress(server), QByteArray("http://oa.example:8080/oa/SYSTEMFILES/message/checkuser.jsp"));
    // Fixed paths under SYSTEMFILES/message are appended to the server address, which ends in '/'.
    QCOMPARE(messageCountAddress(server, m_now),
             QByteArray("http://oa.example:8080/oa/SYSTEMFILES/message/checkuserhints.jsp?tempID=20240305070809"));
    // The account goes into the query as it is, '&' included, followed by the full
    // thirty-two-digit digest.
    QCOMPARE(messagePageAddress(server, QStringLiteral("a&b"), QStringLiteral("abc"), m_now),
             QByteArray("http://oa.example:8080/oa/SYSTEMFILES/message/getuserhints.jsp?Userno=a&b"
                        "&Psw=9098b617171e5464c43a69093fed6963&tempID=20240305070809"));
}

// Each row pairs raw address bytes with the text encodedAddress must return, with %XX for every
// escaped byte in upper-case hex.
void TestServerRequests::encodedAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("text");
    // Reserved and unreserved address characters, and an existing %25, pass through untouched, so
    // nothing is encoded twice.
    QTest::newRow("ascii and the address's own characters stay")
        << QByteArray("http://oa.example:8080/oa/p.jsp?a=1&b=%25;c+d,e~f@g!h*(i)'$#top")
        << QStringLiteral("http://oa.example:8080/oa/p.jsp?a=1&b=%25;c+d,e~f@g!h*(i)'$#top");
    // Blanks and control bytes, DEL among them, become %XX.
    QTest::newRow("blank and control bytes")
        << QByteArray("http://h/a b?x=\t\r\n\x7f\x01")
        << QStringLiteral("http://h/a%20b?x=%09%0D%0A%7F%01");
    QTest::newRow("characters an address may not hold")
        << QByteArray("http://h/?q=\"<>\\^`{|}")
        << QStringLiteral("http://h/?q=%22%3C%3E%5C%5E%60%7B%7C%7D");
    // Every byte from 0x80 up is encoded, since the address is built from code page bytes rather
    // than UTF-8.
    QTest::newRow("every byte beyond ascii") << QByteArray("http://h/\x80\xff") << QStringLiteral("http://h/%80%FF");
}

void TestServerRequests::encodedAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, text);
    QCOMPARE(ServerRequests::encodedAddress(address), text);
    // Qt keeps the text as it is, in a browser and in a network request alike.
    QCOMPARE(QUrl(text).toEncoded(), text.toLatin1());
}

void TestServerRequests::encodedAccount_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("userNo");
    QTest::newRow("ascii") << QStringLiteral("demo") << QStringLiteral("demo");
    // Each Chinese character is two bytes, and each byte is written as %XX.
    QTest::newRow("chinese") << QStringLiteral("张三") << QStringLiteral("%D5%C5%C8%FD");
    QTest::newRow("euro sign, one byte in code page 936") << QStringLiteral("€") << QStringLiteral("%80");
    // A second byte in A-Z stays a letter: the server decodes the same two bytes.
    QTest::newRow("second bytes in A-Z") << QStringLiteral("镕學") << QStringLiteral("%E9F%8CW");
    // Fifteen characters give thirty bytes, and all thirty come through with no length cut.
    QTest::newRow("fifteen chinese characters")
        << QStringLiteral("欧阳中华人民共和国国务院办公厅")
        << QStringLiteral("%C5%B7%D1%F4%D6%D0%BB%AA%C8%CB%C3%F1%B9%B2%BA%CD%B9%FA%B9%FA%CE%F1%D4%BA%B0%EC%B9%AB%CC%FC");
}

// The message page asked for an account goes out with the account's GBK bytes.
void TestServerRequests::encodedAccount()
{
    QFETCH(QString, account);
    QFETCH(QString, userNo);
    // Builds the message page address with the account, then percent-encodes the whole address.
    const QString text = ServerRequests::encodedAddress(
        messagePageAddress(QStringLiteral("http://oa.example/"), account, QStringLiteral("abc"), m_now));
    QCOMPARE(text, QStringLiteral("http://oa.example/SYSTEMFILES/message/getuserhints.jsp?Userno=") + userNo
                       + QStringLiteral("&Psw=9098b617171e5464c43a69093fed6963&tempID=20240305070809"));
    // Decoding the expected text gives back exactly the bytes Ansi::fromUnicode makes, so the rows
    // agree with the conversion itself.
    QCOMPARE(QByteArray::fromPercentEncoding(userNo.toLatin1()), Ansi::fromUnicode(account));
}

// An answer is an id, a ';' and a user name in code page bytes.
void TestServerRequests::loginAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("userId");
    QTest::addColumn<QByteArray>("userName");
    QTest::addColumn<bool>("loggedIn");
    const QByteArray zhang = "\xd5\xc5\xc8\xfd";
    // A normal answer splits at the first ';' into the id and the name.
    QTest::newRow("id and name") << "25;" + zhang << false << QByteArray("25") << zhang << true;
    // An answer that is "0" or begins with "0;" is a refusal and leaves the id and name empty; an
    // empty answer is a refusal too.
    QTest::newRow("only zero") << QByteArray("0") << true << QByteArray() << QByteArray() << false;
    QTest::newRow("starts with zero") << QByteArray("0;\xd3\xc3\xbb\xa7\xb2\xbb\xb4\xe6\xd4\xda") << true
                                      << QByteArray() << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true << QByteArray() << QByteArray() << false;
    // An id with no name is not refused, but not logged in either, because loggedIn() needs a
    // name.
    QTest::newRow("no name") << QByteArray("25;") << false << QByteArray("25") << QByteArray() << false;
    // With no ';' the whole answer is taken as the name and the id stays empty, yet loggedIn() is
    // true.
    QTest::newRow("no separator") << QByteArray("hello") << false << QByteArray() << QByteArray("hello") << true;
    // Names are cut to 30 bytes. Ten four-byte names make 40 bytes, so seven whole names (28
    // bytes) and the first two bytes of the eighth remain.
    QTest::newRow("name cut at 30 bytes") << "7;" + zhang.repeated(10) << false << QByteArray("7")
                                          << zhang.repeated(7) + "\xd5\xc5" << true;
    // With "a" first, seven names make 29 bytes, so the 30th byte is half a character and is kept
    // as it is.
    QTest::newRow("cut may split a character") << "7;a" + zhang.repeated(8) << false << QByteArray("7")
                                               << "a" + zhang.repeated(7) + "\xd5" << true;
    // Only the first ';' separates; later ones are part of the name.
    QTest::newRow("second separator stays in the name") << QByteArray("7;a;b") << false << QByteArray("7")
                                                        << QByteArray("a;b") << true;
}

void TestServerRequests::loginAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, refused);
    QFETCH(QByteArray, userId);
    QFETCH(QByteArray, userName);
    QFETCH(bool, loggedIn);
    const LoginAnswer read = readLoginAnswer(answer);
    QCOMPARE(read.refused, refused);
    QCOMPARE(read.userId, userId);
    QCOMPARE(read.userName, userName);
    QCOMPARE(read.loggedIn(), loggedIn);
}

void TestServerRequests::loginAnswerOfAnyBytes()
{
    // A megabyte of ';': the first is the separator and the next 30 become the name.
    const QByteArray big(1024 * 1024, ';');
    QCOMPARE(readLoginAnswer(big).userName, QByteArray(30, ';'));
    // Without a separator the whole megabyte is the name, still cut to 30 bytes.
    QCOMPARE(readLoginAnswer(QByteArray(1024 * 1024, 'x')).userName.size(), 30);
    // The QString overload turns the text into the same code page bytes that the byte rows use for
    // this name.
    const LoginAnswer fromText = readLoginAnswer(QStringLiteral("25;张三"));
    QCOMPARE(fromText.userName, QByteArray("\xd5\xc5\xc8\xfd"));
}

void TestServerRequests::messageCount_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("count"); // -1: not a number
    QTest::newRow("number") << QByteArray("3") << 3;
    // Blanks, a tab, CR, LF and a trailing zero byte around the number are ignored; the explicit
    // length 6 keeps the zero in the array.
    QTest::newRow("blanks and controls around") << QByteArray(" \t3\r\n\0", 6) << 3;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("word") << QByteArray("error") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    // Anything beyond a single number, such as two numbers or an HTML page, gives no count.
    QTest::newRow("two numbers") << QByteArray("1 2") << -1;
    QTest::newRow("html page") << QByteArray("<html><body>3</body></html>") << -1;
    // A megabyte of nines is far past the int range and gives no count rather than a wrapped
    // value.
    QTest::newRow("one megabyte") << QByteArray(1024 * 1024, '9') << -1;
}

void TestServerRequests::messageCount()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, count);
    // An empty optional becomes -1 so it can be compared with the row.
    const std::optional<int> read = readMessageCount(answer);
    QCOMPARE(read.value_or(-1), count);
}

QTEST_GUILESS_MAIN(TestServerRequests)
#include "tst_server_requests.moc"

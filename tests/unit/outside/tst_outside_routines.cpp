/*
 * Checks pure helpers: the viewer's command line in both directions, the page address built from
 * login details, and the Calendo argument. Parse kinds are compared as ints so data rows can carry
 * them. The builders are checked either by reading their lines back through parse or against full
 * expected addresses. Fixed dates make the time stamps in those addresses known digits.
 */
#include "calendo_argument.h"
#include "oa_page_address.h"
#include "viewer_command_line.h"

#include <QTest>

using ViewerCommandLine::Parsed;

class TestOutsideRoutines : public QObject
{
    Q_OBJECT

private slots:
    void viewerCommandLine_data();
    void viewerCommandLine();
    void agentCommandLineReadsBack();
    void pageAddress_data();
    void pageAddress();
    void calendoArgument_data();
    void calendoArgument();
};

void TestOutsideRoutines::viewerCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("target");
    const int function = int(Parsed::Kind::Function), target = int(Parsed::Kind::Target),
              invalid = int(Parsed::Kind::Invalid);
    // A function line starts with a slot written with a leading 0, from 1 to 25, so 03 gives 3 and
    // 012 gives 12. Every later argument joins the caption with one blank, and a missing caption
    // is empty.
    QTest::newRow("slot 3") << QStringList{"03", "Mail"} << function << 3 << "Mail" << "";
    QTest::newRow("slot 12 is 012") << QStringList{"012", "新邮件"} << function << 12 << "新邮件" << "";
    QTest::newRow("caption split at blanks") << QStringList{"05", "My", "Mail"} << function << 5 << "My Mail" << "";
    QTest::newRow("empty caption") << QStringList{"07", ""} << function << 7 << "" << "";
    QTest::newRow("no caption at all") << QStringList{"07"} << function << 7 << "" << "";
    QTest::newRow("slot 25") << QStringList{"025", "x"} << function << 25 << "x" << "";
    // 00, 026, a bare 3 and non-digits all fall outside that form and are invalid.
    QTest::newRow("slot 26") << QStringList{"026", "x"} << invalid << 0 << "" << "";
    QTest::newRow("slot 0") << QStringList{"00", "x"} << invalid << 0 << "" << "";
    QTest::newRow("no leading 0") << QStringList{"3", "x"} << invalid << 0 << "" << "";
    QTest::newRow("not digits") << QStringList{"0x3", "x"} << invalid << 0 << "" << "";
    QTest::newRow("nothing") << QStringList{} << invalid << 0 << "" << "";
    // A first argument without the leading 0, here user id 25, together with a page as the last
    // argument, makes a target line. The middle arguments form the caption.
    QTest::newRow("link tool target")
        << QStringList{"25", "新邮件", "direct_login.jsp?direct=SYSTEMFILES/Email/Send.jsp&"} << target << 0
        << "新邮件" << "direct_login.jsp?direct=SYSTEMFILES/Email/Send.jsp&";
    QTest::newRow("direct-login target, caption in pieces")
        << QStringList{"25", "协同OA系统(直接登录)", "x", "oalogin.jsp?"} << target << 0
        << "协同OA系统(直接登录) x" << "oalogin.jsp?";
    // When the first argument is a slot, the last part stays in the caption and is not read as a
    // target.
    QTest::newRow("three parts, last no target") << QStringList{"03", "a", "b"} << function << 3 << "a b" << "";
}

void TestOutsideRoutines::viewerCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(int, slot);
    QFETCH(QString, caption);
    QFETCH(QString, target);
    const Parsed parsed = ViewerCommandLine::parse(arguments);
    QCOMPARE(int(parsed.kind), kind);
    if (parsed.kind == Parsed::Kind::Invalid)
        return;
    QCOMPARE(parsed.slot, slot);
    QCOMPARE(parsed.caption, caption);
    QCOMPARE(parsed.target, target);
    // Only target lines carry the user id, taken from the first argument.
    if (parsed.kind == Parsed::Kind::Target)
        QCOMPARE(parsed.userId, arguments.first());
}

void TestOutsideRoutines::agentCommandLineReadsBack()
{
    // Slots are passed here without padding, while parse refuses an unpadded slot. Each line
    // forFunction builds must still read back as the same slot, with the caption's blank, & and ?
    // intact.
    for (int slot = 1; slot <= 25; ++slot) {
        const QStringList line = ViewerCommandLine::forFunction(QString::number(slot), QStringLiteral("收件箱 & 草稿?"));
        const Parsed parsed = ViewerCommandLine::parse(line);
        QCOMPARE(int(parsed.kind), int(Parsed::Kind::Function));
        QCOMPARE(parsed.slot, slot);
        QCOMPARE(parsed.caption, QStringLiteral("收件箱 & 草稿?"));
    }
    // A line built by forTarget reads back as a target with its caption intact.
    const Parsed parsed = ViewerCommandLine::parse(
        ViewerCommandLine::forTarget(QStringLiteral("25"), QStringLiteral("站内信"), QStringLiteral("oalogin.jsp?")));
    QCOMPARE(int(parsed.kind), int(Parsed::Kind::Target));
    QCOMPARE(parsed.caption, QStringLiteral("站内信"));
}

void TestOutsideRoutines::pageAddress_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("expected"); // without the time stamp's digits
    // The query expected for user 25 with password demo: the id appears as 10025, followed by a
    // fixed digest and the stamp 2024-05-01 09:30 as 20240501093000.
    const QByteArray query = "userid=10025&password=fe9d483299598c8a8a7727714d57daa4&tempID=20240501093000";
    // The joiner depends on the page. It is ? when the page has no query, & after the page's own
    // query, and nothing when the page already ends with ? or &.
    QTest::newRow("page without query") << "25" << "SYSTEMFILES/Email/Send.jsp"
                                        << "http://oa/SYSTEMFILES/Email/Send.jsp?" + query;
    QTest::newRow("page with its own query") << "25" << "SYSTEMFILES/Email/MailList.jsp?mailType=2"
                                             << "http://oa/SYSTEMFILES/Email/MailList.jsp?mailType=2&" + query;
    QTest::newRow("target ending with &") << "25" << "direct_login.jsp?direct=a.jsp&"
                                          << "http://oa/direct_login.jsp?direct=a.jsp&" + query;
    QTest::newRow("target ending with ?") << "25" << "oalogin.jsp?" << "http://oa/oalogin.jsp?" + query;
    // With no page, ? and the query follow the server address directly.
    QTest::newRow("no page") << "25" << "" << "http://oa/?" + query;
    // Page text goes into the address as code-page bytes, not percent-escaped.
    QTest::newRow("GBK page") << "25" << "文档.jsp" << "http://oa/\xce\xc4\xb5\xb5.jsp?" + query;
    // A user id that is not a number gives no address.
    QTest::newRow("user id no number") << "abc" << "x.jsp" << QByteArray();
}

void TestOutsideRoutines::pageAddress()
{
    QFETCH(QString, userId);
    QFETCH(QString, page);
    QFETCH(QByteArray, expected);
    CompanionCredentials login;
    login.serverAddress = QStringLiteral("http://oa/");
    login.password = QStringLiteral("demo");
    login.userId = userId;
    const std::optional<QByteArray> address =
        oaPageAddress(login, page, QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    QCOMPARE(address.value_or(QByteArray()), expected);
}

void TestOutsideRoutines::calendoArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("online");
    // The first character is the online flag, 1 or 0. The rest is the login query, which may be
    // empty.
    QTest::newRow("online") << "1userid=10025&password=abc&tempID=20240501093000" << true << true;
    QTest::newRow("offline") << "0userid=10025&password=abc&tempID=20240501093000" << true << false;
    QTest::newRow("offline, query only a flag") << "0" << true << false;
    QTest::newRow("no flag") << "userid=10025" << false << false;
    QTest::newRow("empty") << "" << false << false;
    // A # with path pieces, or a blank, makes the whole argument invalid rather than trimmed.
    QTest::newRow("query leaves the address") << "1userid=1#/../admin" << false << false;
    QTest::newRow("blank in the query") << "1userid=1 &x=2" << false << false;
}

void TestOutsideRoutines::calendoArgument()
{
    QFETCH(QString, argument);
    QFETCH(bool, valid);
    QFETCH(bool, online);
    const std::optional<CalendoArgument> parsed = CalendoArgument::parse(argument);
    QCOMPARE(parsed.has_value(), valid);
    if (!parsed)
        return;
    QCOMPARE(parsed->online, online);
    // The query is kept as Latin-1 bytes, without the flag.
    QCOMPARE(parsed->loginQuery, argument.mid(1).toLatin1());
    // scheduleAddress joins the server, the fixed schedule page, ? and the query as given.
    QCOMPARE(scheduleAddress(QStringLiteral("http://oa/"), parsed->loginQuery),
             "http://oa/SYSTEMFILES/Schedule/MySchedule.jsp?" + argument.mid(1).toLatin1());
}

QTEST_MAIN(TestOutsideRoutines)
#include "tst_outside_routines.moc"

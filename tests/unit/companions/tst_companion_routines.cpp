/*
 * Tests the companion routines. They turn a four-digit launch code into a page type and flags,
 * give each type's window caption and page section, and format the running clock. They also build
 * the start address with a password digest and look up the target page in sysclient.ini. The
 * address rows share the fixed Start time and the credentials from login. Each expected address is
 * assembled by hand with the md5 helper, so its digest and tempID come from the same inputs the
 * routine gets.
 */
#include "ansi_text.h"
#include "launch_code.h"
#include "running_clock.h"
#include "start_address.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixed start time shared by the clock and address rows; formatted as yyyyMMddhhmmss it gives the
// tempID 20240501093000.
const QDateTime Start(QDate(2024, 5, 1), QTime(9, 30, 0));

// Builds online, authenticated credentials in which only the user id and password change from row
// to row.
CompanionCredentials login(const QString &userId, const QString &password)
{
    CompanionCredentials c;
    c.serverAddress = QStringLiteral("http://oa.example/");
    c.userNo = QStringLiteral("demo");
    c.password = password;
    c.userId = userId;
    c.userName = QStringLiteral("演示用户");
    c.online = c.authenticated = true;
    return c;
}

// Lowercase hex MD5 of the given bytes, in the form the expected addresses carry.
QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

} // namespace

class TestCompanionRoutines : public QObject
{
    Q_OBJECT

private slots:
    // The first character alone gives the type, and only an ASCII digit counts there. The full
    // parse needs four digits, and digits two to four each turn their flag on only when they are
    // 1.
    void launchCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("type");   // -1: no type, the program ends at once
        QTest::addColumn<bool>("valid"); // all four digits
        QTest::addColumn<bool>("attach");
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("clean");
        QTest::newRow("direct login") << "9000" << 9 << true << false << false << false;
        QTest::newRow("mail, all on") << "1111" << 1 << true << true << true << true;
        QTest::newRow("bulletin, html") << "0011" << 0 << true << false << true << true;
        QTest::newRow("digit 2 is not 1") << "2200" << 2 << true << false << false << false;
        QTest::newRow("single digit") << "9" << 9 << false << false << false << false;
        QTest::newRow("three digits") << "900" << 9 << false << false << false << false;
        QTest::newRow("letter inside") << "90a0" << 9 << false << false << false << false;
        // Characters after the fourth are never read, so 90001x still parses.
        QTest::newRow("longer: the rest unread") << "90001x" << 9 << true << false << false << false;
        QTest::newRow("empty") << "" << -1 << false << false << false << false;
        QTest::newRow("letter first") << "x900" << -1 << false << false << false << false;
        QTest::newRow("sign first") << "-900" << -1 << false << false << false << false;
        // Arabic-Indic digits are refused even for the type, which then reads as -1.
        QTest::newRow("other script's digits") << "\u0669\u0660\u0660\u0660" << -1 << false << false
                                               << false << false;
    }
    void launchCode()
    {
        QFETCH(QString, code);
        QFETCH(int, type);
        QFETCH(bool, valid);
        // typeOf can succeed where parse fails, as for 9 or 900, so the two are checked
        // separately.
        const std::optional<int> typeOf = LaunchCode::typeOf(code);
        QCOMPARE(typeOf.value_or(-1), type);
        const std::optional<LaunchCode> parsed = LaunchCode::parse(code);
        QCOMPARE(parsed.has_value(), valid);
        if (!parsed)
            return;
        QFETCH(bool, attach);
        QFETCH(bool, html);
        QFETCH(bool, clean);
        QCOMPARE(parsed->typeId, type);
        QCOMPARE(parsed->attachOriginal, attach);
        QCOMPARE(parsed->sendHtml, html);
        QCOMPARE(parsed->cleanHtml, clean);
    }

    // Every caption starts with Tandora and an em dash, and unknown type 5 gets the bare prefix;
    // types 9 and 5 have no page section.
    void captionAndSection_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("section");
        QTest::newRow("bulletin") << 0 << QStringLiteral("Tandora\u2014") << "bulletin";
        QTest::newRow("mail") << 1 << QStringLiteral("Tandora\u2014电子邮件") << "email";
        QTest::newRow("documents") << 2 << QStringLiteral("Tandora\u2014文档中心") << "documents";
        QTest::newRow("direct") << 9 << QStringLiteral("Tandora\u2014直登OA") << QString();
        QTest::newRow("unknown") << 5 << QStringLiteral("Tandora\u2014") << QString();
    }
    void captionAndSection()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(QString, section);
        QCOMPARE(skivaraCaption(type), caption);
        QCOMPARE(skivaraPageSection(type), section);
    }

    // Up to and including 60 s the running time is seconds with two decimals followed by 秒！. Past
    // that it becomes minutes and seconds, so 61000 ms gives 1分1.00. Minutes keep counting past
    // 59, so an hour reads 60分0.00.
    void runningClock_data()
    {
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<QString>("running");
        QTest::newRow("start") << 0 << QStringLiteral("0.00秒！");
        QTest::newRow("12.5 s") << 12500 << QStringLiteral("12.50秒！");
        QTest::newRow("59.99 s") << 59990 << QStringLiteral("59.99秒！");
        QTest::newRow("60 s still seconds") << 60000 << QStringLiteral("60.00秒！");
        QTest::newRow("61 s") << 61000 << QStringLiteral("1分1.00");
        QTest::newRow("2 min 5.5 s") << 125500 << QStringLiteral("2分5.50");
        QTest::newRow("an hour") << 3600000 << QStringLiteral("60分0.00");
    }
    void runningClock()
    {
        QFETCH(int, elapsedMs);
        QFETCH(QString, running);
        const QDateTime now = Start.addMSecs(elapsedMs);
        // The expected line repeats the current time in full, then seven blanks before the running
        // part.
        QCOMPARE(runningClockText(now, Start),
                 QStringLiteral("当前时间:") + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                     + QStringLiteral("       已经运行 ") + running);
    }

    // The address is built from the server, the page, recID, userid as 10000 plus the id (25 →
    // 10025), the MD5 of the ANSI-encoded password and tempID from Start. A page ending in & is
    // followed straight by recID. An id that is empty, not a number or too large gives no address.
    void startUrl_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("recId");
        QTest::addColumn<QByteArray>("expected"); // empty: no address
        const QByteArray stamp = "20240501093000";
        QTest::newRow("direct login") << "25" << "demo" << "oalogin.jsp?" << QString()
                                      << "http://oa.example/oalogin.jsp?recID=&userid=10025&password="
                                             + md5("demo") + "&tempID=" + stamp;
        // The direct login sends the full digest of the empty text, unlike the agent.
        QTest::newRow("empty password") << "28" << "" << "oalogin.jsp?" << QString()
                                        << "http://oa.example/oalogin.jsp?recID=&userid=10028&password="
                                               + md5("") + "&tempID=" + stamp;
        QTest::newRow("page with & and a record")
            << "7" << "密码" << "mail/new.jsp?a=1&" << "314"
            << "http://oa.example/mail/new.jsp?a=1&recID=314&userid=10007&password="
                   + md5(Ansi::fromUnicode(QStringLiteral("密码"))) + "&tempID=" + stamp;
        QTest::newRow("id not a number") << "abc" << "demo" << "oalogin.jsp?" << QString()
                                         << QByteArray();
        QTest::newRow("id empty") << "" << "demo" << "oalogin.jsp?" << QString() << QByteArray();
        QTest::newRow("id too large") << "99999999999" << "demo" << "oalogin.jsp?" << QString()
                                      << QByteArray();
    }
    void startUrl()
    {
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(QString, page);
        QFETCH(QString, recId);
        QFETCH(QByteArray, expected);
        const auto address = skivaraStartUrl(login(userId, password), page, recId, Start);
        // value_or turns a missing address into an empty array, which is how the rows express
        // failure.
        QCOMPARE(address.value_or(QByteArray()), expected);
    }

    // With no file the lookup reports IniMissing before looking at the type, even for unknown type
    // 5, except for type 9, whose page is fixed. Section and key names match regardless of case. A
    // section without a path gives an empty page, and the unknown type does not pick up the
    // nameless section.
    void targetPage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withIni");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("page");
        QTest::newRow("direct login needs no file") << 9 << false << int(TargetPageLookup::Found)
                                                    << "oalogin.jsp?";
        QTest::newRow("bulletin") << 0 << true << int(TargetPageLookup::Found)
                                  << "SYSTEMFILES/info/InfoShowbody.jsp?";
        QTest::newRow("mail, any case") << 1 << true << int(TargetPageLookup::Found)
                                        << "邮件/new.jsp?a=1&";
        QTest::newRow("documents without a path") << 2 << true << int(TargetPageLookup::Found)
                                                  << QString();
        QTest::newRow("unknown type") << 5 << true << int(TargetPageLookup::Found) << QString();
        QTest::newRow("no file") << 1 << false << int(TargetPageLookup::IniMissing) << QString();
        QTest::newRow("unknown type, no file") << 5 << false << int(TargetPageLookup::IniMissing)
                                               << QString();
    }
    void targetPage()
    {
        QFETCH(int, type);
        QFETCH(bool, withIni);
        QFETCH(int, result);
        QFETCH(QString, page);
        // Each row gets a fresh directory, so a file written for one row cannot leak into another.
        QTemporaryDir agentDir;
        QVERIFY(agentDir.isValid());
        if (withIni) {
            QFile ini(agentDir.filePath(QStringLiteral("sysclient.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The file is written ANSI-encoded with CRLF line ends, so the mail path's Chinese
            // text must come back through the same encoding.
            ini.write(Ansi::fromUnicode(QStringLiteral(
                "[bulletin]\r\npath=SYSTEMFILES/info/InfoShowbody.jsp?\r\n"
                "[EMAIL]\r\nPATH=邮件/new.jsp?a=1&\r\n[documents]\r\nother=1\r\n[]\r\npath=nameless\r\n")));
        }
        // The directory is passed with a trailing slash appended.
        const TargetPageLookup lookup = skivaraTargetPage(type, agentDir.path() + QLatin1Char('/'));
        QCOMPARE(int(lookup.result), result);
        QCOMPARE(lookup.page, page);
    }
};

// Runs the slots with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestCompanionRoutines)
#include "tst_companion_routines.moc"

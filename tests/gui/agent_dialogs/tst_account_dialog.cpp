// The account and options dialog against the demo OA server: its checks and
// notices, the login and its results, what it saves, the login desktop entry,
// the autostart entry, the configuration update in both forms, the network
// test, the time-out field and the exit and cancel buttons.
#include "account_dialog.h"
#include "ansi_text.h"
#include "app_message_box.h"
#include "auto_run.h"
#include "demo_server.h"
#include "dialog_test_host.h"
#include "ini_file.h"
#include "link_label.h"
#include "login_entry.h"
#include "server_requests.h"
#include "shell_services.h"
#include "work_area.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the login check with a fixed text: replies the demo server never
// gives (a malformed id, an empty page, a page that could not be read).
class FixedReplyHost : public DialogTestHost {
public:
    // When read is false the host returns empty text and false, like a page that could not be
    // read.
    bool read = true;
    QString reply;
    bool postAndReadText(const QString&, const QByteArray&, QString& text) override
    {
        text = read ? reply : QString();
        return read;
    }
};

// Clicks the centre of the label so the press lands on the link text.
void clickLink(LinkLabel* label)
{
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
}

}  // namespace

class TestAccountDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Clears the work-area override that initTestCase sets.
    void cleanupTestCase() { WorkArea::setOverride(std::nullopt); }

    void showingFillsTheControls();
    void checksKeepTheDialogOpen_data();
    void checksKeepTheDialogOpen();
    void login_data();
    void login();
    void serverReplies_data();
    void serverReplies();
    void loginEntryAndAutostart_data();
    void loginEntryAndAutostart();
    void loginTimeOutSavesNothing();
    void configurationUpdate_data();
    void configurationUpdate();
    void networkTest_data();
    void networkTest();
    void timeOutField();
    void exitAndCancel_data();
    void exitAndCancel();
    void addressDoubleClickOpensIt();

private:
    // The tests build the no-slash form with chopped(1), which takes this address to end in a
    // slash.
    QString base() const { return m_server.baseAddress(); }
    QByteArray serverList() const;
    void fill(AccountDialog& dialog, const QString& url, const QString& user, const QString& password);

    DemoServer m_server;
    QTemporaryDir m_home;
};

void TestAccountDialog::initTestCase()
{
    // The desktop entries go to a home of this test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/data")));
    // Message boxes are not shown. They are recorded in shownBoxes() and answered with the value
    // set by setNextAnswer.
    AppMessageBox::setHeadless(true);
    // A 1024 x 738 work area, from which the dialog and notice position checks are worked out.
    WorkArea::setOverride(QRect(0, 0, 1024, 738));
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
}

// Each test and row starts with no server faults, no recorded boxes and no desktop entries from an
// earlier row.
void TestAccountDialog::init()
{
    QVERIFY(m_server.clearFaults());
    AppMessageBox::clearShownBoxes();
    QFile::remove(loginEntryPath());
    QFile::remove(autoRunEntryPath());
}

// The bytes a successful list fetch should leave in the host directory; empty if the server's copy
// cannot be read.
QByteArray TestAccountDialog::serverList() const
{
    QFile f(DemoServer::defaultDataDir() + QStringLiteral("/sysclient.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestAccountDialog::fill(AccountDialog& dialog, const QString& url, const QString& user, const QString& password)
{
    dialog.addressEdit->setText(url);
    dialog.accountEdit->setText(user);
    dialog.passwordEdit->setText(password);
}

void TestAccountDialog::showingFillsTheControls()
{
    DialogTestHost host;
    AgentSettings& s = host.settings();
    s.serverAddress = QStringLiteral("http://oa.example/");
    s.userNo = QStringLiteral("lisi");
    // The leading blank is shown as stored, so the password field is not trimmed on display.
    s.password = QStringLiteral(" lisi123");
    s.autoRun = true;
    s.noSound = true;
    s.timeOut = 45;
    AccountDialog dialog(host);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("精灵设置"));
    // Its frame at the work area's corner.
    QCOMPARE(dialog.pos(), QPoint(1024 - dialog.frameGeometry().width(), 738 - dialog.frameGeometry().height()));
    QCOMPARE(dialog.addressEdit->text(), s.serverAddress);
    QCOMPARE(dialog.accountEdit->text(), s.userNo);
    QCOMPARE(dialog.passwordEdit->text(), s.password);
    QCOMPARE(dialog.passwordEdit->echoMode(), QLineEdit::Password);
    // One "*" per character, as the user sees it.
    QCOMPARE(dialog.passwordEdit->displayText(), QString(s.password.size(), QLatin1Char('*')));
    QVERIFY(dialog.autoRunBox->isChecked());
    QVERIFY(!dialog.noPopupBox->isChecked());
    QVERIFY(dialog.noSoundBox->isChecked());
    QVERIFY(!dialog.showErrorsBox->isChecked());
    // A checked but disabled box, with the value from the settings.
    QVERIFY(dialog.timeOutBox->isChecked() && !dialog.timeOutBox->isEnabled());
    QCOMPARE(dialog.timeOutEdit->value(), 45);
    QCOMPARE(dialog.tag(), 0);
    // The host's timer runs from construction, so showing the dialog is what stopped it.
    QVERIFY(!host.pollTimerEnabled());
}

// focused is the objectName of the widget that should hold the focus afterwards, and urlAfter is
// the address field's text after the check.
void TestAccountDialog::checksKeepTheDialogOpen_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("urlAfter");
    const QString ok = QStringLiteral("http://127.0.0.1:1/");
    QTest::newRow("no address") << "" << "demo" << "demo" << QStringLiteral("OA登录地址不能为空！") << "addressEdit" << "";
    QTest::newRow("blank address") << "   " << "demo" << "demo" << QStringLiteral("OA登录地址不能为空！") << "addressEdit"
                                   << "";
    const QString badFormat = QStringLiteral("OA登录地址格式不正确！请输入以http://或https://开头的完整地址。");
    // Trimmed and given a slash before the scheme check fails, so the field shows
    // "oa.example.com/oa/".
    QTest::newRow("no scheme") << " oa.example.com/oa " << "demo" << "demo" << badFormat << "addressEdit"
                               << "oa.example.com/oa/";
    QTest::newRow("blank inside") << "http://oa example/" << "demo" << "demo" << badFormat << "addressEdit"
                                  << "http://oa example/";
    QTest::newRow("other scheme") << "ftp://oa.example/" << "demo" << "demo" << badFormat << "addressEdit"
                                  << "ftp://oa.example/";
    // An account of a single blank counts as empty.
    QTest::newRow("no account") << ok << " " << "demo" << QStringLiteral("登录帐号栏目不能为空！") << "accountEdit" << ok;
    QTest::newRow("blank password") << ok << "demo" << "   " << QStringLiteral("登录密码栏目不能为空！！") << "passwordEdit"
                                    << ok;
}

void TestAccountDialog::checksKeepTheDialogOpen()
{
    QFETCH(QString, url);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, notice);
    QFETCH(QString, focused);
    QFETCH(QString, urlAfter);
    DialogTestHost host;
    host.settings().serverAddress = QStringLiteral("http://before/");
    NoticeAnswerer notices;
    AccountDialog dialog(host);
    dialog.show();
    // Makes the dialog active, so focusWidget() reflects where the failed check put the focus.
    QApplication::setActiveWindow(&dialog);
    fill(dialog, url, user, password);
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QCOMPARE(notices.texts(), QStringList{notice});
    // At the tray corner: the notice answers the click.
    const QSize frame = notices.notices[0].frame;
    // The notice frame stands 5 px left of the work area's right edge and on its bottom edge.
    QCOMPARE(notices.notices[0].position, QPoint(1024 - frame.width() - 5, 738 - frame.height()));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), focused);
    QCOMPARE(dialog.addressEdit->text(), urlAfter);
    // A failed check changes neither the record nor the file.
    QCOMPARE(host.settings().serverAddress, QStringLiteral("http://before/"));
    QVERIFY(!QFile::exists(host.path(QStringLiteral("sysfile.ini"))));
}

void TestAccountDialog::login_data()
{
    QTest::addColumn<QString>("url");  // "BASE" is the demo server, "CLOSED" a closed port
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("quiet");  // "免提醒"
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QString>("resultId");
    QTest::addColumn<QString>("resultName");
    QTest::addColumn<bool>("listFetched");
    // A fresh host has no sysclient.ini, so each accepted row also fetches the list.
    QTest::newRow("accepted, address with blanks and no slash")
        << " BASE_NOSLASH " << "demo" << "demo" << false << QStringList{} << "25" << QStringLiteral("演示用户") << true;
    QTest::newRow("accepted, second account")
        << "BASE" << "lisi" << "lisi123" << false << QStringList{} << "26" << QStringLiteral("李四") << true;
    QTest::newRow("refused: the server's text, leading 0 included")
        << "BASE" << "demo" << "wrong" << false << QStringList{QStringLiteral("0用户名或密码错误！")} << "0" << ""
        << false;
    // With the quiet option the refusal shows no notice, and resultUserId stays empty rather than
    // "0".
    QTest::newRow("refused quietly") << "BASE" << "demo" << "wrong" << true << QStringList{} << "" << "" << false;
    // The unreachable notice appears even with the quiet option, because the test turns the error
    // option on.
    QTest::newRow("unreachable")
        << "CLOSED" << "demo" << "demo" << true
        << QStringList{QStringLiteral("OA登录地址不可访问！请检查相关配置是否正确，或关闭“异常提示”选项运行！")} << "0"
        << "" << false;
}

void TestAccountDialog::login()
{
    QFETCH(QString, url);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, quiet);
    QFETCH(QStringList, notices);
    QFETCH(QString, resultId);
    QFETCH(QString, resultName);
    QFETCH(bool, listFetched);
    const QString closed = closedAddress();
    QString address = url;
    // BASE_NOSLASH is replaced first; replacing BASE first would leave "_NOSLASH" behind the
    // address.
    address.replace(QStringLiteral("BASE_NOSLASH"), base().chopped(1))
        .replace(QStringLiteral("BASE"), base())
        .replace(QStringLiteral("CLOSED"), closed);
    DialogTestHost host;
    // Differs from the 20 typed below, so the saved "20" proves the field's value is what gets
    // stored.
    host.settings().timeOut = 10;
    NoticeAnswerer answerer;
    AccountDialog dialog(host);
    dialog.show();
    fill(dialog, address, user, password);
    dialog.noPopupBox->setChecked(quiet);
    dialog.showErrorsBox->setChecked(true);
    dialog.noSoundBox->setChecked(true);
    dialog.timeOutEdit->setValue(20);
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);

    QCOMPARE(answerer.texts(), notices);
    // Whatever the login answers, OK hides the dialog with tag 1, restarts polling and refreshes
    // the status once.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.tag(), 1);
    QCOMPARE(dialog.resultUserId, resultId);
    QCOMPARE(dialog.resultUserName, resultName);
    QVERIFY(host.pollTimerEnabled());
    QCOMPARE(host.statusRefreshes, 1);
    // Saved whatever the login said: trimmed address with its slash, the
    // account as typed, the password scrambled, the options.
    const QString saved = address.trimmed().endsWith(QLatin1Char('/')) ? address.trimmed() : address.trimmed() + "/";
    const IniFile settings(host.path(QStringLiteral("sysfile.ini")));
    QCOMPARE(settings.readText("system", "ServierAdd"), saved);
    QCOMPARE(settings.readText("system", "userno"), user);
    // Compared raw with readString against scramblePassword, never with the typed text.
    QCOMPARE(settings.readString("system", "psw"), scramblePassword(password));
    QCOMPARE(settings.readText("system", "timeout"), QStringLiteral("20"));
    QCOMPARE(settings.readText("system", "slight"), quiet ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(settings.readText("system", "Errmsg"), QStringLiteral("1"));
    QCOMPARE(settings.readText("system", "nosound"), QStringLiteral("1"));
    QCOMPARE(host.settings().serverAddress, saved);
    // A "0" result leaves the host's user id empty, and so does the empty result of the quiet row.
    QCOMPARE(host.userId, resultId == QLatin1String("0") ? QString() : resultId);
    // The first accepted login fetches the missing list.
    QCOMPARE(host.readFile(QStringLiteral("sysclient.ini")), listFetched ? serverList() : QByteArray());
    QCOMPARE(host.menuBuilds, listFetched ? 1 : 0);
    QCOMPARE(QFile::exists(loginEntryPath()), listFetched);
}

void TestAccountDialog::serverReplies_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("resultId");
    QTest::addColumn<QString>("resultName");
    const QString abnormal = QStringLiteral("系统返回值发生异常！请与系统管理员联系！");
    QTest::newRow("id and name") << true << QStringLiteral("12;王五") << QStringList{} << true << "12"
                                 << QStringLiteral("王五");
    // Twenty two-byte characters are cut to fifteen, which is 30 bytes.
    QTest::newRow("name cut to 30 bytes") << true << QStringLiteral("12;") + QStringLiteral("长").repeated(20)
                                          << QStringList{} << true << "12" << QStringLiteral("长").repeated(15);
    // A refusal is still saved, and its text is shown with the leading 0.
    QTest::newRow("refusal shown whole") << true << QStringLiteral("0帐号已停用") << QStringList{QStringLiteral("0帐号已停用")}
                                         << true << "0" << "";
    QTest::newRow("empty page") << true << QString() << QStringList{abnormal} << true << "" << "";
    // A page that could not be read gives "0", while an empty page gives an empty id.
    QTest::newRow("page not read") << false << QString() << QStringList{abnormal} << true << "0" << "";
    // The id goes into the login address as a number: such a reply is not taken.
    QTest::newRow("id not a number") << true << QStringLiteral("abc;王五") << QStringList{abnormal} << false << ""
                                     << "";
    QTest::newRow("no semicolon") << true << QStringLiteral("王五") << QStringList{abnormal} << false << "" << "";
}

void TestAccountDialog::serverReplies()
{
    QFETCH(bool, read);
    QFETCH(QString, reply);
    QFETCH(QStringList, notices);
    QFETCH(bool, saved);
    QFETCH(QString, resultId);
    QFETCH(QString, resultName);
    FixedReplyHost host;
    host.read = read;
    host.reply = reply;
    // A list is already present, so the first-login fetch plays no part in these rows.
    host.writeFile(QStringLiteral("sysclient.ini"), "[mivomin]\r\n");
    NoticeAnswerer answerer;
    AccountDialog dialog(host);
    dialog.show();
    fill(dialog, base(), QStringLiteral("demo"), QStringLiteral("demo"));
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QCOMPARE(answerer.texts(), notices);
    QCOMPARE(dialog.isVisible(), !saved);
    QCOMPARE(QFile::exists(host.path(QStringLiteral("sysfile.ini"))), saved);
    QCOMPARE(dialog.resultUserId, resultId);
    QCOMPARE(dialog.resultUserName, resultName);
    // The entry is written only for a saved reply whose id is neither "0" nor empty.
    QCOMPARE(QFile::exists(loginEntryPath()), saved && resultId != QLatin1String("0") && !resultId.isEmpty());
    // A reply that is not taken is logged with its raw text after the fixed prefix.
    if (!saved)
        QVERIFY(host.errorLogLines().constLast().endsWith(QStringLiteral("系统认证返回值异常：") + reply));
}

void TestAccountDialog::loginEntryAndAutostart_data()
{
    QTest::addColumn<bool>("autoRun");
    QTest::addColumn<bool>("listPresent");
    QTest::newRow("autostart on, list present") << true << true;
    QTest::newRow("autostart off, list missing") << false << false;
}

void TestAccountDialog::loginEntryAndAutostart()
{
    QFETCH(bool, autoRun);
    QFETCH(bool, listPresent);
    DialogTestHost host;
    const QByteArray ownList = "[mivomin]\r\nfun1=Mine\r\n";
    if (listPresent)
        host.writeFile(QStringLiteral("sysclient.ini"), ownList);
    // An entry from before is replaced or removed as the option says.
    QVERIFY(setAutoRun(!autoRun, host.agentProgram()));
    NoticeAnswerer answerer;
    AccountDialog dialog(host);
    dialog.show();
    fill(dialog, base(), QStringLiteral("lisi"), QStringLiteral("lisi123"));
    dialog.autoRunBox->setChecked(autoRun);
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QCOMPARE(dialog.resultUserId, QStringLiteral("26"));

    // A working copy is never replaced by the quiet fetch.
    QCOMPARE(host.readFile(QStringLiteral("sysclient.ini")), listPresent ? ownList : serverList());
    // A missing list is fetched into both sysclient.ini and sysclient1.ini; a present one leaves
    // sysclient1.ini absent.
    QCOMPARE(QFile::exists(host.path(QStringLiteral("sysclient1.ini"))), !listPresent);

    QFile entry(loginEntryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // Neither group nor others may read or write the entry, since its address carries the password
    // digest.
    QCOMPARE(entry.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                    | QFileDevice::WriteOther),
             QFileDevice::Permissions{});
    QVERIFY2(text.contains("Name=Tandora(直登OA)"), text.constData());
    QVERIFY(text.contains(base().toUtf8() + "oalogin.jsp?userid=10026&password="
                          + ServerRequests::passwordDigest(QStringLiteral("lisi123")) + "&tempID="));
    QVERIFY(!text.contains("lisi123"));  // the digest only, never the password

    QCOMPARE(QFile::exists(autoRunEntryPath()), autoRun);
    if (autoRun) {
        QFile autostart(autoRunEntryPath());
        QVERIFY(autostart.open(QIODevice::ReadOnly));
        QVERIFY(autostart.readAll().contains("Exec=" + host.agentProgram().toUtf8() + " 60"));
    }
    // The autostart option is also saved in sysfile.ini.
    QCOMPARE(IniFile(host.path(QStringLiteral("sysfile.ini"))).readText("system", "autorun"),
             autoRun ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestAccountDialog::loginTimeOutSavesNothing()
{
    // Delays one checkuser.jsp request by the demo server's "delay" fault, beyond the one-second
    // limit set below.
    QVERIFY(m_server.setFault(QStringLiteral("checkuser.jsp"), QStringLiteral("delay"), QStringLiteral("4000"), 1));
    DialogTestHost host;
    host.settings().timeOut = 1;  // the time-out in force before this OK
    NoticeAnswerer answerer;
    AccountDialog dialog(host);
    dialog.show();
    fill(dialog, base(), QStringLiteral("demo"), QStringLiteral("demo"));
    // The limit in force is the saved one, so postAndReadText times out and throws SilentAbort
    // inside the click.
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    // The dialog stays open with the checking title, shows no notice and saves nothing; only the
    // log records the time-out.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("精灵设置－认证检查..."));
    QVERIFY(answerer.notices.isEmpty());
    QVERIFY(!QFile::exists(host.path(QStringLiteral("sysfile.ini"))));
    QVERIFY(host.errorLogLines().constLast().endsWith(QStringLiteral("访问超时了！终止！")));
}

void TestAccountDialog::configurationUpdate_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<bool>("replaced");
    const QString question = QStringLiteral("系统配置文件已经存在，是否要下载更新？如果更新则原有的系统配置文件将会丢失！");
    const QString failed = QStringLiteral("当前系统配置文件下载更新失败！");
    // Cancelling the question leaves both files and the menu untouched.
    QTest::newRow("cancelled") << "BASE" << "" << int(AppMessageBox::IdCancel) << QStringList{question}
                               << QStringList{} << false;
    QTest::newRow("updated") << "BASE" << "" << int(AppMessageBox::IdOk)
                             << QStringList{question, QStringLiteral("当前系统配置文件下载更新完成！")} << QStringList{}
                             << true;
    QTest::newRow("address without slash") << "BASE_NOSLASH" << "" << int(AppMessageBox::IdOk)
                                           << QStringList{question, QStringLiteral("当前系统配置文件下载更新完成！")}
                                           << QStringList{} << true;
    // "500", "garbage" and "close" are demo server fault kinds for the list request; each one
    // gives the failure box and keeps the old files.
    QTest::newRow("server error") << "BASE" << "500" << int(AppMessageBox::IdOk) << QStringList{question, failed}
                                  << QStringList{} << false;
    QTest::newRow("not a list") << "BASE" << "garbage" << int(AppMessageBox::IdOk) << QStringList{question, failed}
                                << QStringList{} << false;
    QTest::newRow("connection dropped") << "BASE" << "close" << int(AppMessageBox::IdOk)
                                        << QStringList{question, failed} << QStringList{} << false;
    QTest::newRow("server down") << "CLOSED" << "" << int(AppMessageBox::IdOk) << QStringList{question, failed}
                                 << QStringList{} << false;
    // The question comes first, and the format notice only after it is answered, so the address is
    // not checked before asking.
    QTest::newRow("no scheme") << "127.0.0.1/oa/" << "" << int(AppMessageBox::IdOk) << QStringList{question}
                               << QStringList{QStringLiteral("OA登录地址格式不正确！请输入以http://或https://开头的完整地址。")}
                               << false;
}

void TestAccountDialog::configurationUpdate()
{
    QFETCH(QString, url);
    QFETCH(QString, fault);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, notices);
    QFETCH(bool, replaced);
    if (!fault.isEmpty())
        QVERIFY(m_server.setFault(QStringLiteral("sysclient.ini"), fault));
    QString address = url;
    address.replace(QStringLiteral("BASE_NOSLASH"), base().chopped(1))
        .replace(QStringLiteral("BASE"), base())
        .replace(QStringLiteral("CLOSED"), closedAddress());
    DialogTestHost host;
    // Both the working copy and an earlier download exist, so the test sees that a success
    // replaces both and a failure neither.
    const QByteArray ownList = "[mivomin]\r\nfun1=Mine\r\n\r\n[Mine]\r\ncaption=x\r\nvalid=1\r\n";
    const QByteArray earlierDownload = "[mivomin]\r\nfun1=Earlier\r\n";
    host.writeFile(QStringLiteral("sysclient.ini"), ownList);
    host.writeFile(QStringLiteral("sysclient1.ini"), earlierDownload);
    NoticeAnswerer answerer;
    AccountDialog dialog(host);
    dialog.show();
    dialog.addressEdit->setText(address);
    // Set before the click because the headless box answers the question with this value.
    AppMessageBox::setNextAnswer(answer);
    clickLink(dialog.listUpdateLink);

    QStringList shown;
    for (const AppMessageBox::Record& box : AppMessageBox::shownBoxes())
        shown.append(box.text);
    QCOMPARE(shown, boxes);
    QCOMPARE(AppMessageBox::shownBoxes().constFirst().caption, QStringLiteral("提示"));
    QCOMPARE(answerer.texts(), notices);
    QCOMPARE(host.readFile(QStringLiteral("sysclient.ini")), replaced ? serverList() : ownList);
    QCOMPARE(host.readFile(QStringLiteral("sysclient1.ini")), replaced ? serverList() : earlierDownload);
    QCOMPARE(host.menuBuilds, replaced ? 1 : 0);
    // Only a success reloads the table; otherwise it was never loaded, and slot 1 yields the empty
    // default entry.
    QCOMPARE(host.functionEntry(1).section, replaced ? QStringLiteral("FunBulletin") : QString());
    QVERIFY(dialog.isVisible());  // the link leaves the dialog open
    QCOMPARE(dialog.addressEdit->text(), address);
}

void TestAccountDialog::networkTest_data()
{
    QTest::addColumn<bool>("up");
    QTest::newRow("reachable") << true;
    QTest::newRow("unreachable") << false;
}

void TestAccountDialog::networkTest()
{
    QFETCH(bool, up);
    const QString address = up ? base() : closedAddress();
    DialogTestHost host;
    NoticeAnswerer answerer;
    AccountDialog dialog(host);
    dialog.show();
    dialog.addressEdit->setText(address);
    clickLink(dialog.networkTestLink);
    QCOMPARE(answerer.texts(),
             QStringList{up ? QStringLiteral("当前OA登录地址 ") + address + QStringLiteral(" 可以访问！")
                            : QStringLiteral("当前OA登录地址 ") + address
                                  + QStringLiteral(" 不可访问！请检查网络是否畅通及系统地址是否正确。")});
    // A reachable address adds one timed sample to the host; an unreachable one adds none.
    QCOMPARE(host.sampleCount, up ? 1 : 0);
    QVERIFY(dialog.isVisible());
}

void TestAccountDialog::timeOutField()
{
    DialogTestHost host;
    host.settings().timeOut = 3;
    AccountDialog dialog(host);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // 3 is raised to the lower bound of 6.
    QCOMPARE(dialog.timeOutEdit->value(), 6);  // clamped into 6 ... 300
    // Double-clicking the text part resets the value to 60.
    QTest::mouseDClick(dialog.timeOutEdit->findChild<QLineEdit*>(), Qt::LeftButton);
    QCOMPARE(dialog.timeOutEdit->value(), 60);
    // Two quick clicks on an arrow are two steps, not the default.
    QStyleOptionSpinBox option;
    option.initFrom(dialog.timeOutEdit);
    option.subControls = QStyle::SC_All;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const auto arrow = [&](QStyle::SubControl part) {
        return dialog.timeOutEdit->style()->subControlRect(QStyle::CC_SpinBox, &option, part, dialog.timeOutEdit).center();
    };
    // A real double click: press, release, double click, release.
    const auto doubleClick = [&](QStyle::SubControl part) {
        QTest::mouseClick(dialog.timeOutEdit, Qt::LeftButton, {}, arrow(part));
        QTest::mouseDClick(dialog.timeOutEdit, Qt::LeftButton, {}, arrow(part));
        QTest::mouseRelease(dialog.timeOutEdit, Qt::LeftButton, {}, arrow(part));
    };
    doubleClick(QStyle::SC_SpinBoxUp);
    // Two steps of 1 from 60 give 62, not the default.
    QCOMPARE(dialog.timeOutEdit->value(), 62);
    doubleClick(QStyle::SC_SpinBoxDown);
    QCOMPARE(dialog.timeOutEdit->value(), 60);
    dialog.timeOutEdit->setFocus();
    dialog.timeOutEdit->findChild<QLineEdit*>()->selectAll();
    // Typing 400 over the selection and then leaving the field clamps the value to 300.
    QTest::keyClicks(dialog.timeOutEdit, QStringLiteral("400"));
    dialog.accountEdit->setFocus();  // leaving the field
    QCOMPARE(dialog.timeOutEdit->value(), 300);
}

void TestAccountDialog::exitAndCancel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("noticeAnswer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("tag");
    // Confirming the exit closes the dialog with tag 2; a cancelled exit keeps it open with tag 0;
    // the Cancel button closes it with no notice and tag 0.
    QTest::newRow("exit confirmed") << "exitButton" << 1 << false << 2;
    QTest::newRow("exit cancelled") << "exitButton" << 2 << true << 0;
    QTest::newRow("cancel") << "cancelButton" << 0 << false << 0;
}

void TestAccountDialog::exitAndCancel()
{
    QFETCH(QString, button);
    QFETCH(int, noticeAnswer);
    QFETCH(bool, open);
    QFETCH(int, tag);
    DialogTestHost host;
    host.settings().systemName = QStringLiteral("演示");
    NoticeAnswerer answerer;
    // The 0 queued for the cancel row is never used, since that row shows no notice.
    answerer.queue(noticeAnswer);
    AccountDialog dialog(host);
    dialog.show();
    QVERIFY(!host.pollTimerEnabled());
    QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(answerer.texts(),
             noticeAnswer ? QStringList{QStringLiteral("确定要退出演示 设置管理吗？")} : QStringList{});
    if (noticeAnswer)
        QVERIFY(answerer.notices[0].okCancel);
    QCOMPARE(dialog.isVisible(), open);
    QCOMPARE(dialog.tag(), tag);
    // Polling resumes exactly when the dialog closes, and no row saves anything.
    QCOMPARE(host.pollTimerEnabled(), !open);
    QVERIFY(!QFile::exists(host.path(QStringLiteral("sysfile.ini"))));
}

void TestAccountDialog::addressDoubleClickOpensIt()
{
    DialogTestHost host;
    ShellRecorder shell;
    AccountDialog dialog(host);
    dialog.show();
    dialog.addressEdit->setText(base());
    // Double-clicking the address field opens its text through the shell as one Open request.
    QTest::mouseDClick(dialog.addressEdit, Qt::LeftButton);
    QCOMPARE(shell.requests.size(), 1);
    QCOMPARE(shell.requests[0].kind, Shell::Request::Open);
    QCOMPARE(shell.requests[0].target, base());
}

QTEST_MAIN(TestAccountDialog)
#include "tst_account_dialog.moc"

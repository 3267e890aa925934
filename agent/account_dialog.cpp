/*
 * Runs the modal account and options dialog, which edits the server address, account, password and
 * options held in the host's settings. Each show the program starts refills the fields and pauses
 * the host's poll timer; done, which every close reaches, switches the timer back on. On OK, runOk
 * validates the input, tests the server and posts the login check. On success it records the user
 * id, fetches a missing function list and stores the browser login entry. applyOptions then saves
 * everything, and the result code is kept in m_tag (0, 1 or 2) and also passed to done.
 */
#include "account_dialog.h"

#include "agent_host.h"
#include "ansi_text.h"
#include "auto_run.h"
#include "app_message_box.h"
#include "clock.h"
#include "exception_handler.h"
#include "function_list_update.h"
#include "link_label.h"
#include "reachability.h"
#include "shell_services.h"
#include "login_entry.h"
#include "server_address.h"
#include "server_requests.h"
#include "settings_store.h"
#include "window_frame.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QShowEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSpinBox>

Q_LOGGING_CATEGORY(lcAccountDialog, "nimbra.setup")

namespace {
const QString kCaption = QStringLiteral("精灵设置");
// Styles handed to showNotice: 48 shows OK alone and 33 shows OK and Cancel, so only the exit
// question can be declined.
constexpr int kStyleWarning = 48;
constexpr int kStyleQuestion = 33;

// The time-out field takes any number while it is typed and brings it into
// its range when it is left; text that is no number reads as the minimum.
class TimeOutSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Keeps the base verdict unless it is Invalid. A number the base rejects, such as 500 above
    // the maximum 300, becomes Intermediate so it can be typed, while non-numeric text stays
    // Invalid and is refused as it is typed.
    QValidator::State validate(QString& input, int& pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state != QValidator::Invalid)
            return state;
        bool number = false;
        input.trimmed().toLongLong(&number);
        return number ? QValidator::Intermediate : QValidator::Invalid;
    }
    void fixup(QString& input) const override
    {
        bool number = false;
        const qlonglong value = input.trimmed().toLongLong(&number);
        // qBound on qlonglong clamps the value when the field is left: 500 becomes 300, -5 becomes
        // 6, and a value beyond int range is still compared without overflow.
        input = QString::number(number ? qBound(qlonglong(minimum()), value, qlonglong(maximum())) : minimum());
    }
};
}  // namespace

AccountDialog::AccountDialog(AgentHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("accountDialog"));
    setWindowTitle(kCaption);
    setFixedSize(ClientWidth, ClientHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    settingsGroup = new QGroupBox(QStringLiteral("设置"), this);
    settingsGroup->setGeometry(4, 2, 325, 140);

    const auto label = [this](const char* name, const QString& text, int y) {
        auto* l = new QLabel(text, settingsGroup);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(10, y, 64, 21);
        return l;
    };
    const auto edit = [this](const char* name, int y, int width) {
        auto* e = new QLineEdit(settingsGroup);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(76, y, width, 21);
        return e;
    };
    addressLabel = label("addressLabel", QStringLiteral("系统地址："), 18);
    addressEdit = edit("addressEdit", 18, 238);
    addressEdit->setToolTip(QStringLiteral("双击直接访问"));
    // Replaced by the agent's address whenever the dialog opens.
    addressEdit->setText(defaultServerAddress());
    accountLabel = label("accountLabel", QStringLiteral("我的帐号："), 44);
    accountEdit = edit("accountEdit", 44, 140);
    passwordLabel = label("passwordLabel", QStringLiteral("登录密码："), 70);
    passwordEdit = edit("passwordEdit", 70, 140);
    passwordEdit->setEchoMode(QLineEdit::Password);
    // One "*" for each character, whatever the style would draw.
    passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    networkTestLink = new LinkLabel(QStringLiteral("网络测试"), settingsGroup);
    networkTestLink->setObjectName(QStringLiteral("networkTestLink"));
    networkTestLink->setGeometry(232, 44, 60, 21);
    listUpdateLink = new LinkLabel(QStringLiteral("配置更新"), settingsGroup);
    listUpdateLink->setObjectName(QStringLiteral("listUpdateLink"));
    listUpdateLink->setGeometry(232, 70, 60, 21);

    const auto check = [this](const char* name, const QString& text, int x, int y, int width) {
        auto* c = new QCheckBox(text, settingsGroup);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(x, y, width, 20);
        return c;
    };
    autoRunBox = check("autoRunBox", QStringLiteral("自动登录"), 10, 96, 78);
    noPopupBox = check("noPopupBox", QStringLiteral("免提醒"), 88, 96, 70);
    noSoundBox = check("noSoundBox", QStringLiteral("免声响"), 160, 96, 70);
    showErrorsBox = check("showErrorsBox", QStringLiteral("异常提示"), 232, 96, 84);
    timeOutBox = check("timeOutBox", QStringLiteral("超时限制（秒）"), 10, 116, 120);
    // Checked and disabled: the time limit always applies, and only its number can change.
    timeOutBox->setChecked(true);
    timeOutBox->setEnabled(false);
    timeOutEdit = new TimeOutSpinBox(settingsGroup);
    timeOutEdit->setObjectName(QStringLiteral("timeOutEdit"));
    timeOutEdit->setGeometry(132, 114, 64, 21);
    timeOutEdit->setRange(6, 300);
    // A typed value outside the range is brought into it when the field is left.
    timeOutEdit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    timeOutEdit->setToolTip(QStringLiteral("双击默认"));

    const auto button = [this](const char* name, const QString& text, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 148, 75, 25);
        // With auto-default off, no button takes Enter by gaining focus, so Enter stays with
        // okButton, the one explicit default.
        b->setAutoDefault(false);
        return b;
    };
    okButton = button("okButton", QStringLiteral("确定[&F]"), 84);
    okButton->setDefault(true);
    cancelButton = button("cancelButton", QStringLiteral("取消[&C]"), 166);
    exitButton = button("exitButton", QStringLiteral("退出[&X]"), 248);

    connect(okButton, &QPushButton::clicked, this, &AccountDialog::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &AccountDialog::cancelClicked);
    connect(exitButton, &QPushButton::clicked, this, &AccountDialog::exitClicked);
    connect(networkTestLink, &LinkLabel::clicked, this, [this] { guardedCall([this] { testNetwork(); }); });
    connect(listUpdateLink, &LinkLabel::clicked, this, [this] { guardedCall([this] { updateFunctionList(listUpdateLink); }); });
    addressEdit->installEventFilter(this);
    // A double click in the field's text sets the default; on its arrows it steps twice.
    for (QObject* child : timeOutEdit->children()) {
        if (auto* line = qobject_cast<QLineEdit*>(child))
            line->installEventFilter(this);
    }
}

bool AccountDialog::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true swallows the double click, so the line edit does not also act on it. Every
    // other event goes to the base filter.
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == addressEdit) {
            guardedCall([this] { openServerAddress(); });
            return true;
        }
        if (watched->parent() == timeOutEdit && qobject_cast<QLineEdit*>(watched)) {
            resetTimeOut();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void AccountDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, for instance when a minimized dialog is
    // restored. Only shows the program starts reload the fields, so unsaved edits survive a
    // restore.
    if (!e->spontaneous())
        loadFields();
}

void AccountDialog::loadFields()
{
    setWindowTitle(kCaption);
    const QSize area = m_host.refreshWorkArea();
    // The lambda turns the frame size into the top-left that puts the frame in the work area's
    // bottom-right corner: a 1920×1040 area and a 341×205 frame give (1579, 835).
    WindowFrame::keepInWorkArea(this, [area](QSize frame) {
        return QPoint(area.width() - frame.width(), area.height() - frame.height());
    });
    // The tag stays 0 until a button sets another, so Escape or the title bar's close button
    // report cancelled. The poll timer stays off until done.
    m_tag = 0;
    m_host.setPollTimerEnabled(false);
    const AgentSettings& s = m_host.settings();
    addressEdit->setText(s.serverAddress);
    accountEdit->setText(s.userNo);
    passwordEdit->setText(s.password);
    autoRunBox->setChecked(s.autoRun);
    timeOutEdit->setValue(s.timeOut);  // clamped into 6 ... 300
    noPopupBox->setChecked(s.noPopup);
    noSoundBox->setChecked(s.noSound);
    showErrorsBox->setChecked(s.showErrors);
}

void AccountDialog::done(int r)
{
    // The poll runs again, whatever the result.
    m_host.setPollTimerEnabled(true);
    QDialog::done(r);
}

void AccountDialog::focusField(QLineEdit* field)
{
    if (field->isVisible() && field->isEnabled())
        field->setFocus();
}

void AccountDialog::okClicked()
{
    guardedCall([this] { runOk(); });
}

void AccountDialog::runOk()
{
    // 1-2. The address: trimmed, not empty, a usable address, ending with "/".
    addressEdit->setText(addressEdit->text().trimmed());
    // Checked after trimming, so an address made only of spaces is refused as empty.
    if (addressEdit->text().isEmpty()) {
        m_host.showNotice(QStringLiteral("OA登录地址不能为空！"), okButton, kStyleWarning);
        focusField(addressEdit);
        return;
    }
    addressEdit->setText(normalizedServerAddress(addressEdit->text()));
    if (!isUsableServerAddress(addressEdit->text())) {
        m_host.showNotice(QStringLiteral("OA登录地址格式不正确！请输入以http://或https://开头的完整地址。"),
                          okButton, kStyleWarning);
        focusField(addressEdit);
        return;
    }
    // 3. Trimming only tests: account and password are used as typed.
    if (accountEdit->text().trimmed().isEmpty()) {
        m_host.showNotice(QStringLiteral("登录帐号栏目不能为空！"), okButton, kStyleWarning);
        focusField(accountEdit);
        return;
    }
    if (passwordEdit->text().trimmed().isEmpty()) {
        m_host.showNotice(QStringLiteral("登录密码栏目不能为空！！"), okButton, kStyleWarning);
        focusField(passwordEdit);
        return;
    }

    // 4-5. Reachability; the agent takes the account whatever it says.
    setWindowTitle(QStringLiteral("精灵设置－连通检查..."));
    const bool reachable = m_host.isServerReachable(addressEdit->text());
    // The normalized address, account and password go into the settings whatever the test said.
    // They stay in memory until applyOptions saves them.
    AgentSettings& s = m_host.settings();
    s.serverAddress = addressEdit->text();
    s.userNo = accountEdit->text();
    s.password = passwordEdit->text();

    // An unreachable server still ends with tag 1: the id becomes "0", the options are applied and
    // saved, and the dialog closes.
    if (!reachable) {
        // 6. Shown whatever the error prompt option says.
        m_host.showNotice(QStringLiteral("OA登录地址不可访问！请检查相关配置是否正确，或关闭“异常提示”选项运行！"),
                          okButton, kStyleWarning);
        focusField(addressEdit);
        resultUserId = QStringLiteral("0");
        resultUserName.clear();
        setWindowTitle(QStringLiteral("精灵设置－认证失败！"));
    } else {
        // 7. The login check, within the time-out the agent had before this OK.
        setWindowTitle(QStringLiteral("精灵设置－认证检查..."));
        QString reply;
        const bool read = m_host.postAndReadText(
            ServerRequests::encodedAddress(ServerRequests::loginCheckAddress(addressEdit->text())),
            ServerRequests::accountBody(accountEdit->text(), passwordEdit->text()), reply);
        const QString abnormal = QStringLiteral("系统返回值发生异常！请与系统管理员联系！");
        // A reply starting with "0" is a refusal, and its own text is the message. With the
        // no-popup box checked, the failure passes silently and the result fields keep their
        // earlier values.
        if (!read || reply.startsWith(QLatin1Char('0'))) {
            if (!noPopupBox->isChecked()) {
                // A request that read nothing has no text of its own to show.
                m_host.showNotice(read ? reply : abnormal, okButton, kStyleWarning);
                resultUserId = QStringLiteral("0");
                resultUserName.clear();
            }
        } else if (reply.isEmpty()) {
            m_host.showNotice(abnormal, okButton, kStyleWarning);
        } else {
            const ServerRequests::LoginAnswer answer = ServerRequests::readLoginAnswer(reply);
            const QString id = Ansi::toUnicode(answer.userId);
            if (!ServerRequests::loginQuery(id, s.password)) {
                // The id goes into the login address as a number: an answer
                // without one is the server's fault and is not taken.
                m_host.logError(QStringLiteral("系统认证返回值异常：") + reply);
                m_host.showNotice(abnormal, okButton, kStyleWarning);
                // This return leaves the dialog open and the poll timer paused. The new address,
                // account and password are in the settings but not saved.
                return;
            }
            resultUserId = id;
            resultUserName = Ansi::toUnicode(answer.userName);
            m_host.setUserId(resultUserId);
            setWindowTitle(QStringLiteral("精灵设置－认证成功！"));
            // With okButton as sender this is the quiet mode: the function list is fetched only
            // when no working copy exists yet.
            updateFunctionList(okButton);
            storeLoginEntry();
        }
    }

    // 8-9.
    applyOptions();
    m_host.refreshStatus();
    m_tag = 1;
    done(m_tag);
}

// Builds the address from the settings, the result id and the current time. A failed write is only
// logged, so true means an address was built, not that the entry was written.
bool AccountDialog::storeLoginEntry()
{
    const AgentSettings& s = m_host.settings();
    const auto address =
        ServerRequests::browserLoginAddress(s.serverAddress, resultUserId, s.password, Clock::now());
    if (!address)
        return false;
    if (!writeLoginEntry(ServerRequests::encodedAddress(*address)))
        qCWarning(lcAccountDialog) << "the login menu entry could not be written";
    return true;
}

// Copies the five option boxes into the settings, matches autostart for the agent's program, then
// saves every field, including what runOk wrote. A failed autostart change is logged, and the save
// still happens.
void AccountDialog::applyOptions()
{
    AgentSettings& s = m_host.settings();
    s.autoRun = autoRunBox->isChecked();
    s.timeOut = timeOutEdit->value();
    s.noPopup = noPopupBox->isChecked();
    s.showErrors = showErrorsBox->isChecked();
    s.noSound = noSoundBox->isChecked();
    if (!setAutoRun(s.autoRun, m_host.agentProgram()))
        qCWarning(lcAccountDialog) << "the autostart entry could not be changed";
    m_host.saveSettings();
}

void AccountDialog::updateFunctionList(QObject* sender)
{
    // Only listUpdateLink counts as interactive. Any other sender, okButton among them, gets the
    // quiet mode, which stops when a working copy exists.
    const bool interactive = sender == listUpdateLink;
    FunctionListUpdate update(m_host);
    if (!interactive && update.workingCopyExists())
        return;
    // Taken from the field, not from the settings, so the link works with what is typed even
    // before OK.
    const QString address = normalizedServerAddress(addressEdit->text());
    if (interactive) {
        // The interactive path asks first, whether or not a working copy exists, and checks the
        // address only after the user agrees. The quiet path has no address check of its own.
        if (AppMessageBox::show(QStringLiteral("系统配置文件已经存在，是否要下载更新？如果更新则原有的系统配置文件将会丢失！"),
                                QStringLiteral("提示"), AppMessageBox::MbIconQuestion | AppMessageBox::MbOkCancel,
                                this)
            != AppMessageBox::IdOk)
            return;
        if (!isUsableServerAddress(address)) {
            m_host.showNotice(QStringLiteral("OA登录地址格式不正确！请输入以http://或https://开头的完整地址。"),
                              listUpdateLink, kStyleWarning);
            return;
        }
    }
    const FunctionListUpdate::Outcome outcome =
        update.replaceWorkingCopy(FunctionListUpdate::masterAddress(address), QStringLiteral("sysclient1.ini"));
    // Any outcome but Replaced is logged with update.detail() and reported in both modes. The menu
    // is rebuilt below only when the new list loads.
    if (outcome != FunctionListUpdate::Outcome::Replaced) {
        m_host.logError(QStringLiteral("系统配置文件下载更新失败：") + update.detail());
        AppMessageBox::show(QStringLiteral("当前系统配置文件下载更新失败！"), QString(), AppMessageBox::MbIconWarning, this);
        return;
    }
    if (m_host.loadFunctionList())
        m_host.buildFunctionMenu();
    if (interactive)
        AppMessageBox::show(QStringLiteral("当前系统配置文件下载更新完成！"), QString(), AppMessageBox::MbIconWarning, this);
}

void AccountDialog::testNetwork()
{
    // The address is tested as typed, neither trimmed nor normalized. Only a success adds a
    // sample, in seconds: 1250 ms gives 1.25, and after an average of 2.0 the host's 0.4/0.6 rule
    // yields 0.4 × 1.25 + 0.6 × 2.0 = 1.7.
    const QString address = addressEdit->text();
    QElapsedTimer elapsed;
    elapsed.start();
    const bool reachable = Reachability::isUrlReachable(address);
    if (reachable)
        m_host.addSpeedSample(elapsed.elapsed() / 1000.0);
    m_host.showNotice(reachable ? QStringLiteral("当前OA登录地址 ") + address + QStringLiteral(" 可以访问！")
                                : QStringLiteral("当前OA登录地址 ") + address
                                      + QStringLiteral(" 不可访问！请检查网络是否畅通及系统地址是否正确。"),
                      networkTestLink, kStyleWarning);
}

void AccountDialog::openServerAddress()
{
    Shell::open(addressEdit->text());
}

void AccountDialog::resetTimeOut()
{
    // The default time-out, inside the 6 ... 300 range.
    timeOutEdit->setValue(60);
}

void AccountDialog::cancelClicked()
{
    m_tag = 0;
    done(m_tag);
}

void AccountDialog::exitClicked()
{
    const int answer = m_host.showNotice(
        QStringLiteral("确定要退出") + m_host.settings().systemName + QStringLiteral(" 设置管理吗？"), exitButton,
        kStyleQuestion);
    // 2 is Cancel and keeps the dialog open; any other answer ends it with tag 2.
    if (answer == 2)
        return;
    m_tag = 2;
    done(m_tag);
}

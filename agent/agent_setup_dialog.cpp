/*
 * Shows the modal setup dialog, which edits the server address, account, password and five options
 * held in the host's settings. Each show the program starts reloads the fields and pauses the
 * host's poll timer; done, reached by every close, switches it back on. cmdOKClick validates the
 * input, tests the server and posts the login check. On success it stores the user id, fetches a
 * missing function list and writes the browser login entry. CheckBox4Click then saves everything
 * and the dialog closes. Tag holds the result (0 cancelled, 1 OK, 2 exit) and is also handed to
 * done.
 */
#include "agent_setup_dialog.h"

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

Q_LOGGING_CATEGORY(lcAgentSetup, "nimbra.setup")

namespace {
const QString kCaption = QStringLiteral("精灵设置");
// 48 is the OK-only notice; 33 is the OK-and-Cancel one that cmdCloseClick asks with.
constexpr int kStyleWarning = 48;
constexpr int kStyleQuestion = 33;

// The time-out field takes any number while it is typed and brings it into
// its range when it is left; text that is no number reads as the minimum.
class TimeOutSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // A value outside 6 ... 300 that the base validator refuses, such as 999, is reported
    // Intermediate instead. Typing it is allowed, and the correction waits until the field is
    // left.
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
        // The bounds are widened to qlonglong before qBound: 999 becomes 300 and 0 becomes 6.
        input = QString::number(number ? qBound(qlonglong(minimum()), value, qlonglong(maximum())) : minimum());
    }
};
}  // namespace

Tfrm_AgentSetup::Tfrm_AgentSetup(AgentHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("frm_AgentSetup"));
    setWindowTitle(kCaption);
    setFixedSize(ClientWidth, ClientHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    GroupBox1 = new QGroupBox(QStringLiteral("设置"), this);
    GroupBox1->setGeometry(4, 2, 325, 140);

    const auto label = [this](const char* name, const QString& text, int y) {
        auto* l = new QLabel(text, GroupBox1);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(10, y, 64, 21);
        return l;
    };
    const auto edit = [this](const char* name, int y, int width) {
        auto* e = new QLineEdit(GroupBox1);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(76, y, width, 21);
        return e;
    };
    Label1 = label("Label1", QStringLiteral("系统地址："), 18);
    EditURL = edit("EditURL", 18, 238);
    EditURL->setToolTip(QStringLiteral("双击直接访问"));
    // Replaced by the agent's address whenever the dialog opens.
    EditURL->setText(defaultServerAddress());
    Label2 = label("Label2", QStringLiteral("我的帐号："), 44);
    EditUser = edit("EditUser", 44, 140);
    Label3 = label("Label3", QStringLiteral("登录密码："), 70);
    EditPSW = edit("EditPSW", 70, 140);
    EditPSW->setEchoMode(QLineEdit::Password);

    Label4 = new LinkLabel(QStringLiteral("网络测试"), GroupBox1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(232, 44, 60, 21);
    Label6 = new LinkLabel(QStringLiteral("配置更新"), GroupBox1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(232, 70, 60, 21);

    const auto check = [this](const char* name, const QString& text, int x, int y, int width) {
        auto* c = new QCheckBox(text, GroupBox1);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(x, y, width, 20);
        return c;
    };
    CheckBox1 = check("CheckBox1", QStringLiteral("自动登录"), 10, 96, 78);
    CheckBox2 = check("CheckBox2", QStringLiteral("免提醒"), 88, 96, 70);
    CheckBox4 = check("CheckBox4", QStringLiteral("免声响"), 160, 96, 70);
    CheckBox3 = check("CheckBox3", QStringLiteral("异常提示"), 232, 96, 84);
    CheckBox15 = check("CheckBox15", QStringLiteral("超时限制（秒）"), 10, 116, 120);
    // This box only shows that a limit applies; it is fixed on and cannot be clicked.
    CheckBox15->setChecked(true);
    CheckBox15->setEnabled(false);
    SpinEdit1 = new TimeOutSpinBox(GroupBox1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(132, 114, 64, 21);
    SpinEdit1->setRange(6, 300);
    // A typed value outside the range is brought into it when the field is left.
    SpinEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    SpinEdit1->setToolTip(QStringLiteral("双击默认"));

    const auto button = [this](const char* name, const QString& text, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 148, 75, 25);
        // Auto-default off keeps Enter on cmdOK even while cmdCancel or cmdClose has focus.
        b->setAutoDefault(false);
        return b;
    };
    cmdOK = button("cmdOK", QStringLiteral("确定[&F]"), 84);
    cmdOK->setDefault(true);
    cmdCancel = button("cmdCancel", QStringLiteral("取消[&C]"), 166);
    cmdClose = button("cmdClose", QStringLiteral("退出[&X]"), 248);

    connect(cmdOK, &QPushButton::clicked, this, &Tfrm_AgentSetup::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &Tfrm_AgentSetup::cmdCancelClick);
    connect(cmdClose, &QPushButton::clicked, this, &Tfrm_AgentSetup::cmdCloseClick);
    connect(Label4, &LinkLabel::clicked, this, [this] { guardedCall([this] { Label4Click(); }); });
    connect(Label6, &LinkLabel::clicked, this, [this] { guardedCall([this] { Label6Click(Label6); }); });
    // Both the spin box and its inner line edit are watched, so a double click on the arrows or on
    // the text reaches SpinEdit1DblClick.
    EditURL->installEventFilter(this);
    SpinEdit1->installEventFilter(this);
    for (QObject* child : SpinEdit1->children()) {
        if (auto* line = qobject_cast<QLineEdit*>(child))
            line->installEventFilter(this);
    }
}

bool Tfrm_AgentSetup::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == EditURL) {
            guardedCall([this] { EditURLDblClick(); });
            // Returning true consumes the double click, so the field does not also act on it.
            return true;
        }
        if (watched == SpinEdit1 || watched->parent() == SpinEdit1) {
            SpinEdit1DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void Tfrm_AgentSetup::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Restoring from minimized sends a spontaneous show and does not reload. Only shows the
    // program starts overwrite what is typed.
    if (!e->spontaneous())
        FormShow();
}

void Tfrm_AgentSetup::FormShow()
{
    setWindowTitle(kCaption);
    const QSize area = m_host.GetWorkArea();
    // Uses the dialog's own size without its frame: a 1920×1040 work area gives (1920 - 333, 1040
    // - 178) = (1587, 862).
    move(area.width() - width(), area.height() - height());
    // Tag stays 0 unless a button changes it, so Escape and the close button report cancelled. The
    // poll pauses until done.
    Tag = 0;
    m_host.setPollTimerEnabled(false);
    const AgentSettings& s = m_host.settings();
    EditURL->setText(s.serverAddress);
    EditUser->setText(s.userNo);
    EditPSW->setText(s.password);
    CheckBox1->setChecked(s.autoRun);
    SpinEdit1->setValue(s.timeOut);  // clamped into 6 ... 300
    CheckBox2->setChecked(s.noPopup);
    CheckBox4->setChecked(s.noSound);
    CheckBox3->setChecked(s.showErrors);
}

void Tfrm_AgentSetup::done(int r)
{
    // FormClose: the poll runs again, whatever the result.
    m_host.setPollTimerEnabled(true);
    QDialog::done(r);
}

void Tfrm_AgentSetup::focusField(QLineEdit* field)
{
    if (field->isVisible() && field->isEnabled())
        field->setFocus();
}

void Tfrm_AgentSetup::cmdOKClick()
{
    guardedCall([this] { runOK(); });
}

void Tfrm_AgentSetup::runOK()
{
    // 1-2. The address: trimmed, not empty, a usable address, ending with "/".
    EditURL->setText(EditURL->text().trimmed());
    // Emptiness is judged after trimming, and the trimmed text stays in the field.
    if (EditURL->text().isEmpty()) {
        m_host.ShowNotice(QStringLiteral("OA登录地址不能为空！"), cmdOK, kStyleWarning);
        focusField(EditURL);
        return;
    }
    // The field shows the normalized form before it is tested, so the stored address matches what
    // the user sees.
    EditURL->setText(normalizedServerAddress(EditURL->text()));
    if (!isUsableServerAddress(EditURL->text())) {
        m_host.ShowNotice(QStringLiteral("OA登录地址格式不正确！请输入以http://或https://开头的完整地址。"),
                          cmdOK, kStyleWarning);
        focusField(EditURL);
        return;
    }
    // 3. Trimming only tests: account and password are used as typed.
    if (EditUser->text().trimmed().isEmpty()) {
        m_host.ShowNotice(QStringLiteral("登录帐号栏目不能为空！"), cmdOK, kStyleWarning);
        focusField(EditUser);
        return;
    }
    if (EditPSW->text().trimmed().isEmpty()) {
        m_host.ShowNotice(QStringLiteral("登录密码栏目不能为空！！"), cmdOK, kStyleWarning);
        focusField(EditPSW);
        return;
    }

    // 4-5. Reachability; the agent takes the account whatever it says.
    setWindowTitle(QStringLiteral("精灵设置－连通检查..."));
    const bool reachable = m_host.IsServerReachable(EditURL->text());
    // The settings take the typed values whatever the reachability test said. They are written to
    // disk only in CheckBox4Click.
    AgentSettings& s = m_host.settings();
    s.serverAddress = EditURL->text();
    s.userNo = EditUser->text();
    s.password = EditPSW->text();

    if (!reachable) {
        // 6. Shown whatever the error prompt option says.
        m_host.ShowNotice(QStringLiteral("OA登录地址不可访问！请检查相关配置是否正确，或关闭“异常提示”选项运行！"),
                          cmdOK, kStyleWarning);
        focusField(EditURL);
        // With no server the user id becomes "0", yet the run goes on to save the options and
        // close with tag 1.
        ResultUserID = QStringLiteral("0");
        ResultUserName.clear();
        setWindowTitle(QStringLiteral("精灵设置－认证失败！"));
    } else {
        // 7. The login check, within the time-out the agent had before this OK.
        setWindowTitle(QStringLiteral("精灵设置－认证检查..."));
        QString reply;
        // The login-check address built from the field is converted with Ansi::toUnicode and
        // posted with the account body. read is false when no text came back.
        const bool read = m_host.PostAndReadText(
            Ansi::toUnicode(ServerRequests::loginCheckAddress(EditURL->text())),
            ServerRequests::accountBody(EditUser->text(), EditPSW->text()), reply);
        const QString abnormal = QStringLiteral("系统返回值发生异常！请与系统管理员联系！");
        // A reply beginning with "0" counts as refused. When CheckBox2 is checked nothing is
        // shown, and ResultUserID and ResultUserName keep their old values.
        if (!read || reply.startsWith(QLatin1Char('0'))) {
            if (!CheckBox2->isChecked()) {
                // A request that read nothing has no text of its own to show.
                m_host.ShowNotice(read ? reply : abnormal, cmdOK, kStyleWarning);
                ResultUserID = QStringLiteral("0");
                ResultUserName.clear();
            }
        } else if (reply.isEmpty()) {
            m_host.ShowNotice(abnormal, cmdOK, kStyleWarning);
        } else {
            const ServerRequests::LoginAnswer answer = ServerRequests::readLoginAnswer(reply);
            const QString id = Ansi::toUnicode(answer.userId);
            if (!ServerRequests::loginQuery(id, s.password)) {
                // The id goes into the login address as a number: an answer
                // without one is the server's fault and is not taken.
                m_host.LogError(QStringLiteral("系统认证返回值异常：") + reply);
                m_host.ShowNotice(abnormal, cmdOK, kStyleWarning);
                // The dialog stays open here, with the poll paused and the settings changed in
                // memory but not saved.
                return;
            }
            ResultUserID = id;
            ResultUserName = Ansi::toUnicode(answer.userName);
            m_host.setUserID(ResultUserID);
            setWindowTitle(QStringLiteral("精灵设置－认证成功！"));
            // cmdOK as sender selects the quiet fetch, which returns at once when a working copy
            // of the list exists.
            Label6Click(cmdOK);
            storeLoginEntry();
        }
    }

    // 8-9.
    CheckBox4Click();
    m_host.RefreshStatus();
    Tag = 1;
    done(Tag);
}

bool Tfrm_AgentSetup::storeLoginEntry()
{
    const AgentSettings& s = m_host.settings();
    // Built from the address, the result id, the password and Clock::now(). A null result means no
    // entry is written and false is returned.
    const auto address =
        ServerRequests::browserLoginAddress(s.serverAddress, ResultUserID, s.password, Clock::now());
    if (!address)
        return false;
    // A write failure is only logged; the method still returns true.
    if (!writeLoginEntry(Ansi::toUnicode(*address)))
        qCWarning(lcAgentSetup) << "the login menu entry could not be written";
    return true;
}

void Tfrm_AgentSetup::CheckBox4Click()
{
    AgentSettings& s = m_host.settings();
    s.autoRun = CheckBox1->isChecked();
    s.timeOut = SpinEdit1->value();
    s.noPopup = CheckBox2->isChecked();
    s.showErrors = CheckBox3->isChecked();
    s.noSound = CheckBox4->isChecked();
    // A failed autostart change is logged and does not stop saveSettings below.
    if (!SetAutoRun(s.autoRun, m_host.agentProgram()))
        qCWarning(lcAgentSetup) << "the autostart entry could not be changed";
    m_host.saveSettings();
}

void Tfrm_AgentSetup::Label6Click(QObject* sender)
{
    // Only Label6 as sender is interactive. The quiet call from cmdOK skips both the question and
    // the address check.
    const bool interactive = sender == Label6;
    FunctionListUpdate update(m_host);
    if (!interactive && update.workingCopyExists())
        return;
    const QString address = normalizedServerAddress(EditURL->text());
    if (interactive) {
        // The question comes before the address check and is asked even when no working copy
        // exists.
        if (AppMessageBox::show(QStringLiteral("系统配置文件已经存在，是否要下载更新？如果更新则原有的系统配置文件将会丢失！"),
                                QStringLiteral("提示"), AppMessageBox::MbIconQuestion | AppMessageBox::MbOkCancel,
                                this)
            != AppMessageBox::IdOk)
            return;
        if (!isUsableServerAddress(address)) {
            m_host.ShowNotice(QStringLiteral("OA登录地址格式不正确！请输入以http://或https://开头的完整地址。"),
                              Label6, kStyleWarning);
            return;
        }
    }
    const FunctionListUpdate::Outcome outcome =
        update.replaceWorkingCopy(FunctionListUpdate::masterAddress(address), QStringLiteral("sysclient1.ini"));
    // A failure is logged with update.detail() and reported in both modes. The success message
    // below is shown only in the interactive mode.
    if (outcome != FunctionListUpdate::Outcome::Replaced) {
        m_host.LogError(QStringLiteral("系统配置文件下载更新失败：") + update.detail());
        AppMessageBox::show(QStringLiteral("当前系统配置文件下载更新失败！"), QString(), AppMessageBox::MbIconWarning, this);
        return;
    }
    // The menu is rebuilt only when the new list loads.
    if (m_host.loadFunctionList())
        m_host.BuildFunctionMenu();
    if (interactive)
        AppMessageBox::show(QStringLiteral("当前系统配置文件下载更新完成！"), QString(), AppMessageBox::MbIconWarning, this);
}

void Tfrm_AgentSetup::Label4Click()
{
    const QString address = EditURL->text();
    QElapsedTimer elapsed;
    elapsed.start();
    // Times only the reachability test. A reachable address adds one sample in seconds (800 ms
    // gives 0.8), and the notice is shown either way.
    const bool reachable = Reachability::isUrlReachable(address);
    if (reachable)
        m_host.addSpeedSample(elapsed.elapsed() / 1000.0);
    m_host.ShowNotice(reachable ? QStringLiteral("当前OA登录地址 ") + address + QStringLiteral(" 可以访问！")
                                : QStringLiteral("当前OA登录地址 ") + address
                                      + QStringLiteral(" 不可访问！请检查网络是否畅通及系统地址是否正确。"),
                      Label4, kStyleWarning);
}

void Tfrm_AgentSetup::EditURLDblClick()
{
    Shell::open(EditURL->text());
}

void Tfrm_AgentSetup::SpinEdit1DblClick()
{
    // 60 seconds, the default, inside 6 ... 300.
    SpinEdit1->setValue(60);
}

void Tfrm_AgentSetup::cmdCancelClick()
{
    Tag = 0;
    done(Tag);
}

void Tfrm_AgentSetup::cmdCloseClick()
{
    const int answer = m_host.ShowNotice(
        QStringLiteral("确定要退出") + m_host.settings().systemName + QStringLiteral(" 设置管理吗？"), cmdClose,
        kStyleQuestion);
    // 2 means Cancel and leaves the dialog open; any other answer closes it with tag 2.
    if (answer == 2)
        return;
    Tag = 2;
    done(Tag);
}

// TFrm_mivomain: creation, first showing and closing of the agent.
#include "main_window.h"

#include "app_message_box.h"
#include "browser.h"
#include "desk_window.h"
#include "ini_file.h"
#include "light_browser.h"
#include "link_label.h"
#include "login_entry.h"
#include "working_set.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAgent, "nimbra.agent")

namespace {

// Creates a link label that carries its hint as a tooltip.
LinkLabel *linkLabel(const QString &text, const QString &hint, QWidget *parent)
{
    auto *label = new LinkLabel(text, parent);
    label->setToolTip(hint);
    return label;
}

QFrame *separator(int x, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(x, 3, 2, 22);
    return line;
}

} // namespace

TFrm_mivomain::TFrm_mivomain(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint
                          | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Watchdog([] { return WorkingSet::bytes(); })
{
    setObjectName(QStringLiteral("Frm_mivomain"));
    setWindowTitle(QStringLiteral("Pellaro——让协同无处不在！"));
    setFixedSize(ClientWidth, ClientHeight);
    QFont font(QStringLiteral("宋体"), 9);
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    setFont(font);

    buildControls();
    buildPopupMenu();

    // FormCreate.
    Speed = {};
    Busy = false;
    Settings = AgentSettings{};
    Settings.SystemName = QStringLiteral("Pellaro");
    GetWorkArea();
    Label2->hide();
    // The loading position depends on the window size, so the size is set before move().
    Motion.setWindowSize(width(), height());
    move(Motion.loadingLeft(), Motion.loadingTop());
    Settings.AutoRun = false;
    Settings.TimeOut = 30;
    Settings.NoPopup = false;
    Settings.NoSound = false;
    Settings.ShowErrors = false;

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(8000);
    // Timer handlers run inside guarded, as do the browser and label handlers below.
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(3000);
    connect(Timer3, &QTimer::timeout, this, [this] { guarded([this] { Timer3Timer(); }); });
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(1000);
    connect(Timer4, &QTimer::timeout, this, [this] { guarded([this] { Timer4Timer(); }); });
    // Timer3 and Timer4 run from the moment the window exists.
    Timer3->start();
    Timer4->start();

    // Messages that arrive through the desk window reach CopyDataReceived.
    BusWindow = DeskWindow::attach(this, QStringLiteral("TFrm_mivomain"));
    connect(BusWindow, &DeskWindow::copyDataReceived, this,
            [this](const DeskCopyData &message) { CopyDataReceived(message); });
}

TFrm_mivomain::~TFrm_mivomain()
{
    // FormDestroy.
    RemoveTrayIcon();
}

void TFrm_mivomain::buildControls()
{
    auto *browser = new LightBrowser(this);
    WebBrowser1 = browser;
    QWidget *view = browser->widget();
    view->setParent(this);
    // The browser fills the client area above the 28-pixel status panel.
    view->setGeometry(0, 0, ClientWidth, ClientHeight - 28);
    connect(WebBrowser1, &Browser::NavigateComplete2, this,
            [this] { guarded([this] { WebBrowser1NavigateComplete2(); }); });
    connect(WebBrowser1, &Browser::DocumentComplete, this, [this] {
        guarded([this] { WebBrowser1NavigateComplete2(); });
        // A finished document runs the same handler as a navigation and then clears the
        // page-refresh flag.
        m_pageRefresh = false;
    });
    connect(WebBrowser1, &Browser::NewWindow2, this,
            [this](NewWindowRequest *) { guarded([this] { WebBrowser1NewWindow2(); }); },
            Qt::DirectConnection);
    connect(WebBrowser1, &Browser::MouseMove, this,
            [this] { guarded([this] { ResetHideCountdown(); }); });

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(0, ClientHeight - 28, ClientWidth, 28);

    Label1 = linkLabel(QStringLiteral("[菜单]"), QStringLiteral("点击弹出系统功能菜单"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(6, 6, 40, 16);
    connect(Label1, &LinkLabel::clicked, this, [this] { guarded([this] { Label1Click(); }); });
    separator(48, Panel1);
    Label2 = linkLabel(QStringLiteral("关闭"), QStringLiteral("关闭当前窗体"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(58, 6, 30, 16);
    connect(Label2, &LinkLabel::clicked, this, [this] { guarded([this] { Label2Click(); }); });
    separator(91, Panel1);
    LabelNUM = new QLabel(Panel1);
    LabelNUM->setObjectName(QStringLiteral("LabelNUM"));
    LabelNUM->setGeometry(95, 6, 36, 16);
    LabelNUM->setAlignment(Qt::AlignCenter);
    separator(137, Panel1);
    LabelUser = new QLabel(Panel1);
    LabelUser->setObjectName(QStringLiteral("LabelUser"));
    LabelUser->setGeometry(142, 6, 102, 16);
    LabelUser->setCursor(Qt::PointingHandCursor);
    LabelUser->setToolTip(QStringLiteral("双击，快速直登OA"));
    // The user label gets its clicks through eventFilter.
    LabelUser->installEventFilter(this);
    updateUserLabel();
}

void TFrm_mivomain::updateUserLabel()
{
    // With no user name, the label shows "未知".
    LabelUser->setText(UserName.isEmpty()
                           ? QStringLiteral("当前用户：未知  ")
                           : QStringLiteral("当前用户：") + UserName + QStringLiteral("  "));
}

void TFrm_mivomain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the program; later shows of the window do nothing extra.
    if (m_formShown)
        return;
    m_formShown = true;
    // The start-up runs its own modal dialogs and waits, so it runs from the event loop
    // rather than inside the show event.
    QTimer::singleShot(0, this, [this] { guarded([this] { FormShow(); }); });
}

void TFrm_mivomain::FormShow()
{
    Settings.AutoRun = false;
    SettingsFile = agentDirectory() + QStringLiteral("sysfile.ini");
    FunctionListFile = agentDirectory() + QStringLiteral("sysclient.ini");
    // A save cut short (a crash, a kill) leaves its temporary copy, with the
    // scrambled password in it; only this program writes these two files.
    IniFile::removeLeftoverSaves(SettingsFile);
    IniFile::removeLeftoverSaves(FunctionListFile);

    // result stays 1 (go on) unless CheckUser returns 2 and the account dialog then gives
    // something else.
    int result = 1;
    if (QFile::exists(SettingsFile) && QFile::exists(FunctionListFile)) {
        if (::LoadSettings(SettingsFile, Settings, [this](const QString &t) { LogError(t); })) {
            applyOAName();
        } else {
            LogError(QStringLiteral("系统启动时：") + QStringLiteral("无法读取") + SettingsFile);
            if (openAccountDialog(true) == 1) {
                UserID = ResultUserID;
                UserName = ResultUserName;
            }
        }
    } else {
        // With either file missing, the account dialog runs. A tag of 1 takes the name, and a tag
        // of 2 asks the program to end.
        const int tag = openAccountDialog(true);
        if (tag == 1)
            UserName = ResultUserName;
        else if (tag == 2)
            requestProgramEnd();
    }

    if (CheckUser() == 2)
        result = openAccountDialog(true);
    // The tray icon is added before the check below, and that failure path removes it again.
    AddTrayIcon();
    if (result != 1) {
        requestProgramEnd();
        RemoveTrayIcon();
        return;
    }

    // The menu is built even when the list could not be read: it then shows the table
    // as it was.
    LoadFunctionList();
    BuildFunctionMenu();
    Timer1Timer();
    updateUserLabel();
    // The message count is fetched only when the server answers.
    Online = IsServerReachable(Settings.ServerAddress);
    if (Online)
        MessageCount = GetMessageCount();
    RefreshStatus();
    Timer1->start();
    qCInfo(lcAgent) << "started; online" << Online << "logged in" << !UserName.isEmpty();
}

void TFrm_mivomain::requestProgramEnd()
{
    // Setting m_closing makes closeEvent accept without asking.
    m_closing = true;
    // exit() rather than quit(): quit() would first ask every window to close, and the
    // main window answers a close with the exit question.
    QCoreApplication::exit(0);
}

void TFrm_mivomain::N3Click()
{
    // The flag marks this close as the user's own and is cleared right after, so later closes from
    // elsewhere do not ask.
    m_userClose = true;
    close();
    m_userClose = false;
}

void TFrm_mivomain::closeEvent(QCloseEvent *event)
{
    // Only the user's exit asks; the session ending or the program's own end does not.
    if (!m_userClose || m_closing) {
        event->accept();
        return;
    }
    const QString question = QStringLiteral("确定要退出") + Settings.SystemName
                             + QStringLiteral("吗？\r是否清除你当前的登录帐号信息？");
    const int answer = AppMessageBox::show(question, QStringLiteral("提示"),
                                           AppMessageBox::MbYesNoCancel | AppMessageBox::MbIconQuestion
                                               | AppMessageBox::MbDefButton2,
                                           this);
    // Cancel keeps the program running. Yes also removes the login entry and clears the stored
    // account. No simply exits.
    if (answer == AppMessageBox::IdCancel) {
        event->ignore();
        return;
    }
    if (answer == AppMessageBox::IdYes) {
        removeLoginEntry();
        if (QFile::exists(SettingsFile))
            ClearStoredAccount(SettingsFile);
    }
    // All three timers stop before the end is requested, so no poll runs during shutdown.
    Timer1->stop();
    Timer3->stop();
    Timer4->stop();
    event->accept();
    requestProgramEnd();
}

void TFrm_mivomain::contextMenuEvent(QContextMenuEvent *event)
{
    // The message window's own right click opens the same menu; the poll waits meanwhile.
    guarded([this, event] {
        // The poll timer stays stopped while the menu's exec() blocks, then restarts.
        Timer1->stop();
        PopupMenu1->exec(event->globalPos());
        Timer1->start();
    });
}

bool TFrm_mivomain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LabelUser && event->type() == QEvent::MouseButtonDblClick) {
        // The double click runs the direct-login command itself: OA1 is disabled while the
        // server cannot be reached, and the command's guard is what tells the user so.
        guarded([this] { OA1Click(); });
        // The double click is consumed. The releases around it still reach LabelUserClick below.
        return true;
    }
    if (watched == LabelUser && event->type() == QEvent::MouseButtonRelease) {
        guarded([this] { LabelUserClick(); });
        // Returning false lets the label handle the release as well.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrm_mivomain::reportUnhandled(const QString &className, const QString &message)
{
    // The error is raised inside guarded so that it is handled the same way as errors from event
    // handlers.
    guarded([&] { throw AppError(className, message); });
}

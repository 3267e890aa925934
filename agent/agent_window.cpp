// AgentWindow: creation, first showing and closing of the agent.
#include "agent_window.h"

#include "app_message_box.h"
#include "browser.h"
#include "bus_classes.h"
#include "desk_window.h"
#include "ini_file.h"
#include "light_browser.h"
#include "link_label.h"
#include "login_entry.h"
#include "working_set.h"

#include <algorithm>

#include <QAction>
#include <QFontMetrics>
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

AgentWindow::AgentWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint
                          | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      watchdog([] { return WorkingSet::bytes(); })
{
    setObjectName(QStringLiteral("agentWindow"));
    setWindowTitle(QStringLiteral("Pellaro——让协同无处不在！"));
    setFixedSize(ClientWidth, ClientHeight);
    QFont font(QStringLiteral("宋体"), 9);
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    setFont(font);

    buildControls();
    buildTrayMenu();

    speed = {};
    busy = false;
    m_settings = AgentSettings{};
    m_settings.systemName = QStringLiteral("Pellaro");
    refreshWorkArea();
    closeLabel->hide();
    // Parked: hidden until a message slides it in. Its frame is known once it has shown.
    motion.setWindowSize(width(), height());
    motion.setPlace(MessageWindowMotion::Place::Parked);
    m_settings.autoRun = false;
    m_settings.timeOut = 30;
    m_settings.noPopup = false;
    m_settings.noSound = false;
    m_settings.showErrors = false;

    pollTimer = new QTimer(this);
    pollTimer->setObjectName(QStringLiteral("pollTimer"));
    pollTimer->setInterval(8000);
    connect(pollTimer, &QTimer::timeout, this, [this] { guarded([this] { pollServer(); }); });
    watchdogTimer = new QTimer(this);
    watchdogTimer->setObjectName(QStringLiteral("watchdogTimer"));
    watchdogTimer->setInterval(3000);
    connect(watchdogTimer, &QTimer::timeout, this, [this] { guarded([this] { checkMemoryAndServer(); }); });
    countdownTimer = new QTimer(this);
    countdownTimer->setObjectName(QStringLiteral("countdownTimer"));
    countdownTimer->setInterval(1000);
    connect(countdownTimer, &QTimer::timeout, this, [this] { guarded([this] { countDown(); }); });
    // watchdogTimer and countdownTimer run from the moment the window exists.
    watchdogTimer->start();
    countdownTimer->start();

    // A copy that the watchdog started learns when that was, and keeps it to itself.
    bool restartKnown = false;
    const qint64 restartedAt = qEnvironmentVariableIntValue(MemoryWatchdog::RestartedAtVariable, &restartKnown);
    if (restartKnown)
        watchdog.setPreviousRestart(restartedAt);
    qunsetenv(MemoryWatchdog::RestartedAtVariable);

    busWindow = DeskWindow::attach(this, QLatin1String(BusClass::Agent));
    connect(busWindow, &DeskWindow::copyDataReceived, this,
            [this](const DeskCopyData &message) { answerCopyData(message); });
}

AgentWindow::~AgentWindow()
{
    removeTrayIcon();
}

void AgentWindow::buildControls()
{
    auto *browser = new LightBrowser(this);
    messageBrowser = browser;
    QWidget *view = browser->widget();
    view->setParent(this);
    view->setGeometry(0, 0, ClientWidth, ClientHeight - 28);
    connect(messageBrowser, &Browser::navigationComplete, this,
            [this] { guarded([this] { onMessagePageLoaded(); }); });
    connect(messageBrowser, &Browser::documentComplete, this, [this] {
        guarded([this] { onMessagePageLoaded(); });
        m_pageRefresh = false;
    });
    connect(messageBrowser, &Browser::newWindowRequested, this,
            [this](NewWindowRequest *) { guarded([this] { onMessagePageNewWindow(); }); },
            Qt::DirectConnection);
    connect(messageBrowser, &Browser::mouseMoved, this,
            [this] { guarded([this] { resetHideCountdown(); }); });

    bottomBar = new QFrame(this);
    bottomBar->setObjectName(QStringLiteral("bottomBar"));
    bottomBar->setFrameShape(QFrame::Panel);
    bottomBar->setFrameShadow(QFrame::Sunken);
    bottomBar->setGeometry(0, ClientHeight - 28, ClientWidth, 28);

    menuLabel = linkLabel(QStringLiteral("[菜单]"), QStringLiteral("点击弹出系统功能菜单"), bottomBar);
    menuLabel->setObjectName(QStringLiteral("menuLabel"));
    menuLabel->setGeometry(6, 6, 40, 16);
    connect(menuLabel, &LinkLabel::clicked, this, [this] { guarded([this] { openMenuFromWindow(); }); });
    separator(48, bottomBar);
    closeLabel = linkLabel(QStringLiteral("关闭"), QStringLiteral("关闭当前窗体"), bottomBar);
    closeLabel->setObjectName(QStringLiteral("closeLabel"));
    closeLabel->setGeometry(58, 6, 30, 16);
    connect(closeLabel, &LinkLabel::clicked, this, [this] { guarded([this] { closeMessageWindow(); }); });
    separator(91, bottomBar);
    countdownLabel = new QLabel(bottomBar);
    countdownLabel->setObjectName(QStringLiteral("countdownLabel"));
    countdownLabel->setGeometry(95, 6, 36, 16);
    countdownLabel->setAlignment(Qt::AlignCenter);
    separator(137, bottomBar);
    userLabel = new QLabel(bottomBar);
    userLabel->setObjectName(QStringLiteral("userLabel"));
    userLabel->setGeometry(UserLabelLeft, 6, 102, 16);
    userLabel->setCursor(Qt::PointingHandCursor);
    userLabel->setToolTip(QStringLiteral("双击，快速直登OA"));
    userLabel->installEventFilter(this);
    updateUserLabel();
}

void AgentWindow::updateUserLabel()
{
    setUserLabelText(userName.isEmpty() ? QStringLiteral("当前用户：未知  ")
                                        : QStringLiteral("当前用户：") + userName + QStringLiteral("  "));
}

void AgentWindow::setUserLabelText(const QString &text)
{
    userLabel->setText(text);
    layOutBottomBar();
}

// The user's name stays beside the countdown while it fits there, up to the window's
// edge (102 pixels or more). A longer one gets a row of its own below the links, wrapped
// where it must, and the page above gives up that height: the window keeps its size and
// the name shows whole, in whatever font the desktop gives.
void AgentWindow::layOutBottomBar()
{
    const QFontMetrics metrics = userLabel->fontMetrics();
    const int lineHeight = std::max(16, metrics.height());
    const int besideWidth = ClientWidth - UserLabelLeft - 4;
    int barHeight = std::max(28, lineHeight + 12);
    if (metrics.horizontalAdvance(userLabel->text().trimmed()) <= besideWidth) {
        userLabel->setWordWrap(false);
        userLabel->setGeometry(UserLabelLeft, (barHeight - lineHeight) / 2, besideWidth, lineHeight);
    } else {
        const int rowWidth = ClientWidth - 12;
        userLabel->setWordWrap(true);
        const int height = std::max(lineHeight, userLabel->heightForWidth(rowWidth));
        userLabel->setGeometry(6, barHeight - 4, rowWidth, height);
        barHeight += height;
    }
    bottomBar->setGeometry(0, ClientHeight - barHeight, ClientWidth, barHeight);
    messageBrowser->widget()->setGeometry(0, 0, ClientWidth, ClientHeight - barHeight);
}

void AgentWindow::start()
{
    if (m_startedUp)
        return;
    m_startedUp = true;
    // The window itself stays hidden, parked, until a message comes. The start-up runs its
    // own modal dialogs and waits, so it runs from the event loop.
    QTimer::singleShot(0, this, [this] { guarded([this] { startUp(); }); });
}

void AgentWindow::startUp()
{
    m_settings.autoRun = false;
    settingsFile = agentDirectory() + QStringLiteral("sysfile.ini");
    functionListFile = agentDirectory() + QStringLiteral("sysclient.ini");
    // A save cut short (a crash, a kill) leaves its temporary copy, with the
    // scrambled password in it; only this program writes these two files.
    IniFile::removeLeftoverSaves(settingsFile);
    IniFile::removeLeftoverSaves(functionListFile);

    int result = 1;
    if (QFile::exists(settingsFile) && QFile::exists(functionListFile)) {
        if (::loadSettings(settingsFile, m_settings, [this](const QString &t) { logError(t); })) {
            applyOAName();
        } else {
            logError(QStringLiteral("系统启动时：") + QStringLiteral("无法读取") + settingsFile);
            if (openAccountDialog(true) == 1) {
                userId = resultUserId;
                userName = resultUserName;
            }
        }
    } else {
        const int tag = openAccountDialog(true);
        if (tag == 1)
            userName = resultUserName;
        else if (tag == 2)
            requestProgramEnd();
    }

    // A login that outlasts TimeOut ends in the silent abort; the start-up goes on without
    // it, so the tray icon and the menu come (the way to the settings) and the poll logs in
    // later.
    int login = 1;
    ranInTime([&] { login = checkUser(); });
    if (login == 2)
        result = openAccountDialog(true);
    addTrayIcon();
    if (result != 1) {
        requestProgramEnd();
        removeTrayIcon();
        return;
    }

    // The menu is built even when the list could not be read: it then shows the table
    // as it was.
    loadFunctionList();
    buildFunctionMenu();
    ranInTime([this] { pollServer(); });
    updateUserLabel();
    online = isServerReachable(m_settings.serverAddress);
    if (online)
        ranInTime([this] { messageCount = getMessageCount(); });
    refreshStatus();
    pollTimer->start();
    qCInfo(lcAgent) << "started; online" << online << "logged in" << !userName.isEmpty();
}

bool AgentWindow::ranInTime(const std::function<void()> &requests)
{
    try {
        requests();
        return true;
    } catch (const SilentAbort &) {
        return false;
    }
}

void AgentWindow::requestProgramEnd()
{
    m_closing = true;
    // exit() rather than quit(): quit() would first ask every window to close, and the
    // main window answers a close with the exit question.
    QCoreApplication::exit(0);
}

void AgentWindow::exitAgent()
{
    m_userClose = true;
    close();
    m_userClose = false;
}

void AgentWindow::closeEvent(QCloseEvent *event)
{
    // The user's exit asks: the menu item, a Ctrl+click on the tray icon, and the title
    // bar's close button or Alt+F4, which the window manager sends. The session ending or
    // the program's own end does not.
    const bool userClose = m_userClose || event->spontaneous();
    if (!userClose || m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    // A second close while the question is open is the same request.
    if (m_askingExit)
        return;
    m_askingExit = true;
    const QString question = QStringLiteral("确定要退出") + m_settings.systemName
                             + QStringLiteral("吗？\r是否清除你当前的登录帐号信息？");
    const int answer = AppMessageBox::show(question, QStringLiteral("提示"),
                                           AppMessageBox::MbYesNoCancel | AppMessageBox::MbIconQuestion
                                               | AppMessageBox::MbDefButton2,
                                           this);
    m_askingExit = false;
    if (answer == AppMessageBox::IdCancel)
        return;
    if (answer == AppMessageBox::IdYes) {
        removeLoginEntry();
        if (QFile::exists(settingsFile))
            clearStoredAccount(settingsFile);
    }
    pollTimer->stop();
    watchdogTimer->stop();
    countdownTimer->stop();
    event->accept();
    requestProgramEnd();
}

void AgentWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The agent has no task bar button to bring a minimized window back: minimizing the
    // message window puts it away, as its countdown would.
    if (event->type() == QEvent::WindowStateChange && isMinimized()
        && motion.place() != MessageWindowMotion::Place::Parked)
        guarded([this] { messageWindowHide(); });
}

void AgentWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The message window's own right click opens the same menu; the poll waits meanwhile.
    guarded([this, event] {
        pollTimer->stop();
        showMenuAt(event->globalPos());
        pollTimer->start();
    });
}

bool AgentWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == userLabel && event->type() == QEvent::MouseButtonDblClick) {
        // The double click runs the direct-login command itself: its menu item is disabled while the
        // server cannot be reached, and the command's guard is what tells the user so.
        guarded([this] { openDirectLogin(); });
        return true;
    }
    if (watched == userLabel && event->type() == QEvent::MouseButtonRelease) {
        guarded([this] { userLabelClicked(); });
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void AgentWindow::reportUnhandled(const QString &className, const QString &message)
{
    guarded([&] { throw AppError(className, message); });
}

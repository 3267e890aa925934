/*
 * Builds the companion main window around the browser it takes: the browser fills the client area,
 * a CredentialRequester on the bus window writes the user status into the third panel, and a
 * repeating timer puts a running clock into the fourth panel and closes the window once the
 * agent's window is gone. refresh reloads the start address and waits for it in a local event loop
 * bounded by the load limit. It then calls the pageLoaded hook or asks whether to go on. An
 * application-wide event filter takes F5, command-modified N and closes aimed at the browser's
 * views before their targets see them. Any close of the window stops the timer, sets the closing
 * flag and emits quitRequested.
 */
#include "companion_window.h"

#include "status_panels.h"

#include <algorithm>

#include "agent_link.h"
#include "app_message_box.h"
#include "browser.h"
#include "clock.h"
#include "companion_log.h"
#include "credential_requester.h"
#include "desk_window.h"
#include "event_wait.h"
#include "pellaro_application.h"
#include "running_clock.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

namespace {

// Widths of the four panels in order; index 2 holds the user status and index 3 the running clock.
constexpr std::array<int, 4> PanelWidths = {200, 200, 250, 50};

} // namespace

// The browser is reparented so the window owns it, and the bus window is attached before the
// requester that needs it. The panels and menu are built before the timer starts, so the first
// tick finds them.
CompanionWindow::CompanionWindow(Browser *browser, const QString &className, QWidget *parent)
    : QMainWindow(parent)
    , m_browser(browser)
{
    m_browser->setParent(this);
    setCentralWidget(m_browser->widget());
    m_busWindow = DeskWindow::attach(this, className);
    // Each reply is rendered by browserUserStatus, and the lambda below puts that text into panel
    // index 2.
    m_credentials = new CredentialRequester(m_busWindow, browserUserStatus, this);
    connect(m_credentials, &CredentialRequester::statusTextChanged, this,
            [this](const QString &text) {
                qCInfo(lcCompanion) << "user status:" << text;
                setPanelText(2, text);
            });
    connect(m_busWindow, &DeskWindow::activateRequested, this,
            [this] { qCInfo(lcCompanion) << "brought to the front:" << windowTitle(); });
    // A page that asks to close its window closes the whole companion window, which ends the
    // program.
    connect(m_browser, &Browser::closeRequested, this, &CompanionWindow::onBrowserWindowClosing);
    // The start address carries the password's digest: the log gets the page alone.
    connect(m_browser, &Browser::documentComplete, this, [](const QString &url) {
        qCDebug(lcCompanion) << "page complete:" << Browser::loggedAddress(url);
    });

    buildStatusBar();
    buildPopupMenu();

    // runningClockText measures from this start; refresh resets it, so the clock counts from the
    // latest load.
    m_navStart = Clock::now();
    // The timer repeats, so each tick redraws the clock and checks for the agent again.
    m_clockTimer.setInterval(ClockIntervalMs);
    connect(&m_clockTimer, &QTimer::timeout, this, &CompanionWindow::onClockTick);
    m_clockTimer.start();

    // Key preview: the window sees the keys of every control inside it, the page's
    // included, before they do.
    qApp->installEventFilter(this);
}

CompanionWindow::~CompanionWindow()
{
    // Undoes the application-wide filter installed in the constructor.
    qApp->removeEventFilter(this);
}

void CompanionWindow::buildStatusBar()
{
    // The returned labels are copied into m_panels, which panelText and setPanelText index from 0
    // to 3.
    const auto panels = addStatusPanels(statusBar(), PanelWidths);
    std::copy(panels.begin(), panels.end(), std::begin(m_panels));
}

void CompanionWindow::buildPopupMenu()
{
    m_popupMenu = new QMenu(this);
    m_refreshAction = m_popupMenu->addAction(QStringLiteral("刷新"));
    connect(m_refreshAction, &QAction::triggered, this, &CompanionWindow::onRefreshTriggered);
    // This separator sits above the hidden edit items and is hidden with them; the visible one
    // further down divides Refresh from Exit.
    m_popupMenu->addSeparator()->setVisible(false);
    // Kept hidden and without action: a hidden item's shortcut does not fire, so the
    // page keeps Ctrl+C, Ctrl+V and Ctrl+X.
    const std::pair<const char16_t *, QKeySequence::StandardKey> editItems[] = {
        {u"拷贝", QKeySequence::Copy}, {u"粘贴", QKeySequence::Paste}, {u"剪切", QKeySequence::Cut}};
    for (const auto &[text, key] : editItems) {
        QAction *item = m_popupMenu->addAction(QString::fromUtf16(text));
        item->setShortcut(key);
        item->setVisible(false);
    }
    m_popupMenu->addSeparator();
    // The text stays empty until setCaption fills it. Exit closes the window, so it passes through
    // closeEvent like any other close.
    m_exitAction = m_popupMenu->addAction(QString());
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);
}

void CompanionWindow::setCaption(const QString &caption)
{
    setWindowTitle(caption);
    m_exitAction->setText(QStringLiteral("退出 ") + caption);
}

QString CompanionWindow::panelText(int index) const
{
    // An index outside 0 to 3 gives an empty string instead of reaching past the array.
    return (index >= 0 && index < 4) ? m_panels[index]->text() : QString();
}

void CompanionWindow::setPanelText(int index, const QString &text)
{
    // An out-of-range index is ignored.
    if (index >= 0 && index < 4)
        m_panels[index]->setText(text);
}

void CompanionWindow::requestQuit()
{
    emit quitRequested();
}

void CompanionWindow::onClockTick()
{
    // The clock is drawn before the check below, so it keeps moving while a credential request
    // holds the agent watch off.
    setPanelText(3, runningClockText(Clock::now(), m_navStart));
    // A credential request reports a missing agent in its own words once its wait is
    // over; the watch leaves the window to it until then.
    if (m_credentials->isRequesting())
        return;
    // Closing goes through closeEvent, which ends the program; stopping the timer keeps a later
    // tick from closing again.
    if (!AgentLink::agentWindowPresent()) {
        qCInfo(lcCompanion) << "the agent's window is gone; closing" << windowTitle();
        close();
        m_clockTimer.stop();
    }
}

void CompanionWindow::onRefreshTriggered()
{
    refresh(true);
}

// Example: with the default 30000 ms limit, a page done after 2 s leads to pageLoaded and true;
// one still busy after 30 s leads to the slow-load question and false. Cancel returns false before
// anything is loaded.
bool CompanionWindow::refresh(bool ask)
{
    if (ask
        && AppMessageBox::show(QStringLiteral("确定要刷新当前程序吗？"), QString(),
                               AppMessageBox::MbOkCancel | AppMessageBox::MbIconQuestion, this)
               == AppMessageBox::IdCancel)
        return false;

    // The clock in the fourth panel now counts from this load.
    m_navStart = Clock::now();
    qCDebug(lcCompanion) << "loading the start page";
    m_browser->navigate(m_startUrl);

    // The wait serves events, so the window may be closed or deleted meanwhile. The guarded
    // pointer and m_closing end the wait early and keep the code below from touching a gone
    // window.
    QPointer<CompanionWindow> self(this);
    waitUntil([&] { return !self || m_closing || !m_browser->isBusy(); }, m_loadLimitMs);
    if (!self || m_closing)
        return false;

    // Not busy means the load ended, even with an error: the error is only logged and the load
    // still counts as finished.
    if (!m_browser->isBusy()) {
        if (!m_browser->errorString().isEmpty())
            qCWarning(lcCompanion) << "the start page did not load:" << m_browser->errorString();
        pageLoaded();
        m_clockTimer.start();
        return true;
    }

    qCWarning(lcCompanion) << "the start page is still loading after" << m_loadLimitMs << "ms";
    const int answer = AppMessageBox::show(
        QStringLiteral("系统访问速度极慢，甚至没有反应！\r是否继续执行？"), QStringLiteral("提示"),
        AppMessageBox::MbYesNo | AppMessageBox::MbIconQuestion, this);
    // The question box also serves events, so self is checked again. Yes leaves the page loading
    // and returns false; No ends the program.
    if (self && answer == AppMessageBox::IdNo)
        requestQuit();
    return false;
}

void CompanionWindow::onBrowserWindowClosing()
{
    qCInfo(lcCompanion) << "the page closed its window";
    close();
}

void CompanionWindow::closeEvent(QCloseEvent *event)
{
    // m_closing is what a refresh waiting in its local loop watches to give up early. Accepting
    // and then emitting quitRequested makes every close, whether from Exit, the agent watch or the
    // page, end the program.
    m_clockTimer.stop();
    m_closing = true;
    event->accept();
    // The window's end is the program's end.
    requestQuit();
}

void CompanionWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // exec runs its own loop until an item is chosen or the menu is dismissed.
    m_popupMenu->exec(event->globalPos());
}

bool CompanionWindow::insideBrowser(QObject *object) const
{
    auto *widget = qobject_cast<QWidget *>(object);
    QWidget *view = m_browser->widget();
    // True for the browser's view itself or any widget nested in it; a non-widget or a missing
    // view gives false.
    return widget && view && (widget == view || view->isAncestorOf(widget));
}

bool CompanionWindow::filterKey(QKeyEvent *event)
{
    // F5 press and release are both swallowed, so the page never reloads on its own. Only a fresh
    // press, not an auto-repeat, triggers Refresh, so holding the key asks once.
    if (event->key() == Qt::Key_F5) {
        // F5 goes through the menu item, so it asks first. Queued: the question must not
        // open inside the key's delivery to the page.
        if (event->type() == QEvent::KeyPress && !event->isAutoRepeat())
            QMetaObject::invokeMethod(m_refreshAction, &QAction::trigger, Qt::QueuedConnection);
        return true;
    }
    if (event->key() == Qt::Key_N) {
        // N with a command modifier would open another window of the page; the letter
        // typed into a form (with or without Shift) stays the page's.
        const Qt::KeyboardModifiers command = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        // Example: Ctrl+N or Alt+N is swallowed, while N and Shift+N pass to the page.
        if (event->modifiers() & command) {
            qCDebug(lcCompanion) << "key N with" << event->modifiers() << "discarded";
            return true;
        }
    }
    return false;
}

bool CompanionWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events for every object in the application. Keys are handled only for
    // widgets whose top-level window is this one, so other windows' keys pass untouched.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == this) {
            if (filterKey(static_cast<QKeyEvent *>(event))) {
                event->accept();
                return true;
            }
        }
        break;
    case QEvent::Close:
        // A close addressed to the browser's own views would leave an empty window: it
        // is not delivered, and the user is told.
        if (watched != this && insideBrowser(watched)) {
            qCWarning(lcCompanion) << "a close of the browser view swallowed";
            // The warning box is queued so that it opens after this close event's delivery ends
            // rather than inside it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    AppMessageBox::show(QStringLiteral("CommandStateChange"), QString(),
                                        AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
                },
                Qt::QueuedConnection);
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    // All other events go on to their targets unfiltered.
    return QObject::eventFilter(watched, event);
}

QString companionExceptionText(const CaughtException &error)
{
    // Example: message "x" and class name "E" give the fixed prefix, then "x", two spaces, "E".
    return QStringLiteral("系统发生异常错误！") + error.message + QStringLiteral("  ") + error.className;
}

void installCompanionExceptionHandler(PellaroApplication &app)
{
    // The box blocks until dismissed. exit(1) then tells the event loop to end with return code 1.
    app.setExceptionHandler([](const CaughtException &error) {
        qCCritical(lcCompanion) << "unexpected error" << error.className << error.message;
        AppMessageBox::show(companionExceptionText(error), QStringLiteral("提示"),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning);
        QCoreApplication::exit(1);
    });
}

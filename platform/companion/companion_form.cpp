/*
 * Main window of a companion program. It hosts a browser view, registers itself on the desktop bus
 * through DeskWindow::attach, and passes that window to a CredentialRequester whose status fills
 * the third status panel. Timer1 ticks the running clock in the fourth panel and closes the form
 * once the agent's window is gone, unless a credential request is under way. Refresh() navigates
 * to the start page and, while serving events, waits until the page loads, the form closes or the
 * limit passes. An application-wide event filter takes F5 and command-modified N from every widget
 * of the form and swallows close events aimed at the browser view.
 */
#include "companion_form.h"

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

// Widths of the four status panels, indexed 0 to 3; panelText and setPanelText check indexes
// against this count.
constexpr std::array<int, 4> PanelWidths = {200, 200, 250, 50};

} // namespace

CompanionForm::CompanionForm(Browser *browser, const QString &className, QWidget *parent)
    : QMainWindow(parent)
    , WebBrowser1(browser)
{
    // Making the form the browser's parent ties the browser's lifetime to the form.
    WebBrowser1->setParent(this);
    setCentralWidget(WebBrowser1->widget());
    // The caption on the bus follows the window title, which setFormCaption sets.
    BusWindow = DeskWindow::attach(this, className);
    Credentials = new CredentialRequester(BusWindow, browserUserStatus, this);
    connect(Credentials, &CredentialRequester::statusTextChanged, this,
            [this](const QString &text) {
                qCInfo(lcCompanion) << "user status:" << text;
                setPanelText(2, text);
            });
    connect(BusWindow, &DeskWindow::activateRequested, this,
            [this] { qCInfo(lcCompanion) << "brought to the front:" << windowTitle(); });
    connect(WebBrowser1, &Browser::closeRequested, this, &CompanionForm::WebBrowser1WindowClosing);
    // The start address carries the password's digest: the log gets the page alone.
    connect(WebBrowser1, &Browser::documentComplete, this, [](const QString &url) {
        qCDebug(lcCompanion) << "page complete:" << Browser::loggedAddress(url);
    });

    buildStatusBar();
    buildPopupMenu();

    // The running clock counts from here, and again from each Refresh.
    NavStart = Clock::now();
    Timer1.setInterval(Timer1IntervalMs);
    connect(&Timer1, &QTimer::timeout, this, &CompanionForm::Timer1Timer);
    Timer1.start();

    // Key preview: the window sees the keys of every control inside it, the page's
    // included, before they do.
    qApp->installEventFilter(this);
}

CompanionForm::~CompanionForm()
{
    // The filter was installed on qApp, which outlives this form; removing it keeps qApp from
    // calling into a destroyed object.
    qApp->removeEventFilter(this);
}

void CompanionForm::buildStatusBar()
{
    const auto panels = addStatusPanels(statusBar(), PanelWidths);
    // Panels receives the four panels built from PanelWidths.
    std::copy(panels.begin(), panels.end(), std::begin(Panels));
}

void CompanionForm::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    Refresh1 = PopupMenu1->addAction(QStringLiteral("刷新"));
    connect(Refresh1, &QAction::triggered, this, &CompanionForm::Refresh1Click);
    // This separator comes only before hidden items, so it is hidden with them.
    PopupMenu1->addSeparator()->setVisible(false);
    // Kept hidden and without action: a hidden item's shortcut does not fire, so the
    // page keeps Ctrl+C, Ctrl+V and Ctrl+X.
    const std::pair<const char16_t *, QKeySequence::StandardKey> editItems[] = {
        {u"拷贝", QKeySequence::Copy}, {u"粘贴", QKeySequence::Paste}, {u"剪切", QKeySequence::Cut}};
    for (const auto &[text, key] : editItems) {
        QAction *item = PopupMenu1->addAction(QString::fromUtf16(text));
        item->setShortcut(key);
        item->setVisible(false);
    }
    PopupMenu1->addSeparator();
    // The exit item's text is filled in by setFormCaption, which puts the caption after the label.
    Exit1 = PopupMenu1->addAction(QString());
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
}

void CompanionForm::setFormCaption(const QString &caption)
{
    setWindowTitle(caption);
    Exit1->setText(QStringLiteral("退出 ") + caption);
}

QString CompanionForm::panelText(int index) const
{
    // An out-of-range index reads as an empty string, and setPanelText ignores it.
    return (index >= 0 && index < 4) ? Panels[index]->text() : QString();
}

void CompanionForm::setPanelText(int index, const QString &text)
{
    if (index >= 0 && index < 4)
        Panels[index]->setText(text);
}

void CompanionForm::Quit()
{
    // Ending the program is left to whatever is connected to quitRequested.
    emit quitRequested();
}

void CompanionForm::Timer1Timer()
{
    setPanelText(3, RunningClockText(Clock::now(), NavStart));
    // A credential request reports a missing agent in its own words once its wait is
    // over; the watch leaves the window to it until then.
    if (Credentials->isRequesting())
        return;
    // A missing agent closes the form; the timer is stopped here as well.
    if (!AgentLink::AgentWindowPresent()) {
        qCInfo(lcCompanion) << "the agent's window is gone; closing" << windowTitle();
        close();
        Timer1.stop();
    }
}

void CompanionForm::Refresh1Click()
{
    Refresh(true);
}

bool CompanionForm::Refresh(bool ask)
{
    // With ask set, Cancel leaves everything as it is and returns false.
    if (ask
        && AppMessageBox::show(QStringLiteral("确定要刷新当前程序吗？"), QString(),
                               AppMessageBox::MbOkCancel | AppMessageBox::MbIconQuestion, this)
               == AppMessageBox::IdCancel)
        return false;

    NavStart = Clock::now();
    qCDebug(lcCompanion) << "loading the start page";
    WebBrowser1->navigate(StartUrl);

    // waitUntil keeps serving events, so the form can be closed or deleted during the wait. The
    // guard and m_closing end the wait early and keep the code below from touching a form that is
    // gone.
    QPointer<CompanionForm> self(this);
    waitUntil([&] { return !self || m_closing || !WebBrowser1->isBusy(); }, m_loadLimitMs);
    if (!self || m_closing)
        return false;

    // A load that ended with an error still counts as finished: the error is logged and pageLoaded
    // runs anyway.
    if (!WebBrowser1->isBusy()) {
        if (!WebBrowser1->errorString().isEmpty())
            qCWarning(lcCompanion) << "the start page did not load:" << WebBrowser1->errorString();
        pageLoaded();
        // The agent watch starts again after each load that finishes.
        Timer1.start();
        return true;
    }

    qCWarning(lcCompanion) << "the start page is still loading after" << m_loadLimitMs << "ms";
    const int answer = AppMessageBox::show(
        QStringLiteral("系统访问速度极慢，甚至没有反应！\r是否继续执行？"), QStringLiteral("提示"),
        AppMessageBox::MbYesNo | AppMessageBox::MbIconQuestion, this);
    // Only No ends the program; Yes returns false while the page is still loading.
    if (self && answer == AppMessageBox::IdNo)
        Quit();
    return false;
}

void CompanionForm::WebBrowser1WindowClosing()
{
    qCInfo(lcCompanion) << "the page closed its window";
    close();
}

void CompanionForm::closeEvent(QCloseEvent *event)
{
    Timer1.stop();
    // Setting m_closing ends any Refresh that is still waiting.
    m_closing = true;
    event->accept();
    // The window's end is the program's end.
    Quit();
}

void CompanionForm::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu opens at the pointer anywhere over the form.
    PopupMenu1->exec(event->globalPos());
}

bool CompanionForm::insideBrowser(QObject *object) const
{
    auto *widget = qobject_cast<QWidget *>(object);
    QWidget *view = WebBrowser1->widget();
    // True for the browser's view and any widget inside it; an object that is not a widget gives
    // false.
    return widget && view && (widget == view || view->isAncestorOf(widget));
}

bool CompanionForm::filterKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        // F5 goes through the menu item, so it asks first. Queued: the question must not
        // open inside the key's delivery to the page.
        if (event->type() == QEvent::KeyPress && !event->isAutoRepeat())
            QMetaObject::invokeMethod(Refresh1, &QAction::trigger, Qt::QueuedConnection);
        return true;
    }
    if (event->key() == Qt::Key_N) {
        // N with a command modifier would open another window of the page; the letter
        // typed into a form (with or without Shift) stays the page's.
        const Qt::KeyboardModifiers command = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        // For example, Ctrl+N or Alt+N is consumed, while Shift+N goes on to the page.
        if (event->modifiers() & command) {
            qCDebug(lcCompanion) << "key N with" << event->modifiers() << "discarded";
            return true;
        }
    }
    return false;
}

bool CompanionForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // ShortcutOverride is filtered too, so a consumed key cannot fire a shortcut either.
    case QEvent::ShortcutOverride:
        // Only widgets whose top-level window is this form are filtered; keys for other windows
        // pass untouched.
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
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The warning box is queued so it opens after the close event has been
                    // handled.
                    AppMessageBox::show(QStringLiteral("CommandStateChange"), QString(),
                                        AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
                },
                Qt::QueuedConnection);
            // Ignoring the event and returning true keeps the close from reaching the view.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QString CompanionExceptionText(const CaughtException &error)
{
    // The exception's message, then two spaces, then its class name.
    return QStringLiteral("系统发生异常错误！") + error.message + QStringLiteral("  ") + error.className;
}

void InstallCompanionExceptionHandler(PellaroApplication &app)
{
    app.setExceptionHandler([](const CaughtException &error) {
        qCCritical(lcCompanion) << "unexpected error" << error.className << error.message;
        AppMessageBox::show(CompanionExceptionText(error), QStringLiteral("提示"),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning);
        // Once the message box returns, the program ends with status 1.
        QCoreApplication::exit(1);
    });
}

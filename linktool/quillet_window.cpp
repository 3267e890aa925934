/*
 * Builds and runs the link tool's window. The top panel holds the document, its send options and
 * buttons, the embedded browser sits below it, and a four-panel status bar runs along the bottom.
 * After the first show, prepareSend asks the agent for credentials over the desktop bus and reads
 * the record page; only then is the window ready. Closing runs through closeEvent, terminate and
 * endAction, which share m_busy, m_closing and m_terminating. A running conversion or upload is
 * therefore stopped before the window really closes and quitRequested ends the program.
 */
#include "quillet_window.h"

#include "bus_classes.h"
#include "status_panels.h"

#include <algorithm>

#include "app_message_box.h"
#include "application_title.h"
#include "browser.h"
#include "credential_requester.h"
#include "desk_window.h"
#include "document_send.h"
#include "office_converter.h"
#include "quillet_log.h"
#include "quillet_mode.h"
#include "window_placement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Widths of the four status panels, indexes 0 to 3, handed to addStatusPanels; m_panels holds
// exactly this many.
constexpr std::array<int, 4> PanelWidths = {250, 200, 120, 50};

} // namespace

QuilletWindow::QuilletWindow(Browser *browser, int mode, const QString &document, QWidget *parent)
    : QMainWindow(parent)
    , m_mode(mode)
    , m_documentPath(document)
    , m_browser(browser)
    , m_office(new OfficeConverter(this))
{
    // A system menu and a maximize box, no minimize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The families are tried in the order listed, at 12 pixels, and every child widget inherits
    // the result.
    QFont font = this->font();
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")});
    font.setPixelSize(12);
    setFont(font);

    // The caption is the window's name to the agent, so it is there before the
    // window registers on the desktop bus.
    setWindowTitle(QuilletMode::caption(m_mode, m_documentPath));

    // The column takes the top panel first, then the browser with stretch 1, so the browser gets
    // all the spare height. The build order below fixes this order.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);
    buildTopPanel();
    // From here the window owns the browser, as the constructor takes it.
    m_browser->setParent(this);
    column->addWidget(m_browser->widget(), 1);
    buildStatusBar();
    // DocumentSend needs the progress bar, so it can only be made after buildStatusBar.
    m_send = new DocumentSend(m_progress, this);
    buildPopupMenu();

    // Attached only after the caption is set. The credential requester talks to the agent through
    // this bus window, so it is made next, and the user status it reports goes to panel 2.
    m_busWindow = DeskWindow::attach(this, QString::fromLatin1(BusClass::Quillet));
    m_credentials = new CredentialRequester(m_busWindow, linkToolUserStatus, this);
    connect(m_credentials, &CredentialRequester::statusTextChanged, this, [this](const QString &text) {
        qCInfo(lcQuillet) << "user status:" << text;
        setPanelText(2, text);
    });
    connect(m_busWindow, &DeskWindow::activateRequested, this,
            [this] { qCInfo(lcQuillet) << "brought to the front by a second start"; });
    connect(m_browser, &Browser::closeRequested, this, &QuilletWindow::onBrowserWindowClosing);
    // The record's page is there: the send is over and its progress panel empty again, as
    // after the upload; "正在访问服务器..." would go on claiming a visit still running.
    connect(m_browser, &Browser::documentComplete, this, [this] {
        // Only the page load that follows a send clears panel 0; any other page that completes
        // leaves the panels untouched.
        if (!m_visitingRecordPage)
            return;
        m_visitingRecordPage = false;
        setPanelText(0, QString());
    });

    resize(718, 449);
    WindowPlacement::placeCentred(this);
}

QuilletWindow::~QuilletWindow()
{
    // A conversion or upload that is still running is stopped before the members it uses are
    // destroyed.
    m_send->stop();
}

void QuilletWindow::buildTopPanel()
{
    // The panel is added to the central widget's column before the browser is, which places it on
    // top.
    auto *top = new QFrame(centralWidget());
    top->setObjectName(QStringLiteral("topPanel"));
    top->setFixedHeight(71);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(6, 4, 6, 4);

    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("操作文件："), top));
    m_fileEdit = new QLineEdit(m_documentPath, top);
    m_fileEdit->setObjectName(QStringLiteral("fileEdit"));
    m_fileEdit->setReadOnly(true);
    QPalette light = m_fileEdit->palette();
    light.setColor(QPalette::Base, QColor(0xF5, 0xF5, 0xDC));
    m_fileEdit->setPalette(light);
    fileRow->addWidget(m_fileEdit, 1);
    left->addLayout(fileRow);

    auto *options = new QGroupBox(top);
    options->setObjectName(QStringLiteral("optionsBox"));
    auto *optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(6, 2, 6, 2);
    m_asBodyBox = new QCheckBox(QStringLiteral("作为正文(自动转化为HTML)"), options);
    m_cleanStylesBox = new QCheckBox(QStringLiteral("清除office样式"), options);
    m_asAttachmentBox = new QCheckBox(QStringLiteral("作为附件转发"), options);
    // All three options start checked. prepareSend unchecks and disables the two body options when
    // the document cannot be converted.
    for (QCheckBox *box : {m_asBodyBox, m_cleanStylesBox, m_asAttachmentBox}) {
        box->setChecked(true);
        optionRow->addWidget(box);
    }
    m_asBodyBox->setObjectName(QStringLiteral("asBodyBox"));
    m_asAttachmentBox->setObjectName(QStringLiteral("asAttachmentBox"));
    m_cleanStylesBox->setObjectName(QStringLiteral("cleanStylesBox"));
    m_htmlLink = new QLabel(options);
    // The link text is drawn now, and again on each enable change through the event filter
    // installed next.
    showLinkLook();
    m_htmlLink->installEventFilter(this);
    m_htmlLink->setObjectName(QStringLiteral("htmlLink"));
    m_htmlLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(m_htmlLink, &QLabel::linkActivated, this, &QuilletWindow::copyAsHtml);
    optionRow->addWidget(m_htmlLink);
    optionRow->addStretch(1);
    left->addWidget(options);
    row->addLayout(left, 1);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    m_closeButton = new QPushButton(QStringLiteral("关闭[&C]"), top);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    // The text is empty for any mode other than bulletin or mail; prepareSend sets the same text
    // again.
    m_sendButton = new QPushButton(QuilletMode::word(m_mode), top);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    // The shortcut menu's button is made hidden and nothing shows it.
    m_shortcutButton = new QPushButton(QStringLiteral("协同在线"), top);
    m_shortcutButton->setObjectName(QStringLiteral("shortcutButton"));
    m_shortcutButton->setVisible(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_sendButton, &QPushButton::clicked, this, &QuilletWindow::sendDocument);
    connect(m_shortcutButton, &QPushButton::clicked, this, &QuilletWindow::showShortcutMenu);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_sendButton);
    buttons->addWidget(m_shortcutButton);
    row->addLayout(buttons);

    // The cast relies on the constructor having set a QVBoxLayout on the central widget before it
    // calls this method.
    static_cast<QVBoxLayout *>(centralWidget()->layout())->addWidget(top);
}

void QuilletWindow::showLinkLook()
{
    // Drawn as a link: green, bold, underlined, with the hand cursor of links; grey
    // while it is disabled, as the link's own colour would hide that.
    const QString colour = m_htmlLink->isEnabled() ? QStringLiteral("#008000")
                                               : palette().color(QPalette::Disabled, QPalette::WindowText).name();
    // The href only makes the text a link; any activation runs copyAsHtml.
    m_htmlLink->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; font-weight:bold; text-decoration:underline\">"
                                   "转为HTML格式</a>")
                        .arg(colour));
}

bool QuilletWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the link's enable changes are caught, and the event still passes on to the base class,
    // so nothing is swallowed.
    if (watched == m_htmlLink && event->type() == QEvent::EnabledChange)
        showLinkLook();
    return QMainWindow::eventFilter(watched, event);
}

void QuilletWindow::buildStatusBar()
{
    // The panels arrive in PanelWidths order and are copied into m_panels. Panel 0 shows the
    // running action, 2 the user status and 3 a fixed product line.
    const auto panels = addStatusPanels(statusBar(), PanelWidths);
    std::copy(panels.begin(), panels.end(), std::begin(m_panels));
    // Progress of a running conversion or upload, beside the action's text.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setFixedWidth(110);
    m_progress->setVisible(false);
    statusBar()->insertWidget(1, m_progress);
    m_panels[3]->setText(QStringLiteral("Tandora办公OA系统——Pellaro"));
}

void QuilletWindow::setPanelText(int index, const QString &text)
{
    // Indexes outside 0 to 3 are ignored, so m_panels is never read out of range.
    if (index >= 0 && index < 4)
        m_panels[index]->setText(text);
}

QString QuilletWindow::panelText(int index) const
{
    // An index out of range gives an empty string.
    return index >= 0 && index < 4 ? m_panels[index]->text() : QString();
}

const CompanionCredentials &QuilletWindow::credentials() const
{
    return m_credentials->credentials();
}

void QuilletWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The zero timer lets the show event return before prepareSend starts asking the agent. Once
    // m_started is set, later shows do nothing.
    if (!m_started)
        QTimer::singleShot(0, this, &QuilletWindow::prepareSend);
}

void QuilletWindow::prepareSend()
{
    // A second call, whether from the timer or made directly, returns at once, so the agent is
    // asked only once.
    if (m_started)
        return;
    m_started = true;

    ApplicationTitle::set(QStringLiteral("Pellaro-") + m_documentPath);
    m_sendButton->setText(QuilletMode::word(m_mode));
    setWindowTitle(QuilletMode::caption(m_mode, m_documentPath));

    m_credentials->requestCredentials(CredentialMarker::Link);
    // terminate() can run while the agent is being asked, because the program's termination
    // handler calls it. When it has, the start goes no further.
    if (m_terminating)
        return;
    // Without the agent's authentication nothing can be sent. The box is shown, then the window
    // ends without the closing question.
    if (!m_credentials->isAuthenticated()) {
        qCWarning(lcQuillet) << "not authenticated by the agent";
        AppMessageBox::show(QStringLiteral("系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！"),
                            QStringLiteral("提示"), AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        terminate();
        return;
    }

    if (!QuilletMode::isConvertible(m_documentPath)) {
        // Only the file itself can be sent.
        for (QCheckBox *box : {m_asBodyBox, m_cleanStylesBox}) {
            box->setChecked(false);
            box->setEnabled(false);
        }
        // Disabling the HTML link also redraws it grey, through the event filter.
        m_htmlLink->setEnabled(false);
    }

    // The page is read from sysclient.ini in the agent's directory, which the credentials name. An
    // empty result also covers any mode other than bulletin or mail.
    m_targetPage = QuilletMode::targetPage(m_mode, credentials().path);
    if (m_targetPage.isEmpty()) {
        qCWarning(lcQuillet) << "no page for mode" << m_mode << "in" << credentials().path + "sysclient.ini";
        AppMessageBox::show(QStringLiteral("系统参数传输失败！"), QString(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        terminate();
        return;
    }
    // Ready is set only after authentication succeeds and a page is found; every failed path
    // leaves isReady() false.
    m_ready = true;
    qCInfo(lcQuillet) << "ready: mode" << m_mode << "page" << m_targetPage;
}

void QuilletWindow::onBrowserWindowClosing()
{
    // A page that closes its window by script closes the program as the user would.
    close();
}

void QuilletWindow::terminate()
{
    // Set first, so the closeEvent that follows asks no question.
    m_terminating = true;
    if (m_busy) {
        // The running action ends first; endAction() closes the window then.
        m_closing = true;
        m_send->stop();
        return;
    }
    close();
}

void QuilletWindow::closeEvent(QCloseEvent *event)
{
    // An end was already asked for, so each further close during the action is refused silently.
    if (m_closing && m_busy) { // already asked; waiting for the action to end
        event->ignore();
        return;
    }
    // A normal close asks for confirmation, and any answer other than OK keeps the window open;
    // while terminating, the question is skipped.
    if (!m_terminating
        && AppMessageBox::show(QStringLiteral("确定要退出当前程序吗？"), QStringLiteral("提示"),
                               AppMessageBox::MbOkCancel | AppMessageBox::MbIconQuestion, this)
               != AppMessageBox::IdOk) {
        event->ignore();
        return;
    }
    // After confirmation during an action, terminate() marks m_closing and stops the action, and
    // endAction closes the window later.
    if (m_busy) {
        qCInfo(lcQuillet) << "closing once the running action has ended";
        terminate();
        event->ignore();
        return;
    }
    m_terminating = true; // a start still waiting for the agent goes no further
    event->accept();
    // The connection to the application's quit is queued, so the program ends only after this
    // event has been handled.
    emit quitRequested();
}

void QuilletWindow::endAction()
{
    // Runs at the end of every action, and acts only on a close that was asked for during it. The
    // close is posted through a zero timer, so it runs from the event loop after the action's code
    // has returned. m_terminating is set so that no question is asked.
    if (m_closing) {
        m_terminating = true;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

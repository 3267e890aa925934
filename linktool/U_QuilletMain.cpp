/*
 * Builds and runs the link tool's main window: a top panel with the document's path, three options
 * and the buttons, the embedded browser below it, and a four-panel status bar with a progress bar.
 * The constructor lays out these widgets, registers the window on the desktop bus and wires the
 * credential requester, whose status text goes to panel 2. Once the window is first shown,
 * FormShow asks the agent for credentials, narrows the options for files that cannot be converted
 * and looks up the target page; only then is the window ready. Closing goes through closeEvent,
 * Terminate and endAction, which share m_busy, m_closing and m_terminating so that a running
 * action ends before the window closes.
 */
#include "U_QuilletMain.h"

#include "status_panels.h"

#include <algorithm>

#include "app_message_box.h"
#include "browser.h"
#include "credential_requester.h"
#include "desk_window.h"
#include "document_send.h"
#include "office_converter.h"
#include "quillet_log.h"
#include "quillet_mode.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Widths of the four status panels, left to right; Panels gets one label for each entry.
constexpr std::array<int, 4> PanelWidths = {250, 200, 120, 50};

// One title for the whole process, created on first use; applicationTitle and setApplicationTitle
// read and replace this same string, so no window is needed to read it.
QString &titleStore()
{
    static QString title = QStringLiteral("Pellaro");
    return title;
}

} // namespace

QString Tfrm_QuilletMain::applicationTitle()
{
    return titleStore();
}

void Tfrm_QuilletMain::setApplicationTitle(const QString &title)
{
    titleStore() = title;
}

Tfrm_QuilletMain::Tfrm_QuilletMain(Browser *browser, int mode, const QString &document, QWidget *parent)
    : QMainWindow(parent)
    , Mode(mode)
    , DocumentPath(document)
    , WebBrowser1(browser)
    , Office(new OfficeConverter(this))
{
    // A system menu and a maximize box, no minimize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Child widgets inherit this 12-pixel font; the family list is tried in order, later names
    // serving as fallbacks.
    QFont font = this->font();
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")});
    font.setPixelSize(12);
    setFont(font);

    // The caption is the window's name to the agent, so it is there before the
    // window registers on the desktop bus.
    setWindowTitle(QuilletMode::caption(Mode, DocumentPath));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);
    buildTopPanel();
    // Once the window is its parent, Qt deletes the browser with the window; its widget gets
    // stretch factor 1 and so fills whatever the fixed-height top panel leaves.
    WebBrowser1->setParent(this);
    column->addWidget(WebBrowser1->widget(), 1);
    buildStatusBar();
    // DocumentSend is given the progress bar, so it can only be made after buildStatusBar has
    // created Progress.
    Send = new DocumentSend(Progress, this);
    buildPopupMenu();

    // Registration uses the class name WindowClass; the caption it also goes by was set above.
    BusWindow = DeskWindow::attach(this, QString::fromLatin1(WindowClass));
    Credentials = new CredentialRequester(BusWindow, linkToolUserStatus, this);
    connect(Credentials, &CredentialRequester::statusTextChanged, this, [this](const QString &text) {
        qCInfo(lcQuillet) << "user status:" << text;
        setPanelText(2, text);
    });
    connect(BusWindow, &DeskWindow::activateRequested, this,
            [this] { qCInfo(lcQuillet) << "brought to the front by a second start"; });
    connect(WebBrowser1, &Browser::closeRequested, this, &Tfrm_QuilletMain::WebBrowser1WindowClosing);

    // The 718 by 449 window is centred on the primary screen's available area: for an area of 1920
    // by 1040 at 0,0 it moves to 601,295, the odd half pixel dropped by integer division.
    resize(718, 449);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

Tfrm_QuilletMain::~Tfrm_QuilletMain()
{
    // Stops a running conversion or upload before the window's children, Send among them, are
    // deleted.
    Send->stop();
}

void Tfrm_QuilletMain::buildTopPanel()
{
    auto *top = new QFrame(centralWidget());
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFixedHeight(71);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(6, 4, 6, 4);

    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("操作文件："), top));
    EditFile = new QLineEdit(DocumentPath, top);
    EditFile->setObjectName(QStringLiteral("EditFile"));
    EditFile->setReadOnly(true);
    QPalette light = EditFile->palette();
    light.setColor(QPalette::Base, QColor(0xF5, 0xF5, 0xDC));
    EditFile->setPalette(light);
    fileRow->addWidget(EditFile, 1);
    left->addLayout(fileRow);

    auto *options = new QGroupBox(top);
    options->setObjectName(QStringLiteral("GroupBox1"));
    auto *optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(6, 2, 6, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("作为正文(自动转化为HTML)"), options);
    CheckBox3 = new QCheckBox(QStringLiteral("清除office样式"), options);
    CheckBox2 = new QCheckBox(QStringLiteral("作为附件转发"), options);
    // All three options start checked; FormShow later unchecks and disables the body and style
    // options for a file that cannot be converted.
    for (QCheckBox *box : {CheckBox1, CheckBox3, CheckBox2}) {
        box->setChecked(true);
        optionRow->addWidget(box);
    }
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    Label1 = new QLabel(options);
    showLinkLook();
    // The filter lets eventFilter redraw the link whenever the label is enabled or disabled.
    Label1->installEventFilter(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(Label1, &QLabel::linkActivated, this, &Tfrm_QuilletMain::Label1Click);
    optionRow->addWidget(Label1);
    optionRow->addStretch(1);
    left->addWidget(options);
    row->addLayout(left, 1);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    cmdClose = new QPushButton(QStringLiteral("关闭[&C]"), top);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdButtin = new QPushButton(QuilletMode::word(Mode), top);
    cmdButtin->setObjectName(QStringLiteral("cmdButtin"));
    // The shortcut menu's button is made hidden and nothing shows it.
    cmdHelp = new QPushButton(QStringLiteral("协同在线"), top);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setVisible(false);
    connect(cmdClose, &QPushButton::clicked, this, &Tfrm_QuilletMain::cmdCloseClick);
    connect(cmdButtin, &QPushButton::clicked, this, &Tfrm_QuilletMain::cmdButtinClick);
    connect(cmdHelp, &QPushButton::clicked, this, &Tfrm_QuilletMain::cmdHelpClick);
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdButtin);
    buttons->addWidget(cmdHelp);
    row->addLayout(buttons);

    // The panel lands in the central column ahead of the browser only because the constructor
    // calls buildTopPanel before adding the browser; the cast relies on that column being a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(centralWidget()->layout())->addWidget(top);
}

void Tfrm_QuilletMain::showLinkLook()
{
    // Drawn as a link: green, bold, underlined, with the hand cursor of links; grey
    // while it is disabled, as the link's own colour would hide that.
    const QString colour = Label1->isEnabled() ? QStringLiteral("#008000")
                                               : palette().color(QPalette::Disabled, QPalette::WindowText).name();
    Label1->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; font-weight:bold; text-decoration:underline\">"
                                   "转为HTML格式</a>")
                        .arg(colour));
}

bool Tfrm_QuilletMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only the label's enable and disable events redraw the link; everything else passes on to the
    // base class.
    if (watched == Label1 && event->type() == QEvent::EnabledChange)
        showLinkLook();
    return QMainWindow::eventFilter(watched, event);
}

void Tfrm_QuilletMain::buildStatusBar()
{
    const auto panels = addStatusPanels(statusBar(), PanelWidths);
    std::copy(panels.begin(), panels.end(), std::begin(Panels));
    // Progress of a running conversion or upload, beside the action's text.
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setFixedWidth(110);
    Progress->setVisible(false);
    statusBar()->insertWidget(1, Progress);
    Panels[3]->setText(QStringLiteral("Tandora办公OA系统——Pellaro"));
}

void Tfrm_QuilletMain::setPanelText(int index, const QString &text)
{
    // Indexes outside 0 to 3 are ignored, so a wrong index never reaches the array.
    if (index >= 0 && index < 4)
        Panels[index]->setText(text);
}

QString Tfrm_QuilletMain::panelText(int index) const
{
    // An index outside 0 to 3 gives an empty string.
    return index >= 0 && index < 4 ? Panels[index]->text() : QString();
}

const CompanionCredentials &Tfrm_QuilletMain::credentials() const
{
    return Credentials->credentials();
}

void Tfrm_QuilletMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The zero-delay timer runs FormShow after the show event has been handled, so the window is
    // painted before any credential request or message box appears.
    if (!m_started)
        QTimer::singleShot(0, this, &Tfrm_QuilletMain::FormShow);
}

void Tfrm_QuilletMain::FormShow()
{
    // A second show that arrives before the first queued call has run queues FormShow again; this
    // check stops the second run.
    if (m_started)
        return;
    m_started = true;

    setApplicationTitle(QStringLiteral("Pellaro-") + DocumentPath);
    cmdButtin->setText(QuilletMode::word(Mode));
    setWindowTitle(QuilletMode::caption(Mode, DocumentPath));

    // m_terminating may have been set while the credentials were requested, by Terminate or by an
    // accepted close; the start then goes no further.
    Credentials->RequestCredentials(CredentialMarker::Link);
    if (m_terminating)
        return;
    if (!Credentials->authenticated()) {
        qCWarning(lcQuillet) << "not authenticated by the agent";
        AppMessageBox::show(QStringLiteral("系统消息未得到认证，可能未启动Pellaro客户端或未通过认证！"),
                            QStringLiteral("提示"), AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        Terminate();
        return;
    }

    if (!QuilletMode::isConvertible(DocumentPath)) {
        // Only the file itself can be sent.
        for (QCheckBox *box : {CheckBox1, CheckBox3}) {
            box->setChecked(false);
            box->setEnabled(false);
        }
        Label1->setEnabled(false);
    }

    // The page is looked up from the agent's directory given in the credentials; an empty page
    // means the mode has none, and the window ends.
    TargetPage = QuilletMode::targetPage(Mode, credentials().path);
    if (TargetPage.isEmpty()) {
        qCWarning(lcQuillet) << "no page for mode" << Mode << "in" << credentials().path + "sysclient.ini";
        AppMessageBox::show(QStringLiteral("系统参数传输失败！"), QString(),
                            AppMessageBox::MbOk | AppMessageBox::MbIconWarning, this);
        Terminate();
        return;
    }
    // Ready only when the agent authenticated and the mode has a target page.
    m_ready = true;
    qCInfo(lcQuillet) << "ready: mode" << Mode << "page" << TargetPage;
}

void Tfrm_QuilletMain::cmdCloseClick()
{
    close();
}

void Tfrm_QuilletMain::WebBrowser1WindowClosing()
{
    // A page that closes its window by script closes the program as the user would.
    close();
}

void Tfrm_QuilletMain::Terminate()
{
    // With m_terminating set, closeEvent skips the closing question.
    m_terminating = true;
    if (m_busy) {
        // The running action ends first; endAction() closes the window then.
        m_closing = true;
        Send->stop();
        return;
    }
    close();
}

void Tfrm_QuilletMain::closeEvent(QCloseEvent *event)
{
    if (m_closing && m_busy) { // already asked; waiting for the action to end
        event->ignore();
        return;
    }
    // Only a close the user starts asks the question; Terminate and endAction set m_terminating
    // first.
    if (!m_terminating
        && AppMessageBox::show(QStringLiteral("确定要退出当前程序吗？"), QStringLiteral("提示"),
                               AppMessageBox::MbOkCancel | AppMessageBox::MbIconQuestion, this)
               != AppMessageBox::IdOk) {
        event->ignore();
        return;
    }
    // During an action the close is refused and turned into Terminate, so the window closes from
    // endAction once the action has ended.
    if (m_busy) {
        qCInfo(lcQuillet) << "closing once the running action has ended";
        Terminate();
        event->ignore();
        return;
    }
    m_terminating = true; // a start still waiting for the agent goes no further
    event->accept();
    // The window is accepted as closed, then the program is asked to quit.
    emit quitRequested();
}

void Tfrm_QuilletMain::endAction()
{
    // Only a close asked for during the action is carried out; the zero-delay timer lets the
    // caller finish first, and m_terminating keeps closeEvent from asking the question again.
    if (m_closing) {
        m_terminating = true;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

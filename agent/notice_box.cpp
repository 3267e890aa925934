/*
 * Builds the agent's modal notice box with fixed geometry and two button sets, and places it on
 * screen. The box is answered by a click, a key, the close button or a single-shot timer started
 * at creation. AgentHost::showNotice pauses the poll timer, runs the box modally, returns its tag,
 * and puts the poll timer back as it was. A static hook, when set, runs after each show once the
 * modal loop is processing, so tests can press the real buttons.
 */
#include "notice_box.h"

#include "agent_host.h"
#include "settings_store.h"
#include "window_frame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

Q_LOGGING_CATEGORY(lcNotice, "nimbra.notice")

namespace {
// A function-local static: it is created on first use and shared by every box.
std::function<void(NoticeBox&)>& shownHook()
{
    static std::function<void(NoticeBox&)> hook;
    return hook;
}
}  // namespace

NoticeBox::NoticeBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("noticeBox"));
    setFixedSize(ClientWidth, ClientHeight);

    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setGeometry(8, 8, 41, 41);
    iconLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    iconLabel->setAlignment(Qt::AlignCenter);

    // A fixed field: long texts wrap at word breaks and are clipped below.
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setGeometry(54, 8, 212, 49);
    textLabel->setWordWrap(true);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    okButton = new QPushButton(QStringLiteral("确定[&O]"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(56, 62, 75, 25);
    cancelButton = new QPushButton(QStringLiteral("取消[&C]"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(140, 62, 75, 25);
    singleOkButton = new QPushButton(QStringLiteral("确定[&O]"), this);
    singleOkButton->setObjectName(QStringLiteral("singleOkButton"));
    singleOkButton->setGeometry(98, 62, 75, 25);
    // With auto-default off, moving focus between buttons never changes the default button;
    // keyPressEvent handles Enter itself.
    for (QPushButton* b : {okButton, cancelButton, singleOkButton})
        b->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &NoticeBox::answerOk);
    connect(singleOkButton, &QPushButton::clicked, this, &NoticeBox::answerOk);
    connect(cancelButton, &QPushButton::clicked, this, &NoticeBox::answerCancel);

    // Runs from the box's creation: every notice answers OK by itself.
    autoAnswerTimer = new QTimer(this);
    autoAnswerTimer->setObjectName(QStringLiteral("autoAnswerTimer"));
    autoAnswerTimer->setSingleShot(true);
    autoAnswerTimer->setTimerType(Qt::PreciseTimer);
    connect(autoAnswerTimer, &QTimer::timeout, this, &NoticeBox::autoAnswer);
    // The timer starts before the box is shown, so the five seconds include the time spent setting
    // the box up.
    autoAnswerTimer->start(AutoAnswerMs);

    // The box starts with the single-OK set, the same as style 48; showNotice then applies the
    // caller's style.
    setButtonStyle(48);
}

void NoticeBox::setButtonStyle(int style)
{
    // Any value other than 48, such as 0 or 1, gives OK and Cancel; whichever OK button is visible
    // becomes the default one.
    const bool single = style == 48;
    okButton->setVisible(!single);
    cancelButton->setVisible(!single);
    singleOkButton->setVisible(single);
    okButton->setDefault(!single);
    singleOkButton->setDefault(single);
}

void NoticeBox::setShownHook(std::function<void(NoticeBox&)> hook)
{
    shownHook() = std::move(hook);
}

void NoticeBox::answerOk()
{
    // The tag is set before done(), so tag() and the exec() result both read 1.
    m_tag = 1;
    done(m_tag);
}

void NoticeBox::answerCancel()
{
    m_tag = 2;
    done(m_tag);
}

void NoticeBox::autoAnswer()
{
    // Hidden is not disabled: the single OK button answers in both sets.
    if (singleOkButton->isEnabled())
        answerOk();
}

void NoticeBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shownHook()) {
        // Answer after the modal loop runs, as a user would.
        QPointer<NoticeBox> self(this);
        // Posted with zero delay, so it runs once exec()'s event loop is processing; the QPointer
        // and visibility checks skip a box already answered or destroyed by then.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && shownHook())
                shownHook()(*self);
        });
    }
}

void NoticeBox::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter answers OK in both button sets, whichever button has focus.
        answerOk();
        return;
    case Qt::Key_Escape:
        // Escape is Cancel, and only where Cancel is offered.
        if (cancelButton->isVisible())
            answerCancel();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// Without this override, closing would end with QDialog's Rejected value (0) rather than the tag.
void NoticeBox::reject()
{
    // The title bar's close button: the tag keeps what it holds (2).
    done(m_tag);
}

QPoint noticePosition(QSize workArea, QSize box, bool hasSender)
{
    // With work area 1024x768 and box 281x130: with a sender the box goes to (738, 638), its
    // bottom on the area's bottom; without one it goes to (371, 319).
    if (hasSender)
        return {workArea.width() - box.width() - 5, workArea.height() - box.height()};
    // Integer division truncates towards zero, also for a box wider than the area.
    return {(workArea.width() - box.width()) / 2, (workArea.height() - box.height()) / 2};
}

int AgentHost::showNotice(const QString& text, QObject* sender, int style)
{
    // Polling stops while the box is up, so no poll runs under its modal loop; afterwards the
    // earlier state is restored rather than forced on.
    const bool timerWasOn = pollTimerEnabled();
    setPollTimerEnabled(false);
    int answer = 2;
    {
        NoticeBox box(hostWindow());
        const QSize area = refreshWorkArea();
        // The tag starts at Cancel, so a close without an answer yields 2.
        box.setTag(2);
        box.textLabel->setText(text);
        box.setWindowTitle(settings().systemName);
        box.setButtonStyle(style);
        const bool hasSender = sender != nullptr;
        // The lambda receives the frame size; the work area was read once above and is captured by
        // value.
        WindowFrame::keepInWorkArea(&box, [area, hasSender](QSize frame) {
            return noticePosition(area, frame, hasSender);
        });
        qCDebug(lcNotice) << "notice" << text << "style" << style;
        box.exec();
        // The tag, not exec()'s result, is returned; the answer slots and reject() keep the two
        // equal.
        answer = box.tag();
    }
    setPollTimerEnabled(timerWasOn);
    return answer;
}

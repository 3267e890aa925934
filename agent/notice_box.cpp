#include "notice_box.h"

#include "agent_host.h"
#include "settings_store.h"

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
std::function<void(Tfrm_Hint&)>& shownHook()
{
    static std::function<void(Tfrm_Hint&)> hook;
    return hook;
}
}  // namespace

Tfrm_Hint::Tfrm_Hint(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frm_Hint"));
    setFixedSize(ClientWidth, ClientHeight);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 41, 41);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignCenter);

    // A fixed field: long texts wrap at word breaks and are clipped below.
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(54, 8, 212, 49);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    BitBtn1 = new QPushButton(QStringLiteral("确定[&O]"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(56, 62, 75, 25);
    BitBtn2 = new QPushButton(QStringLiteral("取消[&C]"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(140, 62, 75, 25);
    BitBtn3 = new QPushButton(QStringLiteral("确定[&O]"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(98, 62, 75, 25);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Hint::BitBtn3Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrm_Hint::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_Hint::BitBtn2Click);

    // Runs from the box's creation: every notice answers OK by itself.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_Hint::Timer1Timer);
    Timer1->start(AutoAnswerMs);

    setButtonStyle(48);
}

void Tfrm_Hint::setButtonStyle(int style)
{
    const bool single = style == 48;
    BitBtn1->setVisible(!single);
    BitBtn2->setVisible(!single);
    BitBtn3->setVisible(single);
    BitBtn1->setDefault(!single);
    BitBtn3->setDefault(single);
}

void Tfrm_Hint::setShownHook(std::function<void(Tfrm_Hint&)> hook)
{
    shownHook() = std::move(hook);
}

void Tfrm_Hint::BitBtn3Click()
{
    Tag = 1;
    done(Tag);
}

void Tfrm_Hint::BitBtn2Click()
{
    Tag = 2;
    done(Tag);
}

void Tfrm_Hint::Timer1Timer()
{
    // Hidden is not disabled: the single OK button answers in both sets.
    if (BitBtn3->isEnabled())
        BitBtn3Click();
}

void Tfrm_Hint::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shownHook()) {
        // Answer after the modal loop runs, as a user would.
        QPointer<Tfrm_Hint> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && shownHook())
                shownHook()(*self);
        });
    }
}

void Tfrm_Hint::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        BitBtn3Click();
        return;
    case Qt::Key_Escape:
        // Escape is Cancel, and only where Cancel is offered.
        if (BitBtn2->isVisible())
            BitBtn2Click();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void Tfrm_Hint::reject()
{
    // The title bar's close button: the tag keeps what it holds (2).
    done(Tag);
}

QPoint noticePosition(QSize workArea, QSize box, bool hasSender)
{
    if (hasSender)
        return {workArea.width() - box.width() - 5, workArea.height() - box.height()};
    // Integer division truncates towards zero, also for a box wider than the area.
    return {(workArea.width() - box.width()) / 2, (workArea.height() - box.height()) / 2};
}

int AgentHost::ShowNotice(const QString& text, QObject* sender, int style)
{
    const bool timerWasOn = pollTimerEnabled();
    setPollTimerEnabled(false);
    int answer = 2;
    {
        Tfrm_Hint box(hostWindow());
        const QSize area = GetWorkArea();
        box.setTag(2);
        box.StaticText1->setText(text);
        box.setWindowTitle(settings().systemName);
        box.setButtonStyle(style);
        box.move(noticePosition(area, box.size(), sender != nullptr));
        qCDebug(lcNotice) << "notice" << text << "style" << style;
        box.exec();
        answer = box.tag();
    }
    setPollTimerEnabled(timerWasOn);
    return answer;
}

/*
 * Shows the programs' message boxes. show takes a queued test answer first. Failing that, in
 * headless mode it takes the default answer. Only otherwise does it build a modal QMessageBox from
 * the flags, with buttons added in answersOf order and the clicked one mapped back to its answer.
 * Every outcome passes through record. The flags' low four bits choose the buttons, the next four
 * the icon and bits 8 to 11 the default button.
 */
#include "app_message_box.h"

#include "app_log.h"
#include "window_title.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace AppMessageBox {

namespace {

// State shared by show and the test seam; clearShownBoxes empties both the queue and the records.
QQueue<int> queuedAnswers;
bool headlessMode = false;
QList<Record> records;

QMessageBox::StandardButton buttonFor(int answer)
{
    switch (answer) {
    case IdOk: return QMessageBox::Ok;
    case IdCancel: return QMessageBox::Cancel;
    case IdAbort: return QMessageBox::Abort;
    case IdRetry: return QMessageBox::Retry;
    case IdIgnore: return QMessageBox::Ignore;
    case IdYes: return QMessageBox::Yes;
    case IdNo: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon iconFor(unsigned flags)
{
    switch (flags & 0xF0) {
    case MbIconError: return QMessageBox::Critical;
    case MbIconQuestion: return QMessageBox::Question;
    case MbIconWarning: return QMessageBox::Warning;
    case MbIconInformation: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A box that ignores Escape and the close button when it has no answer for them.
class AnswerOnlyBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    // Set by show from escapeAnswer; when false, Escape and the close button are swallowed, so
    // only a button ends the box.
    bool dismissable = true;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!dismissable && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (!dismissable) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

int record(const QString &text, const QString &caption, unsigned flags, int answer)
{
    // A bounded history: enough for a test to look back, never a growing list in a
    // program that runs for weeks.
    if (records.size() >= 100)
        records.removeFirst();
    records.append({text, caption, flags, answer});
    return answer;
}

} // namespace

QList<int> answersOf(unsigned flags)
{
    switch (flags & 0xF) {
    case MbOkCancel: return {IdOk, IdCancel};
    case MbAbortRetryIgnore: return {IdAbort, IdRetry, IdIgnore};
    case MbYesNoCancel: return {IdYes, IdNo, IdCancel};
    case MbYesNo: return {IdYes, IdNo};
    case MbRetryCancel: return {IdRetry, IdCancel};
    default: return {IdOk};
    }
}

int defaultAnswer(unsigned flags)
{
    const QList<int> answers = answersOf(flags);
    // MbYesNoCancel | MbDefButton2 (0x103) gives answers Yes, No, Cancel and index 1, so IdNo; an
    // index past the end, as MbDefButton3 with MbYesNo, falls back to the first answer.
    const int index = int((flags & 0xF00) >> 8);
    return answers.value(index, answers.first());
}

int escapeAnswer(unsigned flags)
{
    const QList<int> answers = answersOf(flags);
    // Any box with Cancel answers Escape with Cancel, a lone OK box with OK; Yes/No and
    // Abort/Retry/Ignore give 0.
    if (answers.contains(IdCancel))
        return IdCancel;
    if (answers == QList<int>{IdOk})
        return IdOk;
    return 0;
}

QString displayText(const QString &text)
{
    QString shown = text;
    // CR LF is replaced first, so it becomes one LF and not two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

int show(const QString &text, const QString &caption, unsigned flags, QWidget *parent)
{
    // Queued answers come before headless mode and are used one per box, in the order they were
    // set.
    if (!queuedAnswers.isEmpty())
        return record(text, caption, flags, queuedAnswers.dequeue());
    if (headlessMode) {
        qCDebug(lcApp) << "message box answered by its default button:" << text;
        return record(text, caption, flags, defaultAnswer(flags));
    }

    AnswerOnlyBox box(iconFor(flags), caption, displayText(text), QMessageBox::NoButton, parent);
    const QList<int> answers = answersOf(flags);
    QList<QAbstractButton *> buttons;
    for (int answer : answers)
        buttons.append(box.addButton(buttonFor(answer)));
    // defaultAnswer always returns one of answers, so indexOf finds its button.
    box.setDefaultButton(static_cast<QPushButton *>(
        buttons.value(answers.indexOf(defaultAnswer(flags)))));
    const int onEscape = escapeAnswer(flags);
    box.dismissable = onEscape != 0;
    if (onEscape != 0)
        box.setEscapeButton(buttons.value(answers.indexOf(onEscape)));
    // A box without a caption has an empty title bar, not the program's name.
    if (caption.isEmpty())
        WindowTitle::showEmpty(&box);
    box.exec();

    const int index = buttons.indexOf(box.clickedButton());
    // When the clicked button is none of ours, the escape answer is used, or the default answer in
    // a box that cannot be dismissed.
    const int answer = index >= 0 ? answers.at(index) : (onEscape ? onEscape : defaultAnswer(flags));
    return record(text, caption, flags, answer);
}

void setNextAnswer(int answer)
{
    // Each call queues one answer for the next box shown.
    queuedAnswers.enqueue(answer);
}

void setHeadless(bool headless)
{
    headlessMode = headless;
}

QList<Record> shownBoxes()
{
    return records;
}

void clearShownBoxes()
{
    records.clear();
    queuedAnswers.clear();
}

} // namespace AppMessageBox

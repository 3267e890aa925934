#pragma once
// The programs' modal message box: the flags and answers of the original platform's
// message box, shown with QMessageBox. While it is open the program's other windows take
// no input, but timers, the tray and bus messages are served.
//
// Test seam: queued answers are returned without showing a box, and in headless mode a
// box without a queued answer takes its default button; every box is recorded, so GUI
// tests neither block on a modal box nor click blind.
#include <QList>
#include <QString>

class QWidget;

namespace AppMessageBox {

// Button sets, icons and default buttons, combined with |, as the original flags.
enum Flags : unsigned {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbAbortRetryIgnore = 0x2,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbRetryCancel = 0x5,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbDefButton1 = 0x000,
    MbDefButton2 = 0x100,
    MbDefButton3 = 0x200,
};

// The identifiers of the button pressed.
enum Answer : int {
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7,
};

// Shows the box and returns the answer. A line break written as a single CR (or CR LF)
// is shown as a line break. Escape or closing the box answers Cancel where there is a
// Cancel button and OK in a box with OK alone; a Yes/No or Abort/Retry/Ignore box cannot
// be dismissed without an answer.
int show(const QString &text, const QString &caption, unsigned flags, QWidget *parent = nullptr);

// The answers of the box's buttons, in order, and the one its default button gives.
QList<int> answersOf(unsigned flags);
int defaultAnswer(unsigned flags);
// The answer Escape or closing gives; 0 when the box cannot be dismissed that way.
int escapeAnswer(unsigned flags);
// The text as shown: CR and CR LF line breaks as LF.
QString displayText(const QString &text);

// Seam.
struct Record
{
    QString text;
    QString caption;
    unsigned flags = 0;
    int answer = 0;
};
void setNextAnswer(int answer);
void setHeadless(bool headless);
QList<Record> shownBoxes();
void clearShownBoxes();

} // namespace AppMessageBox

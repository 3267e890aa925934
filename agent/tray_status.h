#pragma once

#include "status_icons.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

// What the tray shows: the tip text under the 64-byte limit of the notification area and
// the picture chosen from the online state, quiet mode and the message count.

struct TrayTipFacts
{
    QString userName;
    QString userNo;
    int sampleCount = 0;
    double speedAverage = 0.0;
    double memoryMB = 0.0;
};

struct TrayTip
{
    // The tip as the tray record holds it: GBK bytes, at most 64, lines broken by CR.
    QByteArray bytes;
    // The whole composed tip before the cut, for the log line of a cut.
    QString composed;
    bool truncated = false;

    // The text to hand to the tray: Unicode, CR shown as a line break, a double-byte
    // character split by the cut dropped.
    QString displayText() const;
};

inline constexpr int TrayTipMaxBytes = 64;

TrayTip composeTrayTip(const QString &text, const TrayTipFacts &facts,
                       const QLocale &locale = QLocale::system());

struct StatusChoice
{
    StatusPicture picture;
    QString tip;
    int blinkPhase;
};

// One status refresh: the picture and tip for the state, and the blinking phase to keep.
// In normal mode with new messages every refresh swaps between the two envelopes.
StatusChoice chooseStatus(bool online, bool noPopup, int messageCount, int blinkPhase,
                          const QString &systemName);

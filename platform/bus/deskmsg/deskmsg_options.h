#pragma once
#include "desk_handle.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>

// The options deskmsg understands and the way it reads texts and prints messages.
namespace DeskMsg {

void addOptions(QCommandLineParser &parser);

// The text given by --text (in the suite's code page, GBK, or UTF-8 with --utf8), --hex
// or --file. Sets ok to false and prints why on error.
QByteArray textFromOptions(const QCommandLineParser &parser, const QString &textOption,
                           const QString &hexOption, const QString &fileOption, bool *ok);

// One line for a received message: its length, sender, SHA-256, and for messages up to
// 64 KiB the bytes in hex and the text (up to the first zero) read as GBK.
QString describeMessage(const DeskCopyData &message);

// Writes one line to standard output at once, so a program that reads it line by line
// sees the exchange as it happens.
void printLine(const QString &line);

} // namespace DeskMsg

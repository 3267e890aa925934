#pragma once

#include <QByteArray>
#include <QString>

// Texts of the suite are byte strings in the system's ANSI code page, GBK (code
// page 936): settings and list files, digests, byte limits and the texts handed
// between the programs. Windows show Unicode converted from them.
namespace Ansi {

// GBK bytes to Unicode. Bytes that are not GBK become U+FFFD; an unfinished
// double-byte character at the end is dropped.
QString toUnicode(const QByteArray &ansi);

// Unicode to GBK bytes; characters that GBK cannot hold become "?", as the
// system's ANSI conversion does.
QByteArray fromUnicode(const QString &text);

// Case changes of the single-byte letters A to Z (a to z) alone: a double-byte
// character stays as it is, also when its second byte lies in A to Z (as in
// 镕 = E9 46 or 學 = 8C 57); every other byte stays as it is too.
QByteArray lowerCase(QByteArray bytes);
QByteArray upperCase(QByteArray bytes);
void lowerCaseInPlace(QByteArray &bytes);

// Removes every byte up to and including the blank (32) from both ends: the
// trim of blanks and control characters that the readers of the suite apply.
QByteArray trimmed(const QByteArray &bytes);

} // namespace Ansi

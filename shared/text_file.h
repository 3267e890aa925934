#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading back the HTML file an office program saved. nullopt when the file
// cannot be read.

// Line by line: a line ends at CR (an LF right after it belongs to the line
// end; any other LF stays in the line), and a Ctrl+Z byte ends the file. Each
// line comes out behind one CR, and the whole is trimmed of bytes up to the
// blank at both ends, so the lines are separated by single CRs.
std::optional<QByteArray> readTextFile(const QString &path);

// All bytes of the file, unchanged.
std::optional<QByteArray> readWholeFile(const QString &path);

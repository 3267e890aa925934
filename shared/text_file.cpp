/*
 * Reads a file whole with QFile and rebuilds its text line by line, up to the first Ctrl+Z byte.
 */
#include "text_file.h"

#include "ansi_text.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTextFile, "pellaro.textfile")

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTextFile) << "cannot read" << path << file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QByteArray> readTextFile(const QString &path)
{
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    const char *data = bytes->constData();
    qsizetype size = bytes->indexOf('\x1A');
    if (size < 0)
        size = bytes->size();

    QByteArray text;
    // The output is at most one byte longer than the input: each line gains a leading CR and loses
    // its ending CR.
    text.reserve(size + 1);
    qsizetype lineStart = 0;
    while (lineStart < size) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && data[lineEnd] != '\r')
            ++lineEnd;
        // For example, "a\r\nb\r" becomes "\ra\rb", which is trimmed to "a\rb".
        text += '\r';
        text.append(data + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (lineEnd < size && lineStart < size && data[lineStart] == '\n')
            ++lineStart;
    }
    return Ansi::trimmed(text);
}

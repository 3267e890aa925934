#pragma once
// What the harnesses share: a quiet Qt, a scratch folder, the input cut into
// parts, and a check that stops the run with the property that failed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Fuzz {

// Warnings about bad input are the normal case here; printing them would only slow the run.
inline void quietQt()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    });
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at a byte that rarely occurs in text, so that one input can carry
// a file and the names and values written into it.
inline QList<QByteArray> parts(const QByteArray &input, int count)
{
    QList<QByteArray> result = input.split('\x01');
    while (result.size() < count)
        result.append(QByteArray());
    return result;
}

// In memory where the system offers it: every save ends with a sync, which on a
// disk would make the run a hundred times slower.
inline const QTemporaryDir &scratchDir()
{
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/pellaro-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/pellaro-fuzz-XXXXXX"));
    return dir;
}

inline QString scratchPath(const QString &name)
{
    return scratchDir().filePath(name);
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

[[noreturn]] inline void fail(const char *property, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    std::abort();
}

} // namespace Fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            Fuzz::fail(#condition, __FILE__, __LINE__);                                            \
    } while (false)

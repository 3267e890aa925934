/*
 * Builds the text of a freedesktop.org desktop entry and writes it to disk. text() assembles the
 * keys in a fixed order. It runs each string value through escapeString and the command line
 * through execValue, which quotes every argument with quoteArgument before applying the escapes.
 * write() hands that text to a QSaveFile, setting the permissions before any content, so the file
 * at path is either replaced whole or left as it was.
 */
#include "desktop_entry.h"

#include "app_log.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace DesktopEntries {

namespace {

// The escapes of a string value: a backslash and the control characters.
QString escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        // Each backslash is doubled and a newline, tab or carriage return becomes a backslash and
        // a letter, so a value never breaks its line: "a\b" becomes "a\\b".
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// One argument of the command line, before the string escapes.
QString quoteArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    // A single "%" would start a field code in Exec, so "50%" becomes "50%%". "%" is not in
    // reserved, so by itself it does not force quotes.
    arg.replace(QLatin1Char('%'), QLatin1String("%%"));
    // An empty argument is quoted, written as a pair of double quotes, so that it is not lost when
    // the line is split on blanks.
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return arg;
    QString quoted = QStringLiteral("\"");
    // Inside the double quotes only these four characters get a backslash: "say hi" becomes a
    // quoted say hi, and a$b becomes "a\$b".
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

} // namespace

QString execValue(const QString &program, const QStringList &arguments)
{
    QStringList parts{quoteArgument(program)};
    for (const QString &argument : arguments)
        parts.append(quoteArgument(argument));
    // The escapes run once over the joined line, after quoting, so a backslash added by
    // quoteArgument is doubled too. The argument a\b is quoted to "a\\b" and reaches the file as
    // "a\\\\b".
    return escapeString(parts.join(QLatin1Char(' ')));
}

QString text(const DesktopEntry &entry)
{
    // Type, Name, Exec and Terminal are always written. Comment and Icon are written only when
    // non-empty.
    QString out = QStringLiteral("[Desktop Entry]\nType=Application\n");
    out += QStringLiteral("Name=%1\n").arg(escapeString(entry.name));
    if (!entry.comment.isEmpty())
        out += QStringLiteral("Comment=%1\n").arg(escapeString(entry.comment));
    if (!entry.icon.isEmpty())
        out += QStringLiteral("Icon=%1\n").arg(escapeString(entry.icon));
    out += QStringLiteral("Exec=%1\n").arg(execValue(entry.program, entry.arguments));
    out += QStringLiteral("Terminal=%1\n")
               .arg(entry.terminal ? QLatin1String("true") : QLatin1String("false"));
    if (entry.noDisplay)
        out += QStringLiteral("NoDisplay=true\n");
    // Keys go out as they are, in list order. Only their values get the string escapes.
    for (const auto &[key, value] : entry.extraKeys)
        out += key + QLatin1Char('=') + escapeString(value) + QLatin1Char('\n');
    return out;
}

bool write(const QString &path, const DesktopEntry &entry, QString *error)
{
    auto fail = [&](const QString &why) {
        qCWarning(lcShell) << "cannot write" << path << ":" << why;
        if (error)
            *error = why;
        return false;
    };
    // mkpath creates any missing parents and also succeeds when the directory already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot create the directory"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Before a byte is written, so a secret is never readable by others, not even briefly.
    const QFileDevice::Permissions mode = entry.holdsSecret
        ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
              | QFileDevice::ReadOther;
    // Returning here destroys the QSaveFile without commit(), so nothing replaces the file at
    // path.
    if (!file.setPermissions(mode))
        return fail(QStringLiteral("cannot set the file's permissions"));
    // The result of write() is not checked here. QSaveFile remembers a write error, and commit()
    // then fails and discards the temporary file.
    file.write(text(entry).toUtf8());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace DesktopEntries

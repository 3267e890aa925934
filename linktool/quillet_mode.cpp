/*
 * Turns the link tool's mode number into its button word, ini section, record type number and
 * record page, and decides from the file name whether a document can be converted to HTML.
 */
#include "quillet_mode.h"

#include "ansi_text.h"
#include "ini_file.h"

#include <QFileInfo>

namespace QuilletMode {

std::optional<int> read(const QString &argument)
{
    bool ok = false;
    // Only base 10 is accepted, so "0x2" is rejected; text outside the int range also fails.
    const int mode = argument.toInt(&ok, 10);
    return ok ? std::optional<int>(mode) : std::nullopt;
}

QString word(int mode)
{
    switch (mode) {
    case Bulletin: return QStringLiteral("电子公告");
    case Mail: return QStringLiteral("电子邮件");
    }
    return {};
}

QByteArray section(int mode)
{
    switch (mode) {
    case Bulletin: return "bulletin";
    case Mail: return "email";
    }
    return {};
}

int typeId(int mode)
{
    // Bulletin 2 gives 4 and mail 3 gives 5; any other number is shifted the same way.
    return mode + 2;
}

QString caption(int mode, const QString &document)
{
    return QStringLiteral("Pellaro(") + word(mode) + QStringLiteral(")-") + document;
}

bool isConvertible(const QString &document)
{
    const QString name = QFileInfo(document).fileName();
    // The last dot decides. "a.b.doc" gives ".doc", and a name with no dot is never convertible.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QByteArray extension = Ansi::upperCase(Ansi::fromUnicode(name.mid(dot)));
    return extension == ".DOC" || extension == ".XLS";
}

QString targetPage(int mode, const QString &agentPath)
{
    const QByteArray name = section(mode);
    if (name.isEmpty())
        return {};
    QString page = IniFile(agentPath + QStringLiteral("sysclient.ini")).readText(name, "path");
    if (mode == Bulletin) {
        const qsizetype at = page.indexOf(QLatin1String("InfoShowbody"));
        if (at >= 0)
            page.replace(at, qsizetype(sizeof("InfoShowbody") - 1), QStringLiteral("PutInfo"));
    }
    return page;
}

} // namespace QuilletMode

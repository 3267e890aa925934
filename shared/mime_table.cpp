#include "mime_table.h"

#include "ansi_text.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

struct MimeEntry
{
    const char *extension;
    const char *type;
};

// Where these differ from the system's names (.xls is application/vnd.ms-excel
// there), the server has always been sent these.
constexpr MimeEntry BuiltInTypes[] = {
    {".doc", "application/msword"},
    {".xls", "application/x-msexcel"},
};

} // namespace

QByteArray mimeTypeFor(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1)
        return QByteArrayLiteral("application/octet-stream");
    const QByteArray extension = Ansi::lowerCase(Ansi::fromUnicode(name.mid(dot)));
    for (const MimeEntry &entry : BuiltInTypes) {
        if (extension == entry.extension)
            return entry.type;
    }
    // By the extension alone, as the table did: the content is not looked at, and a
    // name like "README" without one matches no pattern of the system's.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + Ansi::toUnicode(extension),
                                                           QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toLatin1() : QByteArrayLiteral("application/octet-stream");
}

#include "office_input.h"

#include "office_log.h"
#include "office_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// Content families the office suite's word processor and spreadsheet read: the
// compound file of .doc and .xls, the zip of .docx, .xlsx and OpenDocument, flat XML
// documents, RTF, HTML and plain text (which a word processor opens as well).
bool isOfficeContent(const QMimeType &type)
{
    static const char *const families[] = {
        "application/x-ole-storage", "application/zip", "application/xml",
        "text/plain", "application/rtf", "text/rtf",
    };
    for (const char *family : families) {
        if (type.inherits(QLatin1String(family)))
            return true;
    }
    return false;
}

} // namespace

QString checkOfficeDocument(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return OfficeTexts::documentMissing(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcOffice) << "cannot read" << path << file.errorString();
        return OfficeTexts::documentUnreadable(path);
    }
    if (file.size() == 0)
        return OfficeTexts::documentEmpty(path);
    const QMimeType type = QMimeDatabase().mimeTypeForData(&file);
    if (!isOfficeContent(type)) {
        qCWarning(lcOffice) << path << "holds" << type.name() << "not an office document";
        return OfficeTexts::notAnOfficeDocument(path);
    }
    return {};
}

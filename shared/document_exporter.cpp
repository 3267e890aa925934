/*
 * Chooses the export filter from the file name and keeps the one outcome that every exporter
 * records in finish(); waitForFinished() and lastOutcome() read that outcome back.
 */
#include "document_exporter.h"

#include "ansi_text.h"

#include <QFileInfo>

ExportFilter exportFilterFor(const QString &documentPath)
{
    const QString name = QFileInfo(documentPath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return ExportFilter::Text;
    // mid keeps the dot, so "Book.xls" gives ".XLS", while "Book.xlsx" gives ".XLSX" and goes to
    // the text filter.
    const QByteArray extension = Ansi::upperCase(Ansi::fromUnicode(name.mid(dot)));
    return extension == ".XLS" ? ExportFilter::Spreadsheet : ExportFilter::Text;
}

ExportOutcome DocumentExporter::waitForFinished(QEventLoop::ProcessEventsFlags flags)
{
    if (!isRunning())
        return m_last;
    QEventLoop loop;
    connect(this, &DocumentExporter::finished, &loop, &QEventLoop::quit);
    loop.exec(flags);
    return m_last;
}

void DocumentExporter::finish(const ExportOutcome &outcome)
{
    m_last = outcome;
    emit finished(outcome);
}

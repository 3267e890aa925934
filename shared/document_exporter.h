#pragma once

#include <QEventLoop>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// The office suite's HTML export behind a small interface, so that the conversion
// rules of the link tool and the direct-login browser stay free of how the office
// suite is reached (platform/office drives LibreOffice; tests use a stand-in).

// Which HTML export the office suite uses: the workbook one for spreadsheets, the
// document one for everything else. Chosen from the document's extension alone.
enum class ExportFilter { Text, Spreadsheet };

// The extension, upper-cased letter by letter, decides: ".XLS" goes to the
// spreadsheet export, every other extension (".DOC", ".XLSX", none) to the text one.
ExportFilter exportFilterFor(const QString &documentPath);

struct ExportOutcome
{
    bool ok = false;
    // A sentence for the user when the export failed (the document, the office suite
    // or the temporary folder named in it); empty on success.
    QString error;
    // Picture files the office suite wrote beside the HTML. They are gone by the time
    // the outcome arrives (no picture is left in the temporary folder); the HTML still
    // refers to them by its <img> tags.
    QStringList pictures;
    // From start() to the outcome, and of that the time the office suite itself ran.
    qint64 elapsedMs = 0;
    qint64 officeMs = 0;
};
Q_DECLARE_METATYPE(ExportOutcome)

// Writes a document as HTML into a given file, asynchronously. One export at a time
// per object; start() returns at once and finished() always follows exactly once,
// also for a failure found before the office suite was started.
class DocumentExporter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The HTML file is written only on success and only as a whole; on failure it is
    // not created. The document itself is never written to.
    virtual void start(const QString &document, const QString &htmlFile, ExportFilter filter) = 0;
    // Ends a running export; finished() follows with a failure.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;

    // Waits in a local event loop (timers, bus calls and repaints keep being served)
    // until the running export has finished, and gives its outcome. Without a running
    // export it gives the last outcome at once.
    ExportOutcome waitForFinished(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    ExportOutcome lastOutcome() const { return m_last; }

signals:
    void started();
    // Time since the start, a few times a second while the office suite works.
    void progress(qint64 elapsedMs);
    void finished(const ExportOutcome &outcome);

protected:
    // Records the outcome and emits finished(); implementations end every export here.
    void finish(const ExportOutcome &outcome);

private:
    ExportOutcome m_last;
};

#pragma once

#include "document_exporter.h"

#include <QByteArray>
#include <QEventLoop>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// convertToHtml: a Word or Excel document turned into one HTML text for a mail or
// bulletin body or the clipboard. The office suite saves the document as HTML into a
// temporary file (through a DocumentExporter); the file is read back, brought into
// the system code page, lower-cased and, when asked, cleaned of the office markup.
// The link tool and the direct-login browser differ in a few points, which are the
// options below.

enum class HtmlReadBack {
    Lines, // readTextFile: lines joined by single CRs, trimmed (the link tool)
    Whole, // readWholeFile: every byte as it is (the direct-login browser)
};

struct ConvertOptions
{
    // Where the office suite writes the HTML. Any file of that name is deleted first.
    QString tempFile;
    // The clean-up of the office markup (cleanUpHtml).
    bool cleanUp = true;
    HtmlReadBack readBack = HtmlReadBack::Lines;
    // LF, TAB, form feed and CR each become a blank before the clean-up.
    bool flattenWhitespace = false;
    // Delete the temporary file once its text is read; otherwise it stays until the
    // next conversion deletes it.
    bool removeTempFile = false;

    // The link tool: "ddddd.html" in the temporary folder, lines joined by CR, the
    // file kept until the next conversion.
    static ConvertOptions forQuillet(bool cleanUp);
    // The direct-login browser: "mivoweb.html" in folder (the temporary folder when
    // empty), read whole, whitespace flattened, the file deleted afterwards.
    static ConvertOptions forSkivara(bool cleanUp, const QString &folder = {});
};

struct ConvertResult
{
    enum class Failure {
        None,
        // The temporary file was there and could not be deleted; message is the
        // system's own text, which each program shows in its own way.
        StaleTempFile,
        // The office suite could not save the document (missing, unreadable, not an
        // office document, office suite missing or too slow, folder not writable).
        Export,
        // The saved file could not be read back.
        ReadBack,
    };
    Failure failure = Failure::None;
    QString message;
    // GBK bytes, lower case.
    QByteArray html;
    // Picture files the office suite wrote beside the HTML (already removed).
    QStringList pictures;
    // The whole conversion, and of that the time the office suite itself ran.
    qint64 elapsedMs = 0;
    qint64 officeMs = 0;

    bool ok() const { return failure == Failure::None; }
    // The test the send action asks its picture question on.
    bool hasPictureTag() const { return html.contains("<img "); }
};
Q_DECLARE_METATYPE(ConvertResult)

namespace ConversionTexts {
// "系统临时文件" + path + "不能删除！"
QString staleTempFile(const QString &path);
// Caption of the link tool's box for that text.
QString staleTempFileCaption();
// The direct-login browser's status text once the office suite works.
QString converting();
QString readBackFailed(const QString &path);
QString busy();
}

// One conversion at a time on a given exporter. Asynchronous: start() returns at
// once and finished() follows exactly once; waitForFinished() waits for it in a local
// event loop for callers that wait modally.
class HtmlConversion : public QObject
{
    Q_OBJECT

public:
    explicit HtmlConversion(DocumentExporter &exporter, QObject *parent = nullptr);

    void start(const QString &document, const ConvertOptions &options);
    bool isRunning() const { return m_running; }
    // Ends a running conversion through its exporter; finished() follows with an
    // Export failure.
    void cancel();
    ConvertResult waitForFinished(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    ConvertResult lastResult() const { return m_last; }

signals:
    // The office suite has the document (the point where the direct-login browser
    // shows its status text).
    void exporting();
    void progress(qint64 elapsedMs);
    void finished(const ConvertResult &result);

private:
    void onExported(const ExportOutcome &outcome);
    void finishLater(ConvertResult result);
    void finish(const ConvertResult &result);

    QPointer<DocumentExporter> m_exporter;
    ConvertOptions m_options;
    ConvertResult m_last;
    qint64 m_exportMs = 0;
    bool m_running = false;
};

// Starts a conversion and waits for it in a local event loop.
ConvertResult convertToHtml(DocumentExporter &exporter, const QString &document,
                            const ConvertOptions &options);

// HTML the office suite saved in UTF-8 (as its meta tag declares), brought into the
// system code page: characters GBK lacks become numeric character references and the
// declaration names gbk. Other texts are returned unchanged.
QByteArray htmlToAnsi(const QByteArray &html);

#pragma once

#include "document_exporter.h"
#include "office_profile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

class QTemporaryDir;

// Saves Word and Excel documents as HTML through LibreOffice without a window
// (soffice --headless --convert-to html). The office suite works on a copy of the
// document in a private folder beside the HTML file, so the user's file and folder
// are never written to (no lock file either, not even when a conversion is ended);
// only the finished HTML is moved to its place. Picture files the suite writes
// beside the HTML are listed in the outcome and removed with the private folder.
//
// The office process runs asynchronously and is ended, with everything it started,
// when it passes the time limit or the conversion is cancelled.
class OfficeConverter : public DocumentExporter
{
    Q_OBJECT

public:
    explicit OfficeConverter(QObject *parent = nullptr);
    ~OfficeConverter() override;

    // The office program: a name looked up on PATH or a full path. Default "soffice".
    void setProgram(const QString &program) { m_program = program; }
    QString program() const { return m_program; }
    // Folder below which the reusable LibreOffice profiles live.
    // Default OfficeProfile::defaultRoot(), below the user's cache folder.
    void setProfileRoot(const QString &root) { m_profileRoot = root; }
    QString profileRoot() const { return m_profileRoot; }
    // Longest a conversion may take before it is ended with an error. Default 120 s.
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }
    int timeLimit() const { return m_timeLimitMs; }

    // A second start while one runs is refused with a warning in the log.
    void start(const QString &document, const QString &htmlFile, ExportFilter filter) override;
    void cancel() override;
    bool isRunning() const override { return m_running; }

    // LibreOffice's name for its HTML export of the given kind.
    static QString filterName(ExportFilter filter);

private:
    QString prepare(ExportFilter filter);
    QString resolvedProgram() const;
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess::ProcessError error);
    void onTimeLimit();
    void end(ExportOutcome outcome);
    void failLater(const QString &error);
    ExportOutcome collectResult(QProcess::ExitStatus status);

    QString m_program = QStringLiteral("soffice");
    QString m_profileRoot;
    int m_timeLimitMs = 120000;

    bool m_running = false;
    bool m_timedOut = false;
    bool m_cancelled = false;
    QString m_document;
    QString m_htmlFile;
    QString m_workInput;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<QProcess> m_process;
    OfficeProfile m_profile;
    QElapsedTimer m_clock;
    QElapsedTimer m_officeClock;
    QTimer m_limit;
    QTimer m_tick;
};

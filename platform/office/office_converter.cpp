#include "office_converter.h"

#include "office_input.h"
#include "office_log.h"
#include "office_texts.h"
#include "process_group.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

constexpr int ProgressIntervalMs = 250;
// The copy the office suite opens, and so the name of the HTML it writes.
const QString WorkName = QStringLiteral("document");

QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// LibreOffice leaves the page title empty when the document has no title of its own,
// where Word always names the page. An empty title is one that the clean-up cannot
// take out (it skips the character after "<title>" and so misses the end tag), so it
// gets the document's name, as the page of a document without a title reads in Word.
bool nameUntitledPage(const QString &htmlPath, const QString &documentPath)
{
    QFile file(htmlPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray html = file.readAll();
    const QByteArray untitled = "<title></title>";
    const qsizetype at = html.indexOf(untitled);
    if (at < 0 || at > html.indexOf("<body"))
        return true;
    // LibreOffice writes UTF-8 and says so in the page.
    const QByteArray name = QFileInfo(documentPath).completeBaseName().toHtmlEscaped().toUtf8();
    html.replace(at, untitled.size(), "<title>" + name + "</title>");
    return file.seek(0) && file.write(html) == html.size() && file.resize(html.size());
}

} // namespace

OfficeConverter::OfficeConverter(QObject *parent)
    : DocumentExporter(parent)
    , m_profileRoot(OfficeProfile::defaultRoot())
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &OfficeConverter::onTimeLimit);
    m_tick.setInterval(ProgressIntervalMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { emit progress(m_clock.elapsed()); });
}

OfficeConverter::~OfficeConverter()
{
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            killProcessGroup(*m_process);
            m_process->waitForFinished(5000);
        }
    }
}

QString OfficeConverter::filterName(ExportFilter filter)
{
    return filter == ExportFilter::Spreadsheet ? QStringLiteral("html:HTML (StarCalc)")
                                               : QStringLiteral("html:HTML (StarWriter)");
}

QString OfficeConverter::resolvedProgram() const
{
    if (m_program.contains(u'/')) {
        const QFileInfo info(m_program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(m_program);
}

void OfficeConverter::start(const QString &document, const QString &htmlFile, ExportFilter filter)
{
    if (m_running) {
        qCWarning(lcOffice) << "conversion of" << document << "refused:" << m_document << "is still converting";
        return;
    }
    m_running = true;
    m_timedOut = false;
    m_cancelled = false;
    m_officeClock.invalidate();
    m_document = document;
    m_htmlFile = QFileInfo(htmlFile).absoluteFilePath();
    m_clock.start();
    emit started();

    const QString error = prepare(filter);
    if (!error.isEmpty())
        failLater(error);
}

QString OfficeConverter::prepare(ExportFilter filter)
{
    const QString program = resolvedProgram();
    if (program.isEmpty())
        return OfficeTexts::officeMissing(m_program);

    if (const QString problem = checkOfficeDocument(m_document); !problem.isEmpty())
        return problem;

    // The private folder sits beside the HTML file, so the finished file is moved in
    // place by a rename and a folder the user cannot write to shows before any work.
    const QString folder = QFileInfo(m_htmlFile).absolutePath();
    m_work = std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral(".pellaro-office-XXXXXX")));
    if (!m_work->isValid()) {
        qCWarning(lcOffice) << "no private folder in" << folder << m_work->errorString();
        m_work.reset();
        return OfficeTexts::folderNotWritable(folder);
    }
    const QString suffix = QFileInfo(m_document).suffix();
    m_workInput = m_work->filePath(suffix.isEmpty() ? WorkName : WorkName + u'.' + suffix);
    if (!QFile::copy(m_document, m_workInput)) {
        qCWarning(lcOffice) << "cannot copy" << m_document << "to" << m_workInput;
        return OfficeTexts::documentUnreadable(m_document);
    }

    if (!m_profile.acquire(m_profileRoot))
        return OfficeTexts::folderNotWritable(QDir::tempPath());

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments({
        QStringLiteral("-env:UserInstallation=") + m_profile.installationUrl(),
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("--convert-to"), filterName(filter),
        QStringLiteral("--outdir"), m_work->path(),
        // A URL: the path reaches the office suite intact whatever the locale.
        fileUrl(m_workInput),
    });
    m_process->setWorkingDirectory(m_work->path());
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    startInOwnProcessGroup(*m_process);
    connect(m_process.get(), &QProcess::finished, this, &OfficeConverter::onProcessFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &OfficeConverter::onProcessError);

    qCDebug(lcOffice) << "converting" << m_document << "with" << program << m_process->arguments();
    m_limit.start(m_timeLimitMs);
    m_tick.start();
    connect(m_process.get(), &QProcess::started, this, [this] { m_officeClock.start(); });
    m_process->start();
    return {};
}

void OfficeConverter::cancel()
{
    if (!m_running || !m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_cancelled = true;
    killProcessGroup(*m_process);
}

void OfficeConverter::onTimeLimit()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    qCWarning(lcOffice) << "conversion of" << m_document << "passed" << m_timeLimitMs << "ms; ending it";
    m_timedOut = true;
    killProcessGroup(*m_process);
}

void OfficeConverter::onProcessError(QProcess::ProcessError error)
{
    // Only a failed start comes without finished(); every other error is followed by it.
    if (error != QProcess::FailedToStart)
        return;
    const QString reason = m_process->errorString();
    qCWarning(lcOffice) << "cannot start" << m_process->program() << reason;
    end({false, OfficeTexts::officeNotStarted(m_program, reason), {}, m_clock.elapsed()});
}

void OfficeConverter::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    const QByteArray output = m_process->readAll();
    qCDebug(lcOffice) << "office process ended" << exitCode << status << output;
    ExportOutcome outcome = collectResult(status);
    if (!outcome.ok)
        qCWarning(lcOffice) << "conversion of" << m_document << "failed:" << outcome.error << output;
    end(outcome);
}

ExportOutcome OfficeConverter::collectResult(QProcess::ExitStatus status)
{
    ExportOutcome outcome;
    outcome.elapsedMs = m_clock.elapsed();
    outcome.officeMs = m_officeClock.isValid() ? m_officeClock.elapsed() : 0;
    if (m_timedOut) {
        outcome.error = OfficeTexts::timedOut((m_timeLimitMs + 999) / 1000);
        return outcome;
    }
    if (m_cancelled) {
        outcome.error = OfficeTexts::cancelled();
        return outcome;
    }
    const QString written = m_work->filePath(WorkName + QStringLiteral(".html"));
    if (!QFileInfo(written).isFile()) {
        // The office suite reports a document it cannot load on its output and still
        // ends with 0, so only the missing file tells.
        outcome.error = status == QProcess::CrashExit ? OfficeTexts::officeCrashed(m_document)
                                                      : OfficeTexts::notConverted(m_document);
        return outcome;
    }
    const QFileInfoList entries = QDir(m_work->path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (path != written && path != m_workInput)
            outcome.pictures << entry.fileName();
    }
    if (!nameUntitledPage(written, m_document)) {
        outcome.error = OfficeTexts::htmlNotWritten(m_htmlFile);
        return outcome;
    }
    // The document's text: for the user's eyes only, like the document itself.
    QFile::setPermissions(written, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (QFileInfo::exists(m_htmlFile))
        QFile::remove(m_htmlFile);
    if (!QFile::rename(written, m_htmlFile)) {
        outcome.error = OfficeTexts::htmlNotWritten(m_htmlFile);
        outcome.pictures.clear();
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

void OfficeConverter::failLater(const QString &error)
{
    qCWarning(lcOffice) << "conversion of" << m_document << "not started:" << error;
    // finished() never comes from inside start(), so a caller may connect after it.
    QMetaObject::invokeMethod(this, [this, error] { end({false, error, {}, m_clock.elapsed()}); },
                              Qt::QueuedConnection);
}

void OfficeConverter::end(ExportOutcome outcome)
{
    m_limit.stop();
    m_tick.stop();
    if (m_process) {
        m_process->disconnect(this);
        m_process.release()->deleteLater();
    }
    m_work.reset();
    m_profile.release();
    m_workInput.clear();
    m_running = false;
    if (outcome.ok) {
        qCDebug(lcOffice) << "converted" << m_document << "in" << outcome.elapsedMs << "ms (office"
                          << outcome.officeMs << "ms), pictures" << outcome.pictures;
    }
    finish(outcome);
}

/*
 * Downloads the server's function list and installs it so that a failure never leaves a
 * half-written file. A download goes to a temporary file beside its target and is checked for the
 * list's section. Only then is it renamed onto the target. replaceWorkingCopy adds a second step,
 * an atomic copy of that staging file over sysclient.ini. m_detail holds the reason for the last
 * failure and is cleared at the start of each operation.
 */
#include "function_list_update.h"

#include "agent_host.h"
#include "ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

Q_LOGGING_CATEGORY(lcListUpdate, "nimbra.listupdate")

namespace {

// Puts from in place of to; on the same file system this is one step.
bool renameOver(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    // std::filesystem::rename replaces an existing target. The error_code overload reports failure
    // through ec instead of throwing.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    if (ec && error)
        *error = QString::fromStdString(ec.message());
    return !ec;
}

}  // namespace

bool copyFileOver(const QString& from, const QString& to, QString* error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = from + QStringLiteral(": ") + source.errorString();
        return false;
    }
    QSaveFile target(to);
    // QSaveFile writes to a temporary file and renames it over the target only on commit. Any
    // failure here leaves the target as it was.
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0
        || !target.commit()) {
        if (error)
            *error = to + QStringLiteral(": ") + target.errorString();
        return false;
    }
    return true;
}

FunctionListUpdate::FunctionListUpdate(AgentHost& host)
    : m_host(host)
{
}

QString FunctionListUpdate::masterAddress(const QString& serverAddress)
{
    return serverAddress + QStringLiteral("sysclient.ini");
}

QString FunctionListUpdate::path(const QString& fileName) const
{
    return m_host.agentDirectory() + fileName;
}

bool FunctionListUpdate::workingCopyExists() const
{
    return QFileInfo::exists(workingCopy());
}

bool FunctionListUpdate::isFunctionList(const QString& file)
{
    // An empty or missing file is rejected before any INI parsing, which covers an empty server
    // reply.
    if (QFileInfo(file).size() <= 0)
        return false;
    const IniFile list(file);
    return list.existed() && list.hasSection("mivomin");
}

bool FunctionListUpdate::backUpWorkingCopy()
{
    // With no working copy there is nothing to lose, so the backup counts as done and m_detail is
    // left as it was.
    if (!workingCopyExists())
        return true;
    m_detail.clear();
    if (copyFileOver(workingCopy(), path(QStringLiteral("baksysclient.ini")), &m_detail))
        return true;
    qCWarning(lcListUpdate) << "backup failed:" << m_detail;
    return false;
}

FunctionListUpdate::Outcome FunctionListUpdate::fetchChecked(const QString& source,
                                                             const QString& target)
{
    m_detail.clear();
    // The download lands beside its target and takes its name only once it
    // is known to be a function list.
    QTemporaryFile part(QFileInfo(target).absolutePath() + QStringLiteral("/.download-XXXXXX"));
    if (!part.open()) {
        m_detail = target + QStringLiteral(": ") + part.errorString();
        return Outcome::CopyFailed;
    }
    // Closed but not removed, so the host can write the download to that file name.
    part.close();
    if (!m_host.downloadFile(source, part.fileName())) {
        m_detail = QStringLiteral("download of ") + source + QStringLiteral(" failed");
        qCWarning(lcListUpdate) << m_detail;
        return Outcome::DownloadFailed;
    }
    // While autoRemove is still on, each early return deletes the rejected download when the
    // temporary file goes out of scope.
    if (!isFunctionList(part.fileName())) {
        m_detail = source + QStringLiteral(" is not a function list (")
                   + QString::number(QFileInfo(part.fileName()).size()) + QStringLiteral(" bytes)");
        qCWarning(lcListUpdate) << m_detail;
        return Outcome::NotAList;
    }
    if (!renameOver(part.fileName(), target, &m_detail)) {
        m_detail = target + QStringLiteral(": ") + m_detail;
        qCWarning(lcListUpdate) << m_detail;
        return Outcome::CopyFailed;
    }
    // The file now lives under the target's name, so the destructor must not try to remove it.
    part.setAutoRemove(false);
    return Outcome::Replaced;
}

FunctionListUpdate::Outcome FunctionListUpdate::replaceWorkingCopy(const QString& source,
                                                                   const QString& stagingName)
{
    const QString staging = path(stagingName);
    const Outcome fetched = fetchChecked(source, staging);
    if (fetched != Outcome::Replaced)
        return fetched;
    // The staging file stays in its new state even if this copy fails, and the working copy keeps
    // its old contents.
    if (!copyFileOver(staging, workingCopy(), &m_detail)) {
        qCWarning(lcListUpdate) << "cannot replace the working copy:" << m_detail;
        return Outcome::CopyFailed;
    }
    qCDebug(lcListUpdate) << "working copy replaced from" << source;
    return Outcome::Replaced;
}

FunctionListUpdate::Outcome FunctionListUpdate::download(const QString& source, const QString& file)
{
    return fetchChecked(source, file);
}

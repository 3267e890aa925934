#include "work_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

Q_LOGGING_CATEGORY(lcWorkCopy, "pellaro.workcopy")

WorkCopy::WorkCopy() = default;

WorkCopy::~WorkCopy()
{
    remove();
}

QString WorkCopy::nameFor(const QString &document, const QDateTime &now)
{
    // The extension as the original platform takes it: from the last dot of the file
    // name on, the dot included.
    const QString name = QFileInfo(document).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return now.toString(QStringLiteral("yyMMddhhmm")) + (dot >= 0 ? name.mid(dot) : QString());
}

bool WorkCopy::create(const QString &document, const QDateTime &now, const QString &tempFolder)
{
    remove();
    m_error.clear();

    const QString base = tempFolder.isEmpty() ? QDir::tempPath() : tempFolder;
    auto folder = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("pellaro-send-XXXXXX")));
    if (!folder->isValid()) {
        m_error = folder->errorString();
        qCWarning(lcWorkCopy) << "no private folder below" << base << m_error;
        return false;
    }
    const QString target = QDir(folder->path()).filePath(nameFor(document, now));
    QFile source(document);
    if (!source.copy(target)) {
        m_error = source.errorString();
        qCWarning(lcWorkCopy) << "cannot copy" << document << "to" << target << m_error;
        return false; // the folder and whatever the copy left in it go with `folder`
    }
    m_folder = std::move(folder);
    m_path = target;
    m_customaryPath = QFileInfo(document).absoluteDir().filePath(QFileInfo(target).fileName());
    qCDebug(lcWorkCopy) << "work copy" << m_path;
    return true;
}

bool WorkCopy::remove()
{
    if (!m_folder)
        return true;
    // A copy of a read-only document is read-only too; its folder is ours and writable,
    // so removing it needs no change of the copy's permissions.
    const bool removed = m_folder->remove();
    if (!removed)
        qCWarning(lcWorkCopy) << "work copy folder not removed:" << m_folder->path();
    m_folder.reset();
    m_path.clear();
    m_customaryPath.clear();
    return removed;
}

bool WorkCopy::exists() const
{
    return !m_path.isEmpty() && QFileInfo::exists(m_path);
}

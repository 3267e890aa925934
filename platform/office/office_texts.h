#pragma once

#include <QString>

// What the user reads when a document cannot be converted. The programs show them in
// their own error boxes; each names the file or folder it is about.
namespace OfficeTexts {
QString documentMissing(const QString &path);
QString documentUnreadable(const QString &path);
QString documentEmpty(const QString &path);
QString notAnOfficeDocument(const QString &path);
QString officeMissing(const QString &program);
QString officeNotStarted(const QString &program, const QString &reason);
QString timedOut(int seconds);
QString notConverted(const QString &path);
QString officeCrashed(const QString &path);
QString folderNotWritable(const QString &folder);
QString htmlNotWritten(const QString &path);
QString cancelled();
QString busy();
}

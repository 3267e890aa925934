#pragma once
// The user's side of a test: a document and its folder taken before an action and
// compared after it, so that a test sees any file the program wrote, replaced, left
// behind or deleted there; and the small file reads and writes that tests make.
// Header only, for any test.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace TestFiles {

// Every entry below folder, hidden ones included, as sorted relative paths.
inline QStringList tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// The file's content hash and modification time; "absent" when it cannot be read.
inline QByteArray fingerprint(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "absent";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex() + ' ' + QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
}

// The file's bytes; empty when it cannot be read.
inline QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates or replaces the file with bytes, then gives it permissions (when any).
inline bool write(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

} // namespace TestFiles

// The user's document and its folder before an action, to compare after it.
struct UserFolder
{
    QString document;
    QStringList before;
    QByteArray print;

    explicit UserFolder(const QString &path)
        : document(path)
        , before(TestFiles::tree(QFileInfo(path).absolutePath()))
        , print(TestFiles::fingerprint(path))
    {
    }
    bool untouched() const
    {
        return TestFiles::tree(QFileInfo(document).absolutePath()) == before
               && TestFiles::fingerprint(document) == print;
    }
};

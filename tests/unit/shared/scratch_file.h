/*
 * Gives each test one file path inside a temporary directory of its own, deleted with the object.
 * Whole-file write and read helpers work on that path.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// One file in a temporary directory of its own, made fresh for each test.
class ScratchFile
{
public:
    // m_dir is declared before m_path, so the directory exists by the time the path is built here.
    explicit ScratchFile(const QString &name)
        : m_dir(std::make_unique<QTemporaryDir>())
        , m_path(m_dir->filePath(name))
    {
    }

    // Reports whether the directory was made, which writes depend on.
    bool isValid() const { return m_dir->isValid(); }
    QString path() const { return m_path; }
    QString sibling(const QString &name) const { return m_dir->filePath(name); }

    bool write(const QByteArray &bytes) const
    {
        QFile file(m_path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    QByteArray read() const
    {
        QFile file(m_path);
        // An unreadable file reads as <missing>, which never matches an expected empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private:
    // Held through a pointer, so a moved ScratchFile keeps the same directory; copying is not
    // possible.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

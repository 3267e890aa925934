#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// A temporary folder of pages that the browser tests load as file:// addresses.
class PageFolder
{
public:
    bool isValid() const { return m_dir.isValid(); }

    // Writes bytes to the page name and returns its address.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return url(name);
    }

    QString url(const QString &name) const
    {
        return QUrl::fromLocalFile(m_dir.filePath(name)).toString();
    }

private:
    QTemporaryDir m_dir;
};

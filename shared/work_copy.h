#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class QTemporaryDir;

// The time-stamped copy of a document that is uploaded in its place: the server
// knows the attachment by the name "yymmddhhmm" + the document's extension. The copy
// lives in a folder of its own below the temporary folder, so it never replaces or
// deletes a file of the user's that happens to carry that name, and two sends in the
// same minute do not meet. The folder goes with the copy.
class WorkCopy
{
public:
    WorkCopy();
    ~WorkCopy();
    WorkCopy(const WorkCopy &) = delete;
    WorkCopy &operator=(const WorkCopy &) = delete;

    // The name the server gets to see: now as "yymmddhhmm" followed by the
    // document's extension with its dot (nothing when the name has no dot).
    static QString nameFor(const QString &document, const QDateTime &now);

    // Copies document under nameFor(document, now) into a new private folder below
    // tempFolder (the system's temporary folder when empty). A copy made before is
    // removed first. On failure nothing is left behind and errorString() says why.
    bool create(const QString &document, const QDateTime &now, const QString &tempFolder = {});
    // Removes the copy and its folder; true when nothing is left. Safe to call twice.
    bool remove();

    bool exists() const;
    // Full path of the copy; empty before create() and after remove().
    QString path() const { return m_path; }
    // Where the copy would lie beside the document: the path the server is told, so
    // that it sees what it has always seen. Empty when there is no copy.
    QString customaryPath() const { return m_customaryPath; }
    QString errorString() const { return m_error; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    QString m_customaryPath;
    QString m_error;
};

#pragma once
// Uploaded records, one folder per record number below the uploads folder:
// record.json with the fields, body.html with the HTML part and files/ with the
// attachment under a cleaned copy of its name. Nothing is ever written outside
// the uploads folder.

#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

namespace oaserver {

struct Record {
    int id = 0;
    int typeId = 0;
    QString kind;              // "bulletin", "mail" or "document"
    int userId = 0;
    QString userNo;
    QString trueName;          // display name of the document
    bool hasBody = false;
    qint64 bodySize = 0;
    QString attachmentName;    // stored name inside files/, empty without attachment
    QString attachmentClientPath;
    QString attachmentType;
    qint64 attachmentSize = 0;
    QDateTime time;
};

class RecordStore {
public:
    explicit RecordStore(const QString &root);
    QString root() const { return root_; }

    // A new record folder; 0 when it cannot be made.
    int reserve();
    QString dirOf(int id) const;
    QString bodyPath(int id) const;
    QString attachmentPath(const Record &record) const;
    bool save(const Record &record);
    void discard(int id);
    std::optional<Record> load(int id) const;

    // The last component of a client's path, cleaned to a plain file name that
    // the file system takes (at most 255 bytes).
    static QString safeFileName(const QString &clientPath);
    // The name cut at a character boundary to 255 UTF-8 bytes, its extension kept.
    static QString fitToFileSystem(const QString &name);
    // Kind of record for an upload TypeID, empty when the number names none.
    static QString kindOf(int typeId);

private:
    QString root_;
    std::mutex mutex_;
    int next_ = 1;
};

} // namespace oaserver

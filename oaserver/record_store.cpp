/*
 * Keeps uploaded records on disk, one numbered folder per record under root_. reserve() hands out
 * the next number and creates the folder with files/. save() writes record.json, load() reads it
 * back, and discard() deletes the folder. next_ is guarded by mutex_ and starts past the highest
 * numbered folder found at construction. safeFileName() and fitToFileSystem() turn a client's path
 * into the attachment's name inside files/, and load() cleans a stored name again.
 */
#include "record_store.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace oaserver {

// Names that parse as integers raise next_: folders 3, 7 and tmp give next_ = 8.
RecordStore::RecordStore(const QString &root)
    : root_(QDir(root).absolutePath())
{
    // A reused uploads folder keeps its records; new numbers follow them.
    const QStringList existing = QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : existing) {
        bool ok = false;
        int n = name.toInt(&ok);
        if (ok && n >= next_)
            next_ = n + 1;
    }
}

// The number is used up even when mkpath fails; the 0 returned then is ignored by discard() and
// load().
int RecordStore::reserve()
{
    std::lock_guard lock(mutex_);
    int id = next_++;
    if (!QDir().mkpath(dirOf(id) + QStringLiteral("/files"))) {
        qCWarning(lcUpload) << "cannot create record folder" << dirOf(id);
        return 0;
    }
    return id;
}

QString RecordStore::dirOf(int id) const
{
    return root_ + QLatin1Char('/') + QString::number(id);
}

QString RecordStore::bodyPath(int id) const
{
    return dirOf(id) + QStringLiteral("/body.html");
}

QString RecordStore::attachmentPath(const Record &record) const
{
    return dirOf(record.id) + QStringLiteral("/files/") + record.attachmentName;
}

// Sizes are stored through double, exact up to 2^53 bytes; the time is kept to the second, without
// a zone.
bool RecordStore::save(const Record &r)
{
    QJsonObject o{
        {QStringLiteral("id"), r.id},
        {QStringLiteral("typeId"), r.typeId},
        {QStringLiteral("kind"), r.kind},
        {QStringLiteral("userId"), r.userId},
        {QStringLiteral("userNo"), r.userNo},
        {QStringLiteral("trueName"), r.trueName},
        {QStringLiteral("hasBody"), r.hasBody},
        {QStringLiteral("bodySize"), double(r.bodySize)},
        {QStringLiteral("attachmentName"), r.attachmentName},
        {QStringLiteral("attachmentClientPath"), r.attachmentClientPath},
        {QStringLiteral("attachmentType"), r.attachmentType},
        {QStringLiteral("attachmentSize"), double(r.attachmentSize)},
        {QStringLiteral("time"), r.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
    };
    // QSaveFile replaces record.json only on commit(), so a failed save leaves the earlier file
    // whole; a write error makes commit() fail.
    QSaveFile f(dirOf(r.id) + QStringLiteral("/record.json"));
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcUpload) << "cannot write record" << r.id << f.errorString();
        return false;
    }
    f.write(QJsonDocument(o).toJson());
    return f.commit();
}

void RecordStore::discard(int id)
{
    if (id > 0)
        QDir(dirOf(id)).removeRecursively();
}

// A missing file, bad JSON or an empty object gives nullopt. Absent fields take 0, false or empty,
// and an unparseable time gives an invalid QDateTime.
std::optional<Record> RecordStore::load(int id) const
{
    if (id <= 0)
        return std::nullopt;
    QFile f(dirOf(id) + QStringLiteral("/record.json"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.isEmpty())
        return std::nullopt;
    Record r;
    r.id = id;
    r.typeId = o.value(QStringLiteral("typeId")).toInt();
    r.kind = o.value(QStringLiteral("kind")).toString();
    r.userId = o.value(QStringLiteral("userId")).toInt();
    r.userNo = o.value(QStringLiteral("userNo")).toString();
    r.trueName = o.value(QStringLiteral("trueName")).toString();
    r.hasBody = o.value(QStringLiteral("hasBody")).toBool();
    r.bodySize = qint64(o.value(QStringLiteral("bodySize")).toDouble());
    // Cleaning the stored name again keeps an edited record.json from naming a file outside
    // files/.
    const QString stored = o.value(QStringLiteral("attachmentName")).toString();
    r.attachmentName = stored.isEmpty() ? QString() : safeFileName(stored);
    r.attachmentClientPath = o.value(QStringLiteral("attachmentClientPath")).toString();
    r.attachmentType = o.value(QStringLiteral("attachmentType")).toString();
    r.attachmentSize = qint64(o.value(QStringLiteral("attachmentSize")).toDouble());
    r.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(),
                                   QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return r;
}

// Taking the text after the last separator of either kind leaves no path: C:\docs\a:b?.txt gives
// a:b?.txt, then a_b_.txt.
QString RecordStore::safeFileName(const QString &clientPath)
{
    // Clients name a file part by its full local path, with either separator.
    QString name = clientPath.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString clean;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?')
            || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|'))
            clean += QLatin1Char('_');
        else
            clean += c;
    }
    // Trimming comes after replacement, so a name of only spaces also falls back to
    // attachment.bin. A leading dot gets a '_', so .profile becomes _.profile.
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("attachment.bin");
    if (clean.startsWith(QLatin1Char('.')))
        clean.prepend(QLatin1Char('_'));
    return fitToFileSystem(clean);
}

// A 300-character ASCII name ending in .pdf keeps its 4-byte extension and 251 stem characters,
// 255 bytes in all. An extension counts only after a dot that is not the first character and
// within 16 characters; otherwise the whole name is cut as stem.
QString RecordStore::fitToFileSystem(const QString &name)
{
    // File systems take 255 bytes a name, which a Chinese name reaches at 85
    // characters. Whole characters go from the end of the stem; the extension stays.
    constexpr qsizetype maxBytes = 255;
    if (name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    qsizetype bytes = extension.toUtf8().size();
    qsizetype keep = 0;
    while (keep < stem.size()) {
        // A surrogate pair is added or dropped as one, so the cut never splits a character outside
        // the BMP.
        const qsizetype width = stem.at(keep).isHighSurrogate() && keep + 1 < stem.size() ? 2 : 1;
        bytes += QStringView(stem).mid(keep, width).toUtf8().size();
        if (bytes > maxBytes)
            break;
        keep += width;
    }
    return stem.left(keep) + extension;
}

// Any other number, negative ones included, gives an empty string.
QString RecordStore::kindOf(int typeId)
{
    switch (typeId) {
    case 0:
    case 4:
        return QStringLiteral("bulletin");
    case 1:
    case 5:
        return QStringLiteral("mail");
    case 2:
        return QStringLiteral("document");
    default:
        return {};
    }
}

} // namespace oaserver

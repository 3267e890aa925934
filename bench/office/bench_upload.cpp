// Uploads a 1 GiB file (sparse, made in a temporary folder) with its HTML body to the
// demo OA server over loopback and prints the throughput and this process's peak
// resident memory (VmHWM). The server runs as a process of its own, so the peak is
// the uploader's alone. Targets: at least 100 MB/s, peak under 100 MB.
//
//   bench_upload [MiB]      (default 1024)

#include "ansi_text.h"
#include "attachment_upload.h"
#include "demo_server.h"
#include "server_requests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Reads /proc/self/status and returns the first number after the given field name, in the kernel's
// kB, for example "VmHWM:   5120 kB" gives 5120; it returns -1 when the file cannot be opened or
// no line starts with the field.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A count that atoi cannot read gives 0 and so becomes 1 MiB; mib is a qint64, so 1024 makes
    // 1073741824 bytes without overflow.
    const qint64 mib = argc > 1 ? std::max(1, atoi(argv[1])) : 1024;
    const qint64 bytes = mib * 1024 * 1024;

    QTemporaryDir work;
    const QString document = work.filePath("2403121530.doc");
    QFile file(document);
    // resize grows the new empty file to its full length without writing its bytes.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        std::fprintf(stderr, "cannot make the %lld MiB file\n", qlonglong(mib));
        return 1;
    }
    file.close();

    DemoServer server;
    if (!server.start()) {
        std::fprintf(stderr, "demo server: %s\n", qPrintable(server.errorString()));
        return 1;
    }

    UploadRequest request;
    request.serverAddress = server.baseAddress();
    request.userId = QStringLiteral("25");
    request.passwordDigest = ServerRequests::passwordDigest(QStringLiteral("demo"));
    request.filePath = document;
    request.displayName = QStringLiteral("big.doc");
    request.html = Ansi::fromUnicode(QStringLiteral("<p>大文件</p>"));
    request.sendHtml = true;
    request.sendAttachment = true;
    request.typeId = 5;
    request.tempFolder = work.path();

    // VmHWM is the peak since the process began, so the reading after the upload is never below
    // this one, and any rise is the upload's.
    const qint64 before = statusKiB("VmHWM:");
    QElapsedTimer clock;
    clock.start();
    // Only the upload itself is timed; making the file and starting the server stay outside the
    // figure.
    const UploadResult result = uploadAttachment(request);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 peak = statusKiB("VmHWM:");
    if (!result.ok()) {
        std::fprintf(stderr, "upload failed: %s %s\n", qPrintable(result.error), result.answer.constData());
        return 1;
    }
    // The new record's record.json on the server side gives the size it stored; if it cannot be
    // read, the value is 0 and the result shows as INCOMPLETE.
    QFile record(server.uploadsDir() + '/' + QString::fromLatin1(result.recordId) + "/record.json");
    record.open(QIODevice::ReadOnly);
    const qint64 stored = qint64(QJsonDocument::fromJson(record.readAll()).object().value("attachmentSize").toDouble());

    // MB/s divides by 1e6 and MiB/s by 1048576, so 1 GiB in 8 s prints 134 MB/s (128 MiB/s).
    std::printf("uploaded %lld MiB as record %s in %.2f s: %.0f MB/s (%.0f MiB/s)\n", qlonglong(mib),
                result.recordId.constData(), seconds, bytes / seconds / 1e6, bytes / seconds / 1048576.0);
    std::printf("server stored %lld bytes (%s)\n", qlonglong(stored), stored == bytes ? "complete" : "INCOMPLETE");
    std::printf("uploader peak resident memory (VmHWM): %.1f MB before, %.1f MB after the upload\n", before / 1024.0,
                peak / 1024.0);
    std::printf("targets: at least 100 MB/s, peak under 100 MB\n");
    // A stored size that differs from the file's size fails the run, whatever the throughput was.
    return stored == bytes ? 0 : 1;
}

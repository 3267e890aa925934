// oa-demo-server [--port N] [--data DIR] [--uploads DIR] [--bind ADDRESS] [--fault PAGE=KIND[:ARG]]...
// Prints its base address alone on the first line of its output, logs one line
// per request on stderr, and stops cleanly on SIGINT or SIGTERM.

#include "logging.h"
#include "oa_data.h"
#include "oa_server.h"
#include "server_options.h"
#include "text_codec.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

using namespace oaserver;

namespace {

QString printableHost(const QString &bind)
{
    // A wildcard address is reached through the loopback address.
    if (bind == QLatin1String("0.0.0.0") || bind.isEmpty())
        return QStringLiteral("127.0.0.1");
    if (bind == QLatin1String("::"))
        return QStringLiteral("[::1]");
    if (bind.contains(QLatin1Char(':')))
        return QLatin1Char('[') + bind + QLatin1Char(']');
    return bind;
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM go to one waiting thread, never into a handler thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up must not end the server.
    signal(SIGPIPE, SIG_IGN);
    // Big buffers (form bodies, log entries) go back to the system when freed;
    // glibc's sliding threshold would keep them in every worker's arena for good.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The server bounds its connections itself; a low descriptor limit would
    // make accepts fail before that bound is reached.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss} %{category}: %{message}"));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    ServerOptions options;
    int exitCode = 0;
    if (!parseOptions(arguments, &options, &exitCode))
        return exitCode;
    if (options.digestRequested) {
        std::printf("%s\n", md5Hex(toGbk(options.digestOf)).constData());
        return 0;
    }

    const QString programDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    const QString dataDir = options.dataDir.isEmpty() ? defaultDataDir(programDir) : options.dataDir;
    OaData data;
    QString error;
    if (!data.load(dataDir, &error)) {
        std::fprintf(stderr, "oa-demo-server: %s\n", qPrintable(error));
        return 1;
    }

    std::unique_ptr<QTemporaryDir> temporaryUploads;
    QString uploads = options.uploadsDir;
    if (uploads.isEmpty()) {
        temporaryUploads = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/oa-demo-uploads-XXXXXX"));
        if (!temporaryUploads->isValid()) {
            std::fprintf(stderr, "oa-demo-server: cannot create a temporary uploads folder\n");
            return 1;
        }
        uploads = temporaryUploads->path();
    } else if (!QDir().mkpath(uploads) || !QFileInfo(uploads).isWritable()) {
        std::fprintf(stderr, "oa-demo-server: uploads folder %s is not writable\n", qPrintable(uploads));
        return 1;
    }

    OaServer server(data, uploads);
    for (const QString &text : options.faultOrderTexts) {
        if (!server.faults().addFromText(text, &error)) {
            std::fprintf(stderr, "oa-demo-server: %s\n", qPrintable(error));
            return 2;
        }
    }
    const int port = server.bind(options.bind.toStdString(), options.port);
    if (port < 0) {
        std::fprintf(stderr, "oa-demo-server: cannot listen on %s port %d\n", qPrintable(options.bind), options.port);
        return 1;
    }
    std::printf("http://%s:%d/\n", qPrintable(printableHost(options.bind)), port);
    std::fflush(stdout);
    qCInfo(lcData).noquote() << "data" << QDir(dataDir).absolutePath() << "uploads" << QDir(uploads).absolutePath();

    std::thread waiter([&server, &stopSignals] {
        int signalNumber = 0;
        sigwait(&stopSignals, &signalNumber);
        server.stop();
    });
    server.run();
    // The server may also end on its own; wake the waiter then.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    qCInfo(lcData) << "stopped";
    return 0;
}

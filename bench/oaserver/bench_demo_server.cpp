// bench_demo_server [--slow-clients N] [--slow-seconds S] [--idle N] [--server PROGRAM]
//
// Starts the real oa-demo-server (or PROGRAM, e.g. an older build to compare) and
// prints, one line each:
//   - how long a normal login check waits while N clients (default 40) send a header
//     field one byte every 3 s for S seconds (default 70);
//   - how long it waits while N connections (default 1000) stay open and send nothing;
//   - the server's resident memory before and after one request of 20,000 header lines
//     of 4 KiB, and after 150 form posts of 1 MiB, with the size of its request log.
// Targets: a normal request answers within a second in both cases; memory stays within
// a few MB of where it started.
#include "demo_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Form body of a login check, reused as the start of the 1 MiB posts.
const QByteArray loginBody = "Userno=demo&Psw=fe01ce2a7fbac8fafaed7c982a04e229";

// Opens a blocking TCP connection. The URL's host must be a numeric IPv4 address because inet_pton
// parses it, and -1 means no connection.
int connectTo(const QUrl &base)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(base.port()));
    inet_pton(AF_INET, base.host().toLatin1().constData(), &addr.sin_addr);
    if (::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(sock);
        return -1;
    }
    // Receive and send time out after 300 s, so a server that stops answering ends the read loops
    // instead of blocking the bench indefinitely.
    timeval tv{300, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return sock;
}

bool sendAll(int sock, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the buffer, so the loop resumes at the offset. MSG_NOSIGNAL
        // turns a write to a closed connection into an error return instead of a SIGPIPE that
        // would end the program.
        const ssize_t n = ::send(sock, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Sends the request and reads until the server closes; the status line's first bytes.
QByteArray exchange(const QUrl &base, const QByteArray &request)
{
    const int sock = connectTo(base);
    if (sock < 0)
        return "(no connection)";
    sendAll(sock, request);
    QByteArray answer;
    char buf[65536];
    // Reading goes on to the close even after 64 bytes are kept, so the measured time covers the
    // whole answer.
    for (;;) {
        const ssize_t n = ::recv(sock, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        if (answer.size() < 64)
            answer.append(buf, qsizetype(n));
    }
    ::close(sock);
    // Returns the status line without CRLF, such as "HTTP/1.1 200 OK". With no CR in the kept
    // bytes it returns the first 12, and it returns an empty string when nothing came back.
    return answer.left(answer.indexOf('\r') < 0 ? 12 : answer.indexOf('\r'));
}

QByteArray loginRequest()
{
    return "POST /SYSTEMFILES/message/checkuser.jsp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(loginBody.size()) + "\r\n\r\n" + loginBody;
}

// The time includes connecting, sending and reading to the close.
void timeNormalRequest(const QUrl &base, const char *while_)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray status = exchange(base, loginRequest());
    std::printf("normal request while %s: %.2f s, answer \"%s\"\n", while_, clock.elapsed() / 1000.0,
                status.constData());
    std::fflush(stdout);
}

double requestLogMB(const QUrl &base)
{
    const int sock = connectTo(base);
    if (sock < 0)
        return -1;
    sendAll(sock, "GET /admin/received HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    qint64 total = 0;
    char buf[65536];
    // Counts every byte of the answer, headers included, to size the server's record of received
    // requests.
    for (ssize_t n; (n = ::recv(sock, buf, sizeof buf, 0)) > 0;)
        total += n;
    ::close(sock);
    return total / 1048576.0;
}

double rssMB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption slowOpt(QStringLiteral("slow-clients"), QStringLiteral("Slow clients."), QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption slowSecondsOpt(QStringLiteral("slow-seconds"), QStringLiteral("How long they trickle."), QStringLiteral("S"), QStringLiteral("70"));
    const QCommandLineOption idleOpt(QStringLiteral("idle"), QStringLiteral("Idle connections."), QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption serverOpt(QStringLiteral("server"), QStringLiteral("Server program."), QStringLiteral("PROGRAM"),
                                       DemoServer::programPath());
    parser.addOptions({slowOpt, slowSecondsOpt, idleOpt, serverOpt});
    parser.process(app);
    const int slowClients = parser.value(slowOpt).toInt();
    const int slowSeconds = parser.value(slowSecondsOpt).toInt();
    const int idle = parser.value(idleOpt).toInt();

    // Raises the open-file limit to its hard maximum so the default 1000 idle connections can be
    // opened from this one process.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the server choose a free port. It prints its base address as its first line of
    // output, which is read once data is ready.
    server.start(parser.value(serverOpt), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                           DemoServer::defaultDataDir()});
    if (!server.waitForStarted(15000) || !server.waitForReadyRead(15000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(parser.value(serverOpt)));
        return 1;
    }
    const QUrl base(QString::fromUtf8(server.readLine()).trimmed());
    const qint64 pid = server.processId();
    timeNormalRequest(base, "nothing else runs");

    {
        // Shared with every client thread. The threads capture it, base and slowSeconds by
        // reference, which stays valid because all of them are joined before the block ends.
        std::atomic<bool> done{false};
        std::vector<std::thread> trickles;
        for (int i = 0; i < slowClients; ++i) {
            trickles.emplace_back([&] {
                const int sock = connectTo(base);
                // Each client sends a request line and the start of a header field, then one more
                // byte of that field about every 3 s, so its request never completes while it
                // runs.
                if (sock < 0 || !sendAll(sock, "GET /index.jsp HTTP/1.1\r\nHost: x\r\nX-Slow: "))
                    return;
                QElapsedTimer clock;
                clock.start();
                while (!done && clock.elapsed() < slowSeconds * 1000) {
                    if (!sendAll(sock, "s"))
                        break;
                    // The 3 s wait is 30 steps of 100 ms, so the thread notices done within one
                    // step.
                    for (int t = 0; t < 30 && !done; ++t)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                ::close(sock);
            });
        }
        // One second lets the clients connect and start trickling before the normal request is
        // timed.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        char what[64];
        std::snprintf(what, sizeof what, "%d clients send a byte every 3 s", slowClients);
        timeNormalRequest(base, what);
        // Set only after the measurement, so the slow clients stay active throughout it.
        done = true;
        for (auto &t : trickles)
            t.join();
    }

    {
        std::vector<int> sockets;
        for (int i = 0; i < idle; ++i) {
            const int sock = connectTo(base);
            // Failed connections are dropped, so the printed count is of the ones actually open.
            if (sock >= 0)
                sockets.push_back(sock);
        }
        // The pause gives the server time to accept the connections before the timed request.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        char what[64];
        std::snprintf(what, sizeof what, "%zu idle connections are open", sockets.size());
        timeNormalRequest(base, what);
        for (int sock : sockets)
            ::close(sock);
    }

    const double start = rssMB(pid);
    {
        QByteArray request = "GET /index.jsp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
        // 10 bytes of name, 4084 filler bytes and CRLF make each line exactly 4096 bytes; 20,000
        // of them are 81,920,000 bytes, about 78 MiB of header.
        const QByteArray line = "X-Filler: " + QByteArray(4096 - 12, 'h') + "\r\n";
        for (int i = 0; i < 20000; ++i)
            request += line;
        request += "\r\n";
        const QByteArray status = exchange(base, request);
        // The pause lets the server finish with the request before its memory is read again.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::printf("one request of 20,000 header lines of 4 KiB: answer \"%s\"; resident memory %.1f MB -> %.1f MB\n",
                    status.constData(), start, rssMB(pid));
    }
    {
        // loginBody, "&x=" and the filler add up to exactly 1,048,576 bytes, with the login fields
        // first in the body.
        const QByteArray body = loginBody + "&x=" + QByteArray(1024 * 1024 - loginBody.size() - 3, 'a');
        const QByteArray request = "POST /SYSTEMFILES/message/checkuser.jsp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        const double before = rssMB(pid);
        QByteArray status;
        for (int i = 0; i < 150; ++i)
            status = exchange(base, request);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::printf("150 form posts of 1 MiB: last answer \"%s\"; resident memory %.1f MB -> %.1f MB; request log %.1f MB\n",
                    status.constData(), before, rssMB(pid), requestLogMB(base));
    }
    // A last timing shows whether the server still answers normally after the load.
    timeNormalRequest(base, "all that is over");
    server.terminate();
    // Succeeds only if the server exits within 15 s with code 0 after being asked to terminate.
    return server.waitForFinished(15000) && server.exitCode() == 0 ? 0 : 1;
}

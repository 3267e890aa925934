#pragma once
// DemoServer: the real oa-demo-server as a test fixture.
//
//   DemoServer server;
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
//   QUrl base = server.baseUrl();                  // "http://127.0.0.1:PORT/"
//   server.postMessage("demo", "sender", "subject"); // one more unread message for demo
//   server.setFault("checkuserhints.jsp", "500");  // that page now answers HTTP 500
//   QByteArray log = server.received("checkuser.jsp");
//
// Each start runs a new server process on a free loopback port with a fresh
// uploads folder (removed with the object). The default data folder is the one
// in the source tree (oaserver/data): accounts demo/demo (id 25, "演示用户",
// two unread messages at start), lisi/lisi123 (id 26, "李四", none unread),
// zhaoyun/long2024 (id 27, a 15-character name), guest with an empty password
// (id 28, "访客"), 张三/zhangsan (id 29, "张三": clients send the account's GBK
// bytes, D5 C5 C8 FD; one unread message at start). The state (messages, read marks, records) lives in the
// process: a new start begins afresh.
//
// Fault kinds for setFault: "delay" (arg: milliseconds, default 3000),
// "garbage" (arg: bytes of noise, default 512), "500" (HTTP 500 with a GBK
// page saying "服务器内部错误。"), "close" (the connection
// closes without an answer), "big" (arg: MiB, default 50), "none" (clears the
// page). page is a path below the base address, a page's file name
// ("checkuser.jsp") or "*" for every page; count limits the order to that many
// requests (0: until cleared).
//
// The helpers that talk to the server wait in a local event loop (at most 10 s)
// and return false (or an empty text) on failure; errorString() tells why.
// The destructor stops the server.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class DemoServer {
public:
    DemoServer();
    ~DemoServer();
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    // Starts the server; extraArgs go to its command line (e.g. "--fault",
    // "checkuser.jsp=delay:5000"); dataDir empty means the default data folder.
    bool start(const QStringList &extraArgs = {}, const QString &dataDir = {});
    bool isRunning() const;
    // SIGTERM, then waits for the process to end (kills it after 10 s).
    // Returns true when the server ended cleanly with exit code 0.
    bool stop();

    QUrl baseUrl() const;           // ends with "/"
    QString baseAddress() const;    // the same as text
    QUrl url(const QString &page) const;  // baseUrl() + page (page may carry a query)
    QString uploadsDir() const;
    QString errorString() const { return m_error; }

    // Posts a new unread message to the user (an account name such as "demo").
    bool postMessage(const QString &user, const QString &sender, const QString &subject,
                     const QString &body = {});
    bool setFault(const QString &page, const QString &kind, const QString &arg = {}, int count = 0);
    bool clearFaults();
    // What the server received, as text: entries "=== N METHOD TARGET", the
    // headers, a blank line and the body byte for byte (multipart uploads part
    // by part). pageFilter keeps the entries whose first line contains it.
    QByteArray received(const QString &pageFilter = {});
    bool clearReceived();
    // The part lines of the uploads in a received() text, in order: "part NAME: value"
    // and "file NAME: filename="..." type="..." size=N", without where they were stored.
    static QList<QByteArray> uploadParts(const QByteArray &receivedText);
    // The value of a form field in each entry of a received() text, in order: from
    // the address's query or from a form body, percent-decoded to the bytes the
    // client meant (fieldValues(text, "Userno") gives the accounts sent). An entry
    // without the field gives nothing.
    static QList<QByteArray> fieldValues(const QByteArray &receivedText, const QByteArray &field);
    // record.json of a stored upload; empty when there is none.
    QJsonObject storedRecord(const QByteArray &recordId) const;

    static QString programPath();     // PELLARO_BIN_DIR/oa-demo-server
    static QString defaultDataDir();  // PELLARO_SOURCE_DIR/oaserver/data

private:
    bool adminPost(const QString &order, const QList<QPair<QString, QString>> &fields, QByteArray *answer = nullptr);
    bool request(const QString &method, const QString &order, const QByteArray &body, QByteArray *answer);

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_uploads;
    QUrl m_base;
    QString m_error;
};

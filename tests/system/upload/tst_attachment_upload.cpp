// Uploads to the real demo OA server over loopback: the parts in their order with
// their names, file names and content types as the server stored them, the record it
// made, and every way the server can let an upload down. The HTML body is never left
// in the temporary folder.
#include "ansi_text.h"
#include "attachment_upload.h"
#include "clock.h"
#include "closed_port.h"
#include "demo_server.h"
#include "server_requests.h"
#include "user_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString DocsFolder = QStringLiteral(PELLARO_SOURCE_DIR "/tests/fixtures/docs");
// The fixed clock at 2024-03-12 15:30:45 makes the names the tests expect predictable: the
// temporary body file 2403121530.html and the stored attachment name 2403121530.<suffix>.
const QDateTime SendTime(QDate(2024, 3, 12), QTime(15, 30, 45));

using TestFiles::tree;

} // namespace

// All tests share one server process, so stored records and upload folders pile up across tests;
// init() clears the faults and the request log so that each test sees only its own requests.
class TestAttachmentUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void sendsThePartsInOrder_data();
    void sendsThePartsInOrder();
    void awkwardPathsReachTheServer();
    void copyUnderItsOwnNameShowsTheCustomaryOne();
    void serverAnswersNoNumber_data();
    void serverAnswersNoNumber();
    void postFails_data();
    void postFails();
    void serverDown();

private:
    UploadRequest request(const QString &document) const;

    DemoServer m_server;
    // m_folder holds the work copies and the temp folder; it is removed along with the test
    // object.
    QTemporaryDir m_folder;
    // This is the temp folder handed to every upload, and each test expects it to be empty once
    // the upload has finished.
    QString m_temp;
};

void TestAttachmentUpload::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    m_temp = m_folder.filePath("temp");
    QVERIFY(QDir().mkdir(m_temp));
    // The clock source stays set for the whole test case and is removed in cleanupTestCase().
    Clock::setSource([] { return SendTime; });
}

void TestAttachmentUpload::cleanupTestCase()
{
    Clock::setSource({});
}

void TestAttachmentUpload::init()
{
    // Without this, a fault from a postFails row would also hit the next test's upload.
    QVERIFY(m_server.clearFaults());
    QVERIFY(m_server.clearReceived());
}

// The default request uses the demo account (id 25) with the digest of its password "demo" and
// type 4, and sends both the HTML body and the attachment. The HTML is converted to ANSI bytes, so
// the size expected below counts those bytes.
UploadRequest TestAttachmentUpload::request(const QString &document) const
{
    UploadRequest request;
    request.serverAddress = m_server.baseAddress();
    request.userId = QStringLiteral("25");
    request.passwordDigest = ServerRequests::passwordDigest(QStringLiteral("demo"));
    request.filePath = document;
    request.displayName = QFileInfo(document).fileName();
    request.html = Ansi::fromUnicode(QStringLiteral("<p>会议通知</p><table  id=dat ><tr><td>1</td></tr></table>"));
    request.sendHtml = true;
    request.sendAttachment = true;
    request.typeId = 4;
    request.tempFolder = m_temp;
    return request;
}

void TestAttachmentUpload::sendsThePartsInOrder_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("sendHtml");
    QTest::addColumn<bool>("sendAttachment");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("contentType");
    // The rows vary the account, the digest form (passwordDigest or fullPasswordDigest), which
    // parts are sent and the type id; kind is the record kind the server stores for that type, and
    // contentType is empty when no attachment is sent.
    const QByteArray linkDigest = ServerRequests::passwordDigest(QStringLiteral("demo"));
    QTest::newRow("Quillet bulletin, body and attachment")
        << "sample.doc" << true << true << 4 << "25" << linkDigest << "bulletin" << QByteArray("application/msword");
    QTest::newRow("Quillet mail, text file as attachment only")
        << "sample.txt" << false << true << 5 << "25" << linkDigest << "mail" << QByteArray("text/plain");
    QTest::newRow("Skivara mail, body only")
        << "sample.xls" << true << false << 1 << "26" << ServerRequests::fullPasswordDigest(QStringLiteral("lisi123"))
        << "mail" << QByteArray();
    QTest::newRow("Skivara document, workbook")
        << "sample.xls" << false << true << 2 << "26" << ServerRequests::fullPasswordDigest(QStringLiteral("lisi123"))
        << "document" << QByteArray("application/x-msexcel");
    // With neither part sent, only UserID, PSW, TrueName and TypeID go out.
    QTest::newRow("guest with the empty password, neither part")
        << "sample.doc" << false << false << 4 << "28" << ServerRequests::passwordDigest(QString()) << "bulletin"
        << QByteArray();
}

void TestAttachmentUpload::sendsThePartsInOrder()
{
    QFETCH(QString, sample);
    QFETCH(bool, sendHtml);
    QFETCH(bool, sendAttachment);
    QFETCH(int, typeId);
    QFETCH(QString, userId);
    QFETCH(QByteArray, digest);
    QFETCH(QString, kind);
    QFETCH(QByteArray, contentType);

    // Two rows share sample.xls and so produce the same work-copy name. The old copy is removed
    // first because QFile::copy does not overwrite an existing file.
    const QString workCopy = m_folder.filePath("2403121530." + QFileInfo(sample).suffix());
    QFile::remove(workCopy);
    QVERIFY(QFile::copy(DocsFolder + '/' + sample, workCopy));
    UploadRequest up = request(workCopy);
    up.displayName = QStringLiteral("会议 ") + sample;
    up.userId = userId;
    up.passwordDigest = digest;
    up.sendHtml = sendHtml;
    up.sendAttachment = sendAttachment;
    up.typeId = typeId;

    AttachmentUpload upload;
    QSignalSpy progress(&upload, &AttachmentUpload::progress);
    upload.start(up);
    const UploadResult result = upload.waitForFinished();
    // On failure the message shows both the client's error and the server's raw answer.
    QVERIFY2(result.ok(), qPrintable(result.error + QString::fromUtf8(result.answer)));
    // A successful upload's record id is expected to consist of decimal digits only.
    QVERIFY(QRegularExpression("^[0-9]+$").match(QString::fromLatin1(result.recordId)).hasMatch());
    QVERIFY(progress.count() > 0);

    const QByteArray log = m_server.received("uploadfile.jsp");
    QVERIFY(log.contains("User-Agent: Mozilla/3.0 (compatible; Indy Library)"));
    QVERIFY(log.contains("Accept: text/html, */*"));
    // Parts are expected in this fixed order: UserID, PSW, TrueName, then FileHTML if sent, then
    // TypeID, then FileName if sent. TrueName is compared as ANSI bytes.
    QList<QByteArray> expected{
        "part UserID: " + userId.toLatin1(),
        "part PSW: " + digest,
        "part TrueName: " + Ansi::fromUnicode(up.displayName),
    };
    // The stored body is the HTML followed by "\r\n" (see the body.html check below), so 60 bytes
    // of HTML give size=62.
    if (sendHtml)
        expected << "file FileHTML: filename=\"" + m_temp.toUtf8() + "/2403121530.html\" type=\"\" size="
                        + QByteArray::number(up.html.size() + 2);
    expected << "part TypeID: " + QByteArray::number(typeId);
    // The attachment's filename field carries the full local path of the work copy.
    if (sendAttachment)
        expected << "file FileName: filename=\"" + workCopy.toUtf8() + "\" type=\"" + contentType + "\" size="
                        + QByteArray::number(QFileInfo(workCopy).size());
    QCOMPARE(DemoServer::uploadParts(log), expected);

    const QJsonObject record = m_server.storedRecord(result.recordId);
    QCOMPARE(record.value("kind").toString(), kind);
    QCOMPARE(record.value("trueName").toString(), up.displayName);
    const QString folder = m_server.uploadsDir() + '/' + QString::fromLatin1(result.recordId);
    // When a part was not sent its file is absent, and TestFiles::read then gives empty bytes.
    QCOMPARE(TestFiles::read(folder + "/body.html"), sendHtml ? up.html + "\r\n" : QByteArray());
    QCOMPARE(TestFiles::read(folder + "/files/2403121530." + QFileInfo(sample).suffix()),
             sendAttachment ? TestFiles::read(workCopy) : QByteArray());
    // The temporary HTML file must be gone after the upload, whichever parts were sent.
    QCOMPARE(tree(m_temp), QStringList());
}

void TestAttachmentUpload::awkwardPathsReachTheServer()
{
    // Quotes and line breaks in a file name cannot end the part header they are in.
    const QString folder = m_folder.filePath("公文 \"草稿\"");
    QVERIFY(QDir().mkpath(folder));
    // The file name holds a double quote, a CR LF pair and text shaped like a header line.
    const QString workCopy = folder + "/a\"b\r\nX-Injected: 1 报告.doc";
    QVERIFY(QFile::copy(DocsFolder + "/sample.doc", workCopy));
    UploadRequest up = request(workCopy);
    up.sendHtml = false;

    const UploadResult result = uploadAttachment(up);
    QVERIFY2(result.ok(), qPrintable(result.error + QString::fromUtf8(result.answer)));
    const QList<QByteArray> parts = DemoServer::uploadParts(m_server.received("uploadfile.jsp"));
    // With no HTML part there are five parts (UserID, PSW, TrueName, TypeID, FileName), so index 4
    // is the file part.
    QCOMPARE(parts.size(), 5);
    // The expected filename is the path as ANSI bytes, with each quote written as %22, CR as %0D
    // and LF as %0A.
    const QByteArray shown = Ansi::fromUnicode(folder + "/a\"b\r\nX-Injected: 1 报告.doc")
                                 .replace("\"", "%22").replace("\r", "%0D").replace("\n", "%0A");
    QCOMPARE(parts[4], "file FileName: filename=\"" + shown + "\" type=\"application/msword\" size="
                           + QByteArray::number(QFileInfo(workCopy).size()));
    QCOMPARE(m_server.storedRecord(result.recordId).value("attachmentType").toString(), "application/msword");
}

// The work copy carries a stamp and a random suffix. attachmentShownPath replaces the filename the
// server sees, and the server stores the bytes of the copy under the shown name 2403121530.xls.
void TestAttachmentUpload::copyUnderItsOwnNameShowsTheCustomaryOne()
{
    const QString copy = m_folder.filePath("2403121530-Xy12Ab.xls");
    QVERIFY(QFile::copy(DocsFolder + "/sample.xls", copy));
    UploadRequest up = request(copy);
    up.sendHtml = false;
    up.attachmentShownPath = QStringLiteral("/home/user/docs/2403121530.xls");

    const UploadResult result = uploadAttachment(up);
    QVERIFY2(result.ok(), qPrintable(result.error + QString::fromUtf8(result.answer)));
    const QList<QByteArray> parts = DemoServer::uploadParts(m_server.received("uploadfile.jsp"));
    QCOMPARE(parts.size(), 5);
    QCOMPARE(parts[4], "file FileName: filename=\"/home/user/docs/2403121530.xls\" type=\"application/x-msexcel\" size="
                           + QByteArray::number(QFileInfo(copy).size()));
    const QString folder = m_server.uploadsDir() + '/' + QString::fromLatin1(result.recordId);
    QCOMPARE(TestFiles::read(folder + "/files/2403121530.xls"), TestFiles::read(copy));
}

// With a wrong digest the server answers without a record number, and the Skivara text adds the
// server's reason. In the noise row the empty skivaraText column skips the Skivara check.
void TestAttachmentUpload::serverAnswersNoNumber_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<QString>("skivaraText");
    QTest::newRow("wrong password") << QString() << QByteArray("0123456789abcdef0123456789abcdef")
                                    << QStringLiteral("文件上传返回值错误！上传失败：用户验证失败！");
    QTest::newRow("noise") << QStringLiteral("garbage") << ServerRequests::passwordDigest(QStringLiteral("demo"))
                           << QString();
}

void TestAttachmentUpload::serverAnswersNoNumber()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, digest);
    QFETCH(QString, skivaraText);
    if (!fault.isEmpty())
        QVERIFY(m_server.setFault("uploadfile.jsp", fault));
    UploadRequest up = request(DocsFolder + "/sample.doc");
    up.passwordDigest = digest;

    const UploadResult result = uploadAttachment(up);
    QCOMPARE(result.failure, UploadResult::Failure::BadAnswer);
    QVERIFY(result.recordId.isEmpty());
    // The Quillet text is the same for both rows, whatever the server answered.
    QCOMPARE(UploadTexts::failureText(result, UploadCaller::Quillet), QStringLiteral("文件上传返回值错误！"));
    if (!skivaraText.isEmpty())
        QCOMPARE(UploadTexts::failureText(result, UploadCaller::Skivara), skivaraText);
    QCOMPARE(tree(m_temp), QStringList());
}

void TestAttachmentUpload::postFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // A 500 answer gives an error that starts with the status line. The closed connection's empty
    // prefix matches any text, so for that row only a non-empty error is checked.
    QTest::newRow("HTTP 500") << "500" << "HTTP/1.1 500 ";
    QTest::newRow("connection closed") << "close" << "";
}

void TestAttachmentUpload::postFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QVERIFY(m_server.setFault("uploadfile.jsp", fault));

    const UploadResult result = uploadAttachment(request(DocsFolder + "/sample.doc"));
    QCOMPARE(result.failure, UploadResult::Failure::PostFailed);
    QVERIFY(result.recordId.isEmpty());
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(result.error.startsWith(message), qPrintable(result.error));
    // For Quillet the text is a fixed hint, then "\r", then the error itself.
    QCOMPARE(UploadTexts::failureText(result, UploadCaller::Quillet),
             QStringLiteral("当前OA服务器可能未更新，请与系统管理员联系！\r") + result.error);
    QCOMPARE(tree(m_temp), QStringList());
}

void TestAttachmentUpload::serverDown()
{
    // ClosedPort gives an address with nothing listening on it, and a port of 0 means it could not
    // get one. The connection is then refused, and the temp folder must still be left empty.
    const ClosedPort gone;
    QVERIFY(gone.port() != 0);
    UploadRequest up = request(DocsFolder + "/sample.doc");
    up.serverAddress = gone.address();

    const UploadResult result = uploadAttachment(up);
    QCOMPARE(result.failure, UploadResult::Failure::PostFailed);
    QVERIFY2(result.error.contains("refused", Qt::CaseInsensitive), qPrintable(result.error));
    QCOMPARE(tree(m_temp), QStringList());
}

QTEST_GUILESS_MAIN(TestAttachmentUpload)
#include "tst_attachment_upload.moc"

// The upload's rules that need no server: reading the answer, the content types,
// the two programs' failure texts, and the local failures that stop an upload before
// anything is sent (each leaving no HTML body behind).
#include "ansi_text.h"
#include "attachment_upload.h"
#include "mime_table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestUploadRules : public QObject
{
    Q_OBJECT

private slots:
    void recordNumber_data();
    void recordNumber();
    void mimeType_data();
    void mimeType();
    void failureTexts();
    void localFailuresSendNothing_data();
    void localFailuresSendNothing();
};

// readRecordNumber returns the trimmed answer text itself, not a reformatted number, so leading
// zeros and a sign survive. Any other answer yields an empty array.
void TestUploadRules::recordNumber_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("plain") << QByteArray("1234") << QByteArray("1234");
    QTest::newRow("line end and blanks") << QByteArray("  77\r\n") << QByteArray("77");
    QTest::newRow("leading zeros kept") << QByteArray("\t0042\n") << QByteArray("0042");
    QTest::newRow("zero") << QByteArray("0") << QByteArray("0");
    QTest::newRow("signed") << QByteArray("-5") << QByteArray("-5");
    // The bound is the largest 32-bit signed int: 2147483647 passes, and one more is refused.
    QTest::newRow("largest") << QByteArray("2147483647") << QByteArray("2147483647");
    QTest::newRow("too large") << QByteArray("2147483648") << QByteArray();
    QTest::newRow("empty") << QByteArray("\r\n") << QByteArray();
    // Only decimal digits count. Hex, a blank inside the digits, an error page or the server's
    // refusal text all give no record.
    QTest::newRow("hex") << QByteArray("0x1F") << QByteArray();
    QTest::newRow("inner blank") << QByteArray("12 34") << QByteArray();
    QTest::newRow("error page") << QByteArray("<html>500</html>") << QByteArray();
    QTest::newRow("server's refusal") << Ansi::fromUnicode(QStringLiteral("上传失败：用户验证失败！")) << QByteArray();
}

void TestUploadRules::recordNumber()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, record);
    QCOMPARE(readRecordNumber(answer), record);
}

// Matching uses the file name's extension, without case. The built-in table wins over the system's
// database, which only answers what the table lacks. Anything unknown falls back to octet-stream.
void TestUploadRules::mimeType_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("doc") << "/d/a.doc" << QByteArray("application/msword");
    QTest::newRow("DOC") << "/d/A.DOC" << QByteArray("application/msword");
    QTest::newRow("xls, built in before the system's") << "/d/a.xls" << QByteArray("application/x-msexcel");
    QTest::newRow("docx from the system")
        << "/d/a.docx" << QByteArray("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    QTest::newRow("txt") << "/d/notes.TXT" << QByteArray("text/plain");
    QTest::newRow("unknown") << "/d/a.zzqq" << QByteArray("application/octet-stream");
    QTest::newRow("no extension") << "/d/README" << QByteArray("application/octet-stream");
    // A dot in a folder name does not make an extension.
    QTest::newRow("dot in folder only") << "/d.doc/file" << QByteArray("application/octet-stream");
}

void TestUploadRules::mimeType()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    QCOMPARE(mimeTypeFor(path), type);
}

void TestUploadRules::failureTexts()
{
    // A failed post joins a fixed text and the network error with CR. For Skivara a third
    // CR-separated line with its close question follows.
    UploadResult post;
    post.failure = UploadResult::Failure::PostFailed;
    post.error = QStringLiteral("Connection refused");
    QCOMPARE(UploadTexts::failureText(post, UploadCaller::Quillet),
             QStringLiteral("当前OA服务器可能未更新，请与系统管理员联系！\rConnection refused"));
    QCOMPARE(UploadTexts::failureText(post, UploadCaller::Skivara),
             QStringLiteral("当前OA服务器可能未更新，请与系统管理员联系！\rConnection refused\r是否关闭当前程序？"));

    UploadResult bad;
    bad.failure = UploadResult::Failure::BadAnswer;
    // The server's answer arrives as code-page bytes. Only Skivara's text shows it, decoded, after
    // the fixed text.
    bad.answer = Ansi::fromUnicode(QStringLiteral("错误"));
    QCOMPARE(UploadTexts::failureText(bad, UploadCaller::Quillet), QStringLiteral("文件上传返回值错误！"));
    QCOMPARE(UploadTexts::failureText(bad, UploadCaller::Skivara), QStringLiteral("文件上传返回值错误！错误"));
    // The browser's No to its close question goes on to the bad-answer text with no answer.
    QCOMPARE(UploadTexts::badAnswerWithAnswer({}), QStringLiteral("文件上传返回值错误！"));

    UploadResult ok;
    // A result that has a record and no failure set produces no text.
    ok.recordId = "12";
    QVERIFY(UploadTexts::failureText(ok, UploadCaller::Quillet).isEmpty());
}

void TestUploadRules::localFailuresSendNothing_data()
{
    QTest::addColumn<bool>("attachmentMissing");
    QTest::addColumn<bool>("folderMissing");
    QTest::newRow("attachment missing") << true << false;
    QTest::newRow("temporary folder missing") << false << true;
}

void TestUploadRules::localFailuresSendNothing()
{
    QFETCH(bool, attachmentMissing);
    QFETCH(bool, folderMissing);
    QTemporaryDir folder;
    const QString temp = folder.filePath("temp");
    // The temporary folder is made only in the row where it should exist.
    QVERIFY(folderMissing || QDir().mkdir(temp));
    const QString document = folder.filePath("report.doc");
    // The document is written only when the row wants it present.
    if (!attachmentMissing) {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("content");
    }

    UploadRequest request;
    // Nothing may be sent: an address nobody listens on would fail differently.
    request.serverAddress = QStringLiteral("http://127.0.0.1:1/");
    request.userId = QStringLiteral("25");
    request.passwordDigest = "digest";
    request.filePath = document;
    request.displayName = QStringLiteral("report.doc");
    request.html = "<p>body</p>";
    request.sendHtml = true;
    request.sendAttachment = true;
    request.typeId = 4;
    request.tempFolder = temp;

    // Either missing piece is caught locally, before any connection is made, and is reported as a
    // LocalFile failure.
    const UploadResult result = uploadAttachment(request);
    QCOMPARE(result.failure, UploadResult::Failure::LocalFile);
    QVERIFY(result.recordId.isEmpty());
    // The error names whichever path was missing.
    QVERIFY(result.error.contains(attachmentMissing ? document : temp));
    // Quillet shows a local failure's error as it is, with no fixed text around it.
    QCOMPARE(UploadTexts::failureText(result, UploadCaller::Quillet), result.error);
    // Nothing may be left in an existing temporary folder after a local failure, the HTML body
    // included.
    if (!folderMissing)
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestUploadRules)
#include "tst_upload_rules.moc"

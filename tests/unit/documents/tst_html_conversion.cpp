// The steps around the office suite's export: the stale temporary file, reading the
// saved file back in the two programs' ways, the code page, lower case and clean-up,
// and what is left in the temporary folder. The export itself is a stand-in that
// writes a fixed saved page; the real office suite is driven by the system tests.
#include "ansi_text.h"
#include "html_conversion.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Writes a given page as the office suite would, or fails, from the event loop.
class StandInExporter : public DocumentExporter
{
public:
    // The bytes written as the saved page on success. If left empty, an empty file is written.
    QByteArray page;
    // When not empty, the export fails with this text as its message and writes no file.
    QString failure;
    // Lets a test show that the conversion stopped before any export began.
    int starts = 0;
    ExportFilter lastFilter = ExportFilter::Text;

    // Counts the call and records the filter, then hands the work to the event loop. The source
    // path is ignored. The result therefore always arrives later and never from inside start().
    void start(const QString &, const QString &htmlFile, ExportFilter filter) override
    {
        ++starts;
        lastFilter = filter;
        m_running = true;
        // A zero-delay timer runs this lambda on the next event-loop turn. That is why the test
        // can check that nothing has finished right after start() returns.
        QTimer::singleShot(0, this, [this, htmlFile] {
            m_running = false;
            if (!failure.isEmpty()) {
                finish({false, failure, {}, 0});
                return;
            }
            QFile file(htmlFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(page);
            file.close();
            finish({true, {}, {QStringLiteral("document_html_1.png")}, 0});
        });
    }
    // There is nothing to stop, because the work is a single queued timer call.
    void cancel() override {}
    bool isRunning() const override { return m_running; }

private:
    bool m_running = false;
};

// What LibreOffice writes, in small: UTF-8 declared in the head, CR LF line ends,
// tabs, office attributes in mixed case, spans, a picture and two tables.
const QByteArray SavedPage =
    "<!DOCTYPE html>\r\n<HTML>\r\n<head>\r\n\t<meta http-equiv=\"content-type\" content=\"text/html; "
    "charset=utf-8\"/>\r\n\t<title>Notice</title>\r\n</head>\r\n<body>\r\n"
    "<P class=MsoNormal>\xe4\xbc\x9a\xe8\xae\xae <SPAN lang=\"zh-CN\"><B>Bold</B></SPAN> \xf0\x9f\x98\x80</P>\r\n"
    "<IMG src=\"document_html_1.png\">\r\n"
    "<TABLE width=\"100%\">\r\n\t<tr><td>A</td></tr>\r\n</TABLE>\r\n<table border=1><tr><td>B</td></tr></table>\r\n"
    "</body>\r\n</html>\r\n";

// Only the ASCII bytes A to Z count as capitals.
bool hasUpperCaseLetter(const QByteArray &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

class TestHtmlConversion : public QObject
{
    Q_OBJECT

private slots:
    void exportFilterFollowsTheExtension_data();
    void exportFilterFollowsTheExtension();
    void programsReadTheSavedPageTheirWay_data();
    void programsReadTheSavedPageTheirWay();
    void staleTempFileThatCannotGoStopsTheConversion();
    void staleTempFileIsReplaced();
    void exportFailureLeavesNoFile();
    void codePage_data();
    void codePage();
};

// The choice rests only on the last suffix of the file name, matched without case. So a.doc.xls is
// a spreadsheet, but a.xlsx and a folder named a.xls are not.
void TestHtmlConversion::exportFilterFollowsTheExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("spreadsheet");
    QTest::newRow("xls") << "/d/a.xls" << true;
    QTest::newRow("mixed case") << "/d/a.XlS" << true;
    QTest::newRow("doc") << "/d/a.DOC" << false;
    QTest::newRow("xlsx") << "/d/a.xlsx" << false;
    QTest::newRow("no extension") << "/d/xls" << false;
    QTest::newRow("folder has the dot") << "/d/a.xls/b" << false;
    QTest::newRow("two dots") << "/d/a.doc.xls" << true;
}

void TestHtmlConversion::exportFilterFollowsTheExtension()
{
    QFETCH(QString, path);
    QFETCH(bool, spreadsheet);
    QCOMPARE(exportFilterFor(path) == ExportFilter::Spreadsheet, spreadsheet);
}

void TestHtmlConversion::programsReadTheSavedPageTheirWay_data()
{
    QTest::addColumn<bool>("skivara");
    QTest::addColumn<bool>("cleanUp");
    QTest::newRow("Quillet") << false << false;
    QTest::newRow("Quillet, clean") << false << true;
    QTest::newRow("Skivara") << true << false;
    QTest::newRow("Skivara, clean") << true << true;
}

void TestHtmlConversion::programsReadTheSavedPageTheirWay()
{
    QFETCH(bool, skivara);
    QFETCH(bool, cleanUp);
    QTemporaryDir folder;
    StandInExporter exporter;
    exporter.page = SavedPage;
    ConvertOptions options = skivara ? ConvertOptions::forSkivara(cleanUp) : ConvertOptions::forQuillet(cleanUp);
    // The program's own temporary file name is kept, but the file is moved into this test's
    // folder. The final existence check then sees only this run's file.
    options.tempFile = folder.filePath(QFileInfo(options.tempFile).fileName());

    HtmlConversion conversion(exporter);
    QSignalSpy finished(&conversion, &HtmlConversion::finished);
    // The upper-case .XLS suffix must still pick the spreadsheet filter, as checked below.
    conversion.start(folder.filePath("Report.XLS"), options);
    QCOMPARE(finished.count(), 0); // never from inside start()
    const ConvertResult result = conversion.waitForFinished();
    QCOMPARE(finished.count(), 1);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(exporter.lastFilter, ExportFilter::Spreadsheet);
    QCOMPARE(result.pictures, QStringList{"document_html_1.png"});

    const QByteArray &html = result.html;
    // Every capital is lowered, in tags, attributes and text alike, including Notice and Bold.
    QVERIFY2(!hasUpperCaseLetter(html), html.constData());
    // The UTF-8 text ends up in the code page. A character the code page lacks becomes a decimal
    // entity.
    QVERIFY(html.contains(Ansi::fromUnicode(QStringLiteral("会议"))));
    QVERIFY(html.contains("&#128512;"));
    QVERIFY(result.hasPictureTag());
    // Traced through the expected prefixes: Quillet turns the CR LF after the doctype into a lone
    // CR, while Skivara turns it into two blanks. The CR LF plus tab before meta becomes CR plus
    // tab for Quillet and three blanks for Skivara.
    QVERIFY(!html.contains('\n'));
    QCOMPARE(html.contains('\r'), !skivara);
    QCOMPARE(html.contains('\t'), !skivara);
    if (!cleanUp) {
        QVERIFY(html.startsWith(skivara ? QByteArray("<!doctype html>  <html>  <head>   <meta")
                                        : QByteArray("<!doctype html>\r<html>\r<head>\r\t<meta")));
    }

    if (cleanUp) {
        // Clean-up drops the html, meta and title tags, the opening spans and the office class
        // attribute. Closing span tags are kept.
        for (const char *gone : {"<html", "<meta", "<title>", "<span", "class=msonormal"})
            QVERIFY2(!html.contains(gone), gone);
        QVERIFY(html.contains("</span>"));
        // Only the first table gets the id, inserted right after its tag name, which leaves two
        // blanks before it. The second table keeps its tag as written.
        QCOMPARE(html.count(" id=dat "), 1);
        QVERIFY(html.indexOf("<table  id=dat width=") < html.indexOf("<table border=1>"));
    } else {
        // Without clean-up the head survives. Its declaration is rewritten to the code page and
        // its text is lower-cased.
        QVERIFY(html.contains("charset=gbk"));
        QVERIFY(html.contains("<title>notice</title>"));
        QVERIFY(html.contains("<span lang=\"zh-cn\">"));
        QVERIFY(!html.contains("id=dat"));
    }
    // The link tool keeps its file until the next conversion; the browser deletes it.
    QCOMPARE(QFileInfo::exists(options.tempFile), !skivara);
}

void TestHtmlConversion::staleTempFileThatCannotGoStopsTheConversion()
{
    QTemporaryDir folder;
    const QString tempFile = folder.filePath("ddddd.html");
    // The temporary file's path is made a directory with something inside it, so deleting it
    // fails.
    QVERIFY(QDir().mkpath(tempFile + "/inside"));
    StandInExporter exporter;
    ConvertOptions options = ConvertOptions::forQuillet(true);
    options.tempFile = tempFile;

    // convertToHtml is the blocking form. The stale-file check runs before the exporter, which is
    // why starts stays at zero.
    const ConvertResult result = convertToHtml(exporter, folder.filePath("a.doc"), options);
    QCOMPARE(result.failure, ConvertResult::Failure::StaleTempFile);
    // The message puts the full path between two fixed texts.
    QCOMPARE(result.message, QStringLiteral("系统临时文件") + tempFile + QStringLiteral("不能删除！"));
    QVERIFY(result.html.isEmpty());
    QCOMPARE(exporter.starts, 0);
}

void TestHtmlConversion::staleTempFileIsReplaced()
{
    QTemporaryDir folder;
    ConvertOptions options = ConvertOptions::forQuillet(false);
    options.tempFile = folder.filePath("ddddd.html");
    QFile stale(options.tempFile);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // The capitals in the stale content set it apart from the fresh page once everything is
    // lower-cased. Only the fresh page may come back.
    stale.write("<p>STALE</p>");
    stale.close();
    StandInExporter exporter;
    exporter.page = "<p>Fresh</p>";

    const ConvertResult result = convertToHtml(exporter, folder.filePath("a.doc"), options);
    QVERIFY(result.ok());
    QCOMPARE(result.html, QByteArray("<p>fresh</p>"));
}

void TestHtmlConversion::exportFailureLeavesNoFile()
{
    QTemporaryDir folder;
    ConvertOptions options = ConvertOptions::forSkivara(true);
    options.tempFile = folder.filePath("mivoweb.html");
    StandInExporter exporter;
    exporter.failure = QStringLiteral("不能转换");

    const ConvertResult result = convertToHtml(exporter, folder.filePath("a.doc"), options);
    QCOMPARE(result.failure, ConvertResult::Failure::Export);
    // The exporter's text comes through unchanged as the message.
    QCOMPARE(result.message, QStringLiteral("不能转换"));
    QVERIFY(result.html.isEmpty());
    // After a failed export no page and no picture remains in the folder, hidden files included.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestHtmlConversion::codePage_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QByteArray>("expected");
    // The expected code-page bytes come from the same routine the production code uses.
    const QByteArray gbkMeeting = Ansi::fromUnicode(QStringLiteral("会议"));
    // Conversion happens only when the declaration says UTF-8, in any case. The declared value
    // becomes gbk, and the trailing ? stays a plain byte.
    QTest::newRow("utf-8 declared")
        << QByteArray("<meta content=\"text/html; charset=UTF-8\"><p>\xe4\xbc\x9a\xe8\xae\xae\xe2\x82\xac\xf0\x9f\x98\x80?</p>")
        << "<meta content=\"text/html; charset=gbk\"><p>" + gbkMeeting + "\x80&#128512;?</p>";
    // Quotes around the old value are kept around the new one.
    QTest::newRow("quoted declaration")
        << QByteArray("<meta charset=\"utf-8\"/>\xe4\xbc\x9a\xe8\xae\xae")
        << "<meta charset=\"gbk\"/>" + gbkMeeting;
    // Any declared code page other than UTF-8 leaves both the bytes and the declaration untouched.
    QTest::newRow("gbk declared") << "<meta charset=gb2312>" + gbkMeeting << "<meta charset=gb2312>" + gbkMeeting;
    QTest::newRow("nothing declared") << gbkMeeting << gbkMeeting;
    // Only a meta declaration counts. The same words in body text convert nothing, so the UTF-8
    // bytes pass through unchanged.
    QTest::newRow("declaration in the body only")
        << QByteArray("<body><p>charset=utf-8</p>\xe4\xbc\x9a") << QByteArray("<body><p>charset=utf-8</p>\xe4\xbc\x9a");
}

void TestHtmlConversion::codePage()
{
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, expected);
    QCOMPARE(htmlToAnsi(saved), expected);
}

QTEST_GUILESS_MAIN(TestHtmlConversion)
#include "tst_html_conversion.moc"

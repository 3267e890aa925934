/*
 * Tests byte-level HTML cleanup. Four helpers each edit a byte array in place, and cleanUpHtml
 * applies such steps to a whole saved document. The row tables pin each helper's scanning rules,
 * such as where a search resumes, what an unclosed range keeps and how empty arguments behave. The
 * last two tests run cleanUpHtml on long and on random input and bound how much it may grow.
 */
#include "html_cleanup.h"

#include <QRandomGenerator>
#include <QTest>

class TestHtmlCleanup : public QObject
{
    Q_OBJECT

private slots:
    void replaceAll_data();
    void replaceAll();
    void stripRanges_data();
    void stripRanges();
    void removeSpanTags_data();
    void removeSpanTags();
    void markFirstTable_data();
    void markFirstTable();
    void officeDocument();
    void cleanUpCases_data();
    void cleanUpCases();
    void longTextOverItsWholeLength();
    void anyBytesEnd();
};

void TestHtmlCleanup::replaceAll_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("expected");
    // The search resumes behind each inserted text. Of three CRLFs, the first two are replaced by
    // one, and the two CRLFs that result are not searched again.
    QTest::newRow("produced text not searched again") << QByteArray("a\r\n\r\n\r\nb") << QByteArray("\r\n\r\n")
                                                      << QByteArray("\r\n") << QByteArray("a\r\n\r\nb");
    // "aaa" matches "aa" once at the start; the lone 'a' left has no match, giving "ba".
    QTest::newRow("left to right, no overlap") << QByteArray("aaa") << QByteArray("aa") << QByteArray("b")
                                               << QByteArray("ba");
    // A replacement that holds the find text is not searched again, so the call ends.
    QTest::newRow("replacement holds the find") << QByteArray("xax") << QByteArray("a") << QByteArray("aa")
                                                << QByteArray("xaax");
    QTest::newRow("delete") << QByteArray("<p class=msonormal>") << QByteArray("class=msonormal") << QByteArray()
                            << QByteArray("<p >");
    QTest::newRow("not found") << QByteArray("abc") << QByteArray("x") << QByteArray("y") << QByteArray("abc");
    // An empty find changes nothing instead of matching everywhere.
    QTest::newRow("empty find") << QByteArray("abc") << QByteArray() << QByteArray("y") << QByteArray("abc");
    QTest::newRow("empty text") << QByteArray() << QByteArray("a") << QByteArray("b") << QByteArray();
    // Back-to-back matches covering the whole text delete all of it.
    QTest::newRow("whole text") << QByteArray("abab") << QByteArray("ab") << QByteArray() << QByteArray();
}

void TestHtmlCleanup::replaceAll()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, expected);
    ::replaceAll(text, find, replacement);
    QCOMPARE(text, expected);
}

void TestHtmlCleanup::stripRanges_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QByteArray>("expected");
    // Each range from a start text through the next end text goes, and the rest is trimmed of
    // outer whitespace.
    QTest::newRow("ranges go, text stays") << QByteArray("a<meta x>b<meta y>c") << QByteArray("<meta")
                                           << QByteArray(">") << QByteArray("abc");
    QTest::newRow("trimmed") << QByteArray(" \r\n<html lang=x>\r\nbody ") << QByteArray("<html") << QByteArray(">")
                             << QByteArray("body");
    // The end is searched from the second byte after the start text. The '>' right after '<span'
    // is passed over, so the range runs to the '>' of '</span>' and leaves "!".
    QTest::newRow("the byte after start is skipped") << QByteArray("<span>text</span>!") << QByteArray("<span")
                                                     << QByteArray(">") << QByteArray("!");
    // Here the byte after '<span' is a blank, so the first '>' closes the range.
    QTest::newRow("attributes: only the tag") << QByteArray("<span class=x>text</span>") << QByteArray("<span")
                                              << QByteArray(">") << QByteArray("text</span>");
    // The '-->' beginning right after '<!--' is skipped the same way; the range ends at the next
    // '-->', leaving "b".
    QTest::newRow("end right after start is skipped too") << QByteArray("<!---->a-->b") << QByteArray("<!--")
                                                          << QByteArray("-->") << QByteArray("b");
    // The first range swallows the nested '<!--' and ends at '-->'. The last start finds no end,
    // so it and all after it stay.
    QTest::newRow("unclosed: rest stays") << QByteArray("a<!--b<!--c-->d<!--e") << QByteArray("<!--")
                                          << QByteArray("-->") << QByteArray("ad<!--e");
    // A start text at the very end has nothing after it and stays.
    QTest::newRow("unclosed at the very end") << QByteArray("abc<span") << QByteArray("<span") << QByteArray(">")
                                              << QByteArray("abc<span");
    // The only byte after the start text is the one skipped, so no end is found and the text
    // stays.
    QTest::newRow("start one byte before the end") << QByteArray("abc<span>") << QByteArray("<span")
                                                   << QByteArray(">") << QByteArray("abc<span>");
    // Without a start text, only the trimming applies.
    QTest::newRow("no start") << QByteArray(" plain ") << QByteArray("<xml>") << QByteArray("</xml>")
                              << QByteArray("plain");
    // With an empty end, the range is the start text plus the skipped byte, so "<x" goes from
    // "a<xy>b".
    QTest::newRow("empty end text ends the range at once") << QByteArray("a<xy>b") << QByteArray("<")
                                                           << QByteArray() << QByteArray("ay>b");
    // An empty start text removes nothing but the outer blanks.
    QTest::newRow("empty start text") << QByteArray(" a ") << QByteArray() << QByteArray(">") << QByteArray("a");
    QTest::newRow("empty") << QByteArray() << QByteArray("<html") << QByteArray(">") << QByteArray();
}

void TestHtmlCleanup::stripRanges()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QFETCH(QByteArray, expected);
    ::stripRanges(text, start, end);
    QCOMPARE(text, expected);
}

void TestHtmlCleanup::removeSpanTags_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Opening tags go through their first '>', closing '</span>' tags stay, and the outer blanks
    // are kept.
    QTest::newRow("tags only") << QByteArray(" <span>a</span><span x=1>b ") << QByteArray(" a</span>b ");
    // Unlike stripRanges, the '>' right after '<span' closes the tag, so one '>' is left.
    QTest::newRow("nothing skipped") << QByteArray("<span>>") << QByteArray(">");
    // An opening tag with no '>' at the end stays.
    QTest::newRow("unclosed tail stays") << QByteArray("a<span>b<span c") << QByteArray("ab<span c");
    QTest::newRow("none") << QByteArray("</span>") << QByteArray("</span>");
}

void TestHtmlCleanup::removeSpanTags()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    ::removeSpanTags(text);
    QCOMPARE(text, expected);
}

void TestHtmlCleanup::markFirstTable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // The first '<table ' gets ' id=dat ' inserted after its blank, giving two blanks before id;
    // later tables stay.
    QTest::newRow("first of two") << QByteArray("<table border=1><tr></tr></table><table border=0>")
                                  << QByteArray("<table  id=dat border=1><tr></tr></table><table border=0>");
    // '<table>' has no blank after the name and is passed over, so the second tag is the one
    // marked.
    QTest::newRow("needs the blank") << QByteArray("<table><table x>") << QByteArray("<table><table  id=dat x>");
    // '<tables>' has no blank after the name, so nothing is marked.
    QTest::newRow("none") << QByteArray("<tables>") << QByteArray("<tables>");
}

void TestHtmlCleanup::markFirstTable()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    ::markFirstTable(text);
    QCOMPARE(text, expected);
}

void TestHtmlCleanup::officeDocument()
{
    const QByteArray saved =
        "<html xmlns:v=\"urn:schemas-microsoft-com:vml\">\r\n"
        "<head>\r\n"
        "<meta http-equiv=content-type content=\"text/html; charset=gb2312\">\r\n"
        "<title>report</title>\r\n"
        "<!--[if gte mso 9]><xml>\r\n <o:documentproperties>x</o:documentproperties>\r\n</xml><![endif]-->\r\n"
        "<style>\r\n<!--\r\np.msonormal {margin:0}\r\n-->\r\n</style>\r\n"
        "</head>\r\n"
        "\r\n"
        "<body lang=zh-cn>\r\n"
        "<p class=msonormal><span lang=en-us>hello</span></p>\r\n"
        "<p class=msonormal><span>gone</span> <b style='mso-bidi-font-weight:normal'>kept</b></p>\r\n"
        "<![if !supportemptyparas]>&nbsp;<![endif]>\r\n"
        "<table class=msotablegrid border=1>\r\n<tr><td>1</td></tr></table>\r\n"
        "<table border=0><tr><td>2</td></tr></table>\r\n"
        "</body>\r\n"
        "\r\n"
        "</html>\r\n";
    // Everything before <style> goes, along with the comment inside <style> and the conditional
    // markers. class=msonormal and the mso style attribute are cut out, leaving their blanks.
    // Opening span tags go while closing ones stay, the first table is marked, and the output ends
    // at </body>.
    QCOMPARE(cleanUpHtml(saved), QByteArray("<style>\r\n</style>\r\n\r\n"
                                            "<body lang=zh-cn>\r\n"
                                            "<p >hello</span></p>\r\n"
                                            "<p > <b >kept</b></p>\r\n"
                                            "&nbsp;\r\n"
                                            "<table  id=dat  border=1>\r\n<tr><td>1</td></tr></table>\r\n"
                                            "<table border=0><tr><td>2</td></tr></table>\r\n"
                                            "</body>"));
}

void TestHtmlCleanup::cleanUpCases_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty stays empty") << QByteArray() << QByteArray();
    // Cutting the class leaves the blank that stood before it.
    QTest::newRow("blank paragraph tag") << QByteArray("<p class=msonormal>x</p>") << QByteArray("<p >x</p>");
    // Without a table, nothing is inserted.
    QTest::newRow("no table, no identifier") << QByteArray("<p>x</p>") << QByteArray("<p>x</p>");
    // Bytes above 0x7F are left as they are.
    QTest::newRow("gbk text untouched") << QByteArray("<p>\xcd\xa8\xd6\xaa</p>") << QByteArray("<p>\xcd\xa8\xd6\xaa</p>");
    // An unclosed comment keeps itself and all that follows it.
    QTest::newRow("unclosed comment keeps the rest") << QByteArray("<p>a</p><!--b<p>c</p>")
                                                     << QByteArray("<p>a</p><!--b<p>c</p>");
    // A span tag cut off before its '>' stays.
    QTest::newRow("truncated span") << QByteArray("<p>a<span lang=") << QByteArray("<p>a<span lang=");
}

void TestHtmlCleanup::cleanUpCases()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(cleanUpHtml(text), expected);
}

void TestHtmlCleanup::longTextOverItsWholeLength()
{
    // Each unit ends in a blank line and has one span tag and one class, so the counts show
    // whether every unit was cleaned.
    const QByteArray unit = "<p class=msonormal><span lang=en-us>word</span></p>\r\n\r\n";
    const QByteArray text = unit.repeated(5000); // far beyond 65,535 bytes
    const QByteArray cleaned = cleanUpHtml(text);
    QCOMPARE(cleaned.count("<span"), 0);
    QCOMPARE(cleaned.count("msonormal"), 0);
    // Closing tags are kept, so each of the 5000 words still has its '</span>'.
    QCOMPARE(cleaned.count("word</span>"), 5000);
    // The blank line after each unit is cut to a single CRLF.
    QCOMPARE(cleaned.count("\r\n\r\n"), 0);
}

void TestHtmlCleanup::anyBytesEnd()
{
    QRandomGenerator random(3);
    // The pieces are the start and end texts the cleanup looks for, drawn at random so that ranges
    // open, close and nest in any order.
    const char pieces[][8] = {"<span", ">", "<!--", "-->", "<![", "]>", "<xml>", "</xml>", "\r\n", "a", "<html"};
    QByteArray mixed;
    while (mixed.size() < 1024 * 1024)
        mixed += pieces[random.bounded(int(std::size(pieces)))];
    // Growth is bounded by 8 bytes, the length of the ' id=dat ' that marks a table.
    QVERIFY(cleanUpHtml(mixed).size() <= mixed.size() + 8);
    QByteArray noise(1024 * 1024, '\0');
    for (char &c : noise)
        c = char(random.bounded(256));
    QVERIFY(cleanUpHtml(noise).size() <= noise.size() + 8);
    // A megabyte of '<' contains none of the start texts used above in full and must come back as
    // it was.
    QCOMPARE(cleanUpHtml(QByteArray(1024 * 1024, '<')), QByteArray(1024 * 1024, '<'));
}

QTEST_GUILESS_MAIN(TestHtmlCleanup)
#include "tst_html_cleanup.moc"

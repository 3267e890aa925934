/*
 * Tests the Ansi helpers that convert between QString and GBK bytes and that change case in or
 * trim such bytes. Each round-trip row is checked in both directions, so every pair must encode
 * and decode exactly. The case rows feed the same input to lowerCase, upperCase and
 * lowerCaseInPlace. They are built so that only single-byte A..Z and a..z may change, while both
 * bytes of a double-byte character stay.
 */
#include "ansi_text.h"

#include <QTest>

class TestAnsiText : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void unencodableBecomesQuestionMark();
    void invalidBytesDoNotCrash();
    void caseChanges_data();
    void caseChanges();
    void caseChangesKeepChinese_data();
    void caseChangesKeepChinese();
    void trimmed_data();
    void trimmed();
};

void TestAnsiText::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("gbk");
    QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("abc");
    QTest::newRow("chinese") << QStringLiteral("提示") << QByteArray("\xcc\xe1\xca\xbe");
    // The single byte 0x80 must map to this one character and back, so here it is a complete
    // character, not a lead byte.
    QTest::newRow("euro sign of code page 936") << QStringLiteral("€") << QByteArray("\x80");
    // QString compares a null and an empty string as equal, so this row only checks that nothing
    // maps to nothing.
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestAnsiText::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, gbk);
    QCOMPARE(Ansi::fromUnicode(text), gbk);
    QCOMPARE(Ansi::toUnicode(gbk), text);
}

void TestAnsiText::unencodableBecomesQuestionMark()
{
    // The emoji is two UTF-16 units yet gives a single '?', so "a😀b" of four units becomes the
    // three bytes "a?b".
    QCOMPARE(Ansi::fromUnicode(QStringLiteral("a😀b")), QByteArray("a?b"));
}

void TestAnsiText::invalidBytesDoNotCrash()
{
    // All 256 byte values in order, so the input mixes lone lead bytes, trail bytes and arbitrary
    // pairs.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    bytes += '\xcc'; // half a character at the end
    const QString text = Ansi::toUnicode(bytes);
    // Byte 0 decodes to QChar(0) instead of ending the text, so decoding goes by the array's size.
    QVERIFY(text.startsWith(QChar(0)));
    // Only a lower bound for the 257 bytes, since the exact count depends on how bytes pair up and
    // how invalid ones are replaced.
    QVERIFY(text.size() > 100);
}

void TestAnsiText::caseChanges_data()
{
    QTest::addColumn<QByteArray>("mixed");
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("upper");
    QTest::newRow("letters") << QByteArray("AbC.xLs") << QByteArray("abc.xls") << QByteArray("ABC.XLS");
    // '@' and '[' lie just outside A..Z, and '`' and '{' just outside a..z, so none of them
    // changes.
    QTest::newRow("only A to Z change") << QByteArray("@[`{ 09") << QByteArray("@[`{ 09")
                                        << QByteArray("@[`{ 09");
    // A double-byte character never changes, also when its second byte lies in A..Z.
    QTest::newRow("second byte in A..Z") << QByteArray("\x81\x41") << QByteArray("\x81\x41")
                                         << QByteArray("\x81\x41");
    QTest::newRow("second byte in a..z") << QByteArray("\x81\x61") << QByteArray("\x81\x61")
                                         << QByteArray("\x81\x61");
    // Lower-casing turns P and X into p and x. The trail bytes 0x46 and 0x57, which are 'F' and
    // 'W' in ASCII, follow a lead byte and stay.
    QTest::newRow("letters around characters")
        << QByteArray("<P>\xe9\x46X\x8c\x57</P>") << QByteArray("<p>\xe9\x46x\x8c\x57</p>")
        << QByteArray("<P>\xe9\x46X\x8c\x57</P>");
    // 0x80 is not a lead byte, so the 'A' after it is a letter of its own and becomes 'a'.
    QTest::newRow("euro sign is one byte") << QByteArray("\x80" "A") << QByteArray("\x80" "a")
                                           << QByteArray("\x80" "A");
    // A lead byte with no second byte at the end is kept as it is.
    QTest::newRow("lead byte at the end") << QByteArray("A\xe9") << QByteArray("a\xe9")
                                          << QByteArray("A\xe9");
    // With the high bit masked off these bytes would be 'A' and 'a', so the helpers must compare
    // whole byte values.
    QTest::newRow("high bytes untouched") << QByteArray("\xc1\xe1") << QByteArray("\xc1\xe1")
                                          << QByteArray("\xc1\xe1");
}

void TestAnsiText::caseChanges()
{
    QFETCH(QByteArray, mixed);
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, upper);
    QCOMPARE(Ansi::lowerCase(mixed), lower);
    QCOMPARE(Ansi::upperCase(mixed), upper);
    // A copy is needed because lowerCaseInPlace changes its argument; its result must match what
    // lowerCase returned.
    QByteArray inPlace = mixed;
    Ansi::lowerCaseInPlace(inPlace);
    QCOMPARE(inPlace, lower);
}

void TestAnsiText::caseChangesKeepChinese_data()
{
    QTest::addColumn<QString>("text");
    // Characters whose second GBK byte lies in A..Z or a..z, each in a sentence with ASCII.
    for (const char *chars : {"镕", "學", "種", "現", "關", "長", "員", "業", "朱镕基 學習"})
        QTest::newRow(chars) << QString::fromUtf8(chars);
}

void TestAnsiText::caseChangesKeepChinese()
{
    QFETCH(QString, text);
    // Wrapping the text in ASCII tags puts letters that must change right next to the double-byte
    // characters. Comparing after decoding checks the characters, not particular bytes.
    const QByteArray gbk = Ansi::fromUnicode(QStringLiteral("<B>") + text + QStringLiteral("</B>"));
    QCOMPARE(Ansi::toUnicode(Ansi::lowerCase(gbk)), QStringLiteral("<b>") + text + QStringLiteral("</b>"));
    QCOMPARE(Ansi::toUnicode(Ansi::upperCase(gbk)), QStringLiteral("<B>") + text + QStringLiteral("</B>"));
}

void TestAnsiText::trimmed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Control bytes go along with blanks, while the blank between a and b stays.
    QTest::newRow("blanks and controls") << QByteArray("\x01 a b\t\r\n") << QByteArray("a b");
    // The explicit size 4 keeps both zero bytes in the array, so trimming has to remove them.
    QTest::newRow("zero bytes") << QByteArray("ab\0\0", 4) << QByteArray("ab");
    QTest::newRow("only blanks") << QByteArray(" \t ") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Bytes above 0x7F are not whitespace and stay, so they must not be taken as negative values
    // below the blank.
    QTest::newRow("high bytes stay") << QByteArray("\xa1\xa1") << QByteArray("\xa1\xa1");
}

void TestAnsiText::trimmed()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(Ansi::trimmed(text), expected);
}

QTEST_GUILESS_MAIN(TestAnsiText)
#include "tst_ansi_text.moc"

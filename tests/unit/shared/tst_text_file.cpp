/*
 * Checks the two readers from text_file.h on real files in a temporary directory. readTextFile
 * splits lines at CR LF or a lone CR, rejoins them with CR, trims both ends and stops at Ctrl+Z.
 * readWholeFile returns the bytes untouched. Both give an empty optional when the file cannot be
 * read.
 */
#include "text_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    void readTextFile_data();
    void readTextFile();
    void readWholeFile();
    void missingFile();

private:
    QString write(const QByteArray &bytes);
    QTemporaryDir m_dir;
};

QString TestTextFile::write(const QByteArray &bytes)
{
    // Every call overwrites the same file; qFatal ends the whole run, since no result would mean
    // anything without the file.
    const QString path = m_dir.filePath(QStringLiteral("ddddd.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

void TestTextFile::readTextFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("CR LF lines joined by CR") << QByteArray("<p>\r\na\r\nb\r\n") << QByteArray("<p>\ra\rb");
    // A lone LF is not a line break for readTextFile, so it stays inside the line.
    QTest::newRow("lone LF stays in the line") << QByteArray("a\nb\r\nc") << QByteArray("a\nb\rc");
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb") << QByteArray("a\rb");
    QTest::newRow("blank lines kept inside") << QByteArray("a\r\n\r\nb") << QByteArray("a\r\rb");
    // Leading and trailing blank lines are dropped, along with spaces and tabs at both ends.
    QTest::newRow("trimmed at both ends") << QByteArray("\r\n  \ta \r\n\r\n") << QByteArray("a");
    // Everything from the 0x1A byte on is discarded, including the rest of the line it sits in.
    QTest::newRow("Ctrl+Z ends the file") << QByteArray("a\r\nb\x1A\r\nc") << QByteArray("a\rb");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Non-ASCII bytes pass through with no conversion.
    QTest::newRow("gbk bytes") << QByteArray("\xcd\xa8\xd6\xaa") << QByteArray("\xcd\xa8\xd6\xaa");
    QTest::newRow("zero bytes kept inside") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
}

void TestTextFile::readTextFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    // value_or turns a failed read into a text no row expects, so a failure shows up as a
    // mismatch.
    QCOMPARE(::readTextFile(write(bytes)).value_or("<failed>"), text);
}

void TestTextFile::readWholeFile()
{
    const QByteArray bytes("\r\n a\x1A\nb\0", 8);
    QCOMPARE(::readWholeFile(write(bytes)).value_or("<failed>"), bytes);
    const QByteArray big(3 * 1024 * 1024, 'x');
    // A 3 MB file is read in full by both functions.
    QCOMPARE(::readWholeFile(write(big))->size(), big.size());
    QCOMPARE(::readTextFile(write(big))->size(), big.size());
}

void TestTextFile::missingFile()
{
    QVERIFY(!::readTextFile(m_dir.filePath(QStringLiteral("none.html"))));
    QVERIFY(!::readWholeFile(m_dir.filePath(QStringLiteral("none.html"))));
    // A directory path fails just as a missing file does.
    QVERIFY(!::readWholeFile(m_dir.path())); // a directory
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_text_file.moc"

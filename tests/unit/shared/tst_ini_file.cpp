/*
 * Checks IniFile against exact file bytes: how values are found and parsed, how a write edits the
 * text in place, and how save() handles permissions, encodings and failure. Each test function
 * gets a fresh scratch file from init(). writeFile() puts raw bytes in it and returns its path for
 * the IniFile constructor, and readFile() returns what a save left so it can be compared byte for
 * byte. Many tests write through one IniFile and then read through a second one on the same path,
 * so a value only counts when it survives a save and a fresh parse. The last tests cover UTF-16
 * and UTF-8 marked files and the removal of temporary copies that a killed save leaves beside the
 * file.
 */
#include "ini_file.h"
#include "scratch_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

// Qt Test runs each private slot as a test function, and a slot named X_data supplies the rows
// that X runs once per row.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function, so each one starts from its own scratch file
    // and m_path names it.
    void init();
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void write_data();
    void write();
    void writeKeepsUnchangedFileUnmodified();
    void saveSetsPermissions();
    void saveKeepsExistingPermissions();
    void saveFailsWhereNoFileCanBe();
    void badInputNeverBreaksReading_data();
    void badInputNeverBreaksReading();
    void sectionNamesSurviveSaves_data();
    void sectionNamesSurviveSaves();
    void utf16FileStaysUtf16();
    void utf16FileThatCannotBeKeptIsNotWritten_data();
    void utf16FileThatCannotBeKeptIsNotWritten();
    void leftoverSavesAreRemoved();
    void utf8MarkIsKept();

private:
    // Replaces the whole scratch file with the given bytes. A failed write stops the run through
    // qFatal, because every check after it would be meaningless. The path is returned so the call
    // can sit inside an IniFile constructor.
    QString writeFile(const QByteArray &bytes)
    {
        if (!m_file->write(bytes))
            qFatal("cannot write the test file");
        return m_path;
    }
    // Raw bytes, so line ends, marks and encodings are compared exactly.
    QByteArray readFile() const { return m_file->read(); }

    // Replaced with a new object in init(), which destroys the previous test's file object.
    std::unique_ptr<ScratchFile> m_file;
    // Cached from m_file so tests can open extra IniFile objects on the same file.
    QString m_path;
};

void TestIniFile::init()
{
    m_file = std::make_unique<ScratchFile>(QStringLiteral("test.ini"));
    QVERIFY(m_file->isValid());
    m_path = m_file->path();
}

void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    // One file with CRLF line ends serves most rows: blanks around a name and a value, a paired
    // and an unpaired quote, an empty value, a ';' line, and a second section holding the same
    // key.
    const QByteArray basic = "[System]\r\nUserNo=alice\r\n  Spaced  =  some value  \r\n"
                             "quoted=\"a b\"\r\nhalf=\"a b\r\nempty=\r\n;hidden=1\r\n"
                             "[other]\r\nUserNo=bob\r\n";
    QTest::newRow("exact") << basic << QByteArray("System") << QByteArray("UserNo") << QByteArray("alice");
    QTest::newRow("names without regard to case") << basic << QByteArray("SYSTEM") << QByteArray("userno")
                                                  << QByteArray("alice");
    QTest::newRow("blanks around name and value") << basic << QByteArray("system") << QByteArray("spaced")
                                                  << QByteArray("some value");
    QTest::newRow("quotes dropped") << basic << QByteArray("system") << QByteArray("quoted") << QByteArray("a b");
    // Quotes are dropped only as a pair; a lone leading quote stays part of the value.
    QTest::newRow("single quote kept") << basic << QByteArray("system") << QByteArray("half")
                                       << QByteArray("\"a b");
    QTest::newRow("empty value") << basic << QByteArray("system") << QByteArray("empty") << QByteArray("");
    // Asking for ";hidden" gives the default, so a line starting with ';' is skipped rather than
    // read as a key with that name.
    QTest::newRow("comment line is no key") << basic << QByteArray("system") << QByteArray(";hidden")
                                            << QByteArray("<default>");
    QTest::newRow("other section") << basic << QByteArray("other") << QByteArray("userno") << QByteArray("bob");
    QTest::newRow("missing key") << basic << QByteArray("other") << QByteArray("psw") << QByteArray("<default>");
    QTest::newRow("missing section") << basic << QByteArray("menu") << QByteArray("userno")
                                     << QByteArray("<default>");
    QTest::newRow("LF line ends") << QByteArray("[a]\nk=1\n[b]\nk=2") << QByteArray("b") << QByteArray("k")
                                  << QByteArray("2");
    // k and K are one key because names ignore case, and the first line wins.
    QTest::newRow("duplicate key: first counts") << QByteArray("[a]\r\nk=1\r\nK=2\r\n") << QByteArray("a")
                                                 << QByteArray("k") << QByteArray("1");
    // The second header [A] is the same section and is ignored whole, so j, which only that header
    // holds, is not found.
    QTest::newRow("duplicate section: first counts")
        << QByteArray("[a]\r\nk=1\r\n[A]\r\nk=2\r\nj=3\r\n") << QByteArray("a") << QByteArray("j")
        << QByteArray("<default>");
    // A value of 3000 bytes comes back as 2047.
    QTest::newRow("value cut at 2047 bytes") << QByteArray("[a]\r\nk=" + QByteArray(3000, 'x') + "\r\n")
                                             << QByteArray("a") << QByteArray("k") << QByteArray(2047, 'x');
    // The explicit length 14 keeps the zero byte inside the array; reading stops at it, so "cd" is
    // lost.
    QTest::newRow("zero byte ends a value") << QByteArray("[a]\r\nk=ab\0cd\r\n", 14) << QByteArray("a")
                                            << QByteArray("k") << QByteArray("ab");
    // Section names are compared as raw bytes, so multi-byte text needs no conversion.
    QTest::newRow("gbk bytes") << QByteArray("[\xb2\xcb\xb5\xa5]\r\ncaption=\xcc\xe1\xca\xbe\r\n")
                               << QByteArray("\xb2\xcb\xb5\xa5") << QByteArray("caption")
                               << QByteArray("\xcc\xe1\xca\xbe");
    // A header with no closing bracket still names the section up to the line end.
    QTest::newRow("header without bracket") << QByteArray("[a\r\nk=1\r\n") << QByteArray("a") << QByteArray("k")
                                            << QByteArray("1");
    // The name's second byte has the value of ']', yet the whole two-byte name is matched; the
    // next row shows that a plain ']' in the middle of a name is kept as well.
    QTest::newRow("gbk character ending in ]") << QByteArray("[\xb9\x5d]\r\nk=1\r\n") << QByteArray("\xb9\x5d")
                                               << QByteArray("k") << QByteArray("1");
    QTest::newRow("plain ] in a name") << QByteArray("[a]b]\r\nk=1\r\n") << QByteArray("a]b") << QByteArray("k")
                                       << QByteArray("1");
    // Text after the closing bracket, here a note after blanks, does not become part of the name.
    QTest::newRow("text after the header") << QByteArray("[a] ; note\r\nk=1\r\n") << QByteArray("a")
                                           << QByteArray("k") << QByteArray("1");
}

void TestIniFile::readString()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    IniFile ini(writeFile(content));
    // existed() reports that the file was there when the IniFile was built; saveSetsPermissions
    // covers a file that is not there.
    QVERIFY(ini.existed());
    // The third argument is what readString returns when the section or the key is missing.
    QCOMPARE(ini.readString(section, key, "<default>"), expected);
}

// Every row puts its value under [a] k. The default is 99, so an expected 99 means the value was
// rejected.
void TestIniFile::readInteger_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("45") << 45;
    QTest::newRow("blanks") << QByteArray("  7  ") << 7;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("plus") << QByteArray("+3") << 3;
    QTest::newRow("hex lower") << QByteArray("0x1") << 1;
    QTest::newRow("hex upper") << QByteArray("0X1f") << 31;
    // Eight hex digits are taken as a 32-bit pattern, so all bits set reads as -1.
    QTest::newRow("hex all bits") << QByteArray("0xFFFFFFFF") << -1;
    // Nine hex digits do not fit in 32 bits and the whole value is rejected, as is a bare "0x" on
    // the next row.
    QTest::newRow("hex too long") << QByteArray("0x100000000") << 99;
    QTest::newRow("hex without digits") << QByteArray("0x") << 99;
    QTest::newRow("word") << QByteArray("yes") << 99;
    // A number followed by letters is rejected whole, not read as 12.
    QTest::newRow("trailing letters") << QByteArray("12abc") << 99;
    QTest::newRow("empty") << QByteArray("") << 99;
    QTest::newRow("only a sign") << QByteArray("-") << 99;
    QTest::newRow("too big") << QByteArray("99999999999") << 99;
    // The int range is kept exactly: -2147483648 is accepted, while 2147483648, one past the
    // largest int, falls back to the default.
    QTest::newRow("smallest") << QByteArray("-2147483648") << int(INT32_MIN);
    QTest::newRow("just too big") << QByteArray("2147483648") << 99;
}

void TestIniFile::readInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    IniFile ini(writeFile("[a]\r\nk=" + value + "\r\n"));
    QCOMPARE(ini.readInteger("a", "k", 99), expected);
    // A missing key gives the default whatever k holds.
    QCOMPARE(ini.readInteger("a", "missing", 99), 99);
}

void TestIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    // Has a comment line, blanks around '=', a blank line between sections and two sections, so
    // each row shows which bytes a write leaves alone.
    const QByteArray file = "; settings\r\n[System]\r\nUserNo = alice\r\nTimeOut=30\r\n\r\n[menu]\r\nFunSch=1\r\n";
    QTest::newRow("replace in place, other lines as they were")
        << file << QByteArray("system") << QByteArray("timeout") << QByteArray("45")
        << QByteArray("; settings\r\n[System]\r\nUserNo = alice\r\nTimeOut=45\r\n\r\n[menu]\r\nFunSch=1\r\n");
    // The rewritten line is key=value with no blanks, but the key keeps the file's own spelling
    // UserNo, not the one passed in.
    QTest::newRow("replace keeps the key's own spelling")
        << file << QByteArray("SYSTEM") << QByteArray("USERNO") << QByteArray("bob")
        << QByteArray("; settings\r\n[System]\r\nUserNo=bob\r\nTimeOut=30\r\n\r\n[menu]\r\nFunSch=1\r\n");
    // A new key goes after the last key of its section and ahead of the blank line, so the blank
    // line still divides the section from [menu].
    QTest::newRow("new key after the section's last key")
        << file << QByteArray("system") << QByteArray("psw") << QByteArray("")
        << QByteArray("; settings\r\n[System]\r\nUserNo = alice\r\nTimeOut=30\r\npsw=\r\n\r\n[menu]\r\nFunSch=1\r\n");
    // In the last section, appending after its last key is the same as appending at the file end.
    QTest::newRow("new key in the last section")
        << file << QByteArray("menu") << QByteArray("FunDefine") << QByteArray("0")
        << file + "FunDefine=0\r\n";
    QTest::newRow("new section at the end")
        << file << QByteArray("mivomin") << QByteArray("fun1") << QByteArray("notes")
        << file + "[mivomin]\r\nfun1=notes\r\n";
    // The missing final line end is added before the new section, and the new lines follow the
    // file's LF ends instead of CRLF.
    QTest::newRow("last line without a line end")
        << QByteArray("[a]\nk=1") << QByteArray("b") << QByteArray("k") << QByteArray("2")
        << QByteArray("[a]\nk=1\n[b]\nk=2\n");
    QTest::newRow("new key, last line without a line end")
        << QByteArray("[a]\nk=1") << QByteArray("a") << QByteArray("j") << QByteArray("2")
        << QByteArray("[a]\nk=1\nj=2\n");
    // With no line in the file to copy from, new lines end in CRLF and the section is written in
    // the spelling passed in.
    QTest::newRow("empty file") << QByteArray() << QByteArray("system") << QByteArray("psw") << QByteArray()
                                << QByteArray("[system]\r\npsw=\r\n");
    QTest::newRow("empty section header only")
        << QByteArray("[a]\r\n") << QByteArray("a") << QByteArray("k") << QByteArray("v")
        << QByteArray("[a]\r\nk=v\r\n");
    // Only the first of two equal keys is rewritten; the second stays, still hidden from reading.
    QTest::newRow("duplicate key: first replaced")
        << QByteArray("[a]\r\nk=1\r\nk=2\r\n") << QByteArray("a") << QByteArray("k") << QByteArray("3")
        << QByteArray("[a]\r\nk=3\r\nk=2\r\n");
    // The value is cut at its first line break, so the rest of it cannot add a section or a key to
    // the file.
    QTest::newRow("value cut at a line break")
        << QByteArray("[a]\r\n") << QByteArray("a") << QByteArray("k") << QByteArray("x\r\n[evil]\r\ny=1")
        << QByteArray("[a]\r\nk=x\r\n");
}

void TestIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    IniFile ini(writeFile(before));
    ini.writeString(section, key, value);
    // save() puts the edits on disk, and readFile then sees exactly what it wrote.
    QVERIFY(ini.save());
    QCOMPARE(readFile(), after);
    // Mirrors the cut at the first '\r' from the line-break row, so a fresh IniFile on the saved
    // file reads back what was really stored.
    const QByteArray stored = value.contains('\r') ? value.left(value.indexOf('\r')) : value;
    QCOMPARE(IniFile(m_path).readString(section, key, "<default>"), stored);
}

void TestIniFile::writeKeepsUnchangedFileUnmodified()
{
    IniFile ini(writeFile("[a]\r\nk = 1\r\n"));
    ini.writeInteger("a", "k", 1);
    QVERIFY(ini.isModified()); // the spelling "k=1" differs from "k = 1"
    // Same value and same spelling, with only the case of the names different: the existing line
    // already matches, so nothing counts as modified.
    IniFile same(writeFile("[a]\r\nk=1\r\n"));
    same.writeInteger("A", "K", 1);
    QVERIFY(!same.isModified());
}

void TestIniFile::saveSetsPermissions()
{
    writeFile("[a]\r\nk=1\r\n");
    // Adding ReadOther first means save(ownerOnly) must take it away, not just leave the mode as
    // it was.
    QVERIFY(QFile::setPermissions(m_path, QFile::permissions(m_path) | QFileDevice::ReadOther));
    IniFile ini(m_path);
    ini.writeInteger("a", "k", 2);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(ini.save(ownerOnly));
    // ReadUser and WriteUser describe the current user in Qt, so they are masked off and the check
    // looks only at the owner, group and other bits.
    QCOMPARE(QFile::permissions(m_path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);

    // A file that does not exist yet: existed() is false, and the first save creates it with the
    // given mode.
    const QString fresh = m_file->sibling(QStringLiteral("fresh.ini"));
    IniFile created(fresh);
    QVERIFY(!created.existed());
    created.writeString("a", "k", "v");
    QVERIFY(created.save(ownerOnly));
    QCOMPARE(QFile::permissions(fresh) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
}

void TestIniFile::saveKeepsExistingPermissions()
{
    writeFile("[a]\r\nk=1\r\n");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(m_path, permissions));
    IniFile ini(m_path);
    ini.writeInteger("a", "k", 2);
    // save() with no argument keeps the group and other read bits the file already had.
    QVERIFY(ini.save());
    QCOMPARE(QFile::permissions(m_path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), permissions);
}

void TestIniFile::saveFailsWhereNoFileCanBe()
{
    // The directories on this path do not exist, so the save must fail and set errorString().
    IniFile ini(m_file->sibling(QStringLiteral("no/such/dir/x.ini")));
    ini.writeString("a", "k", "v");
    QVERIFY(!ini.save());
    QVERIFY(!ini.errorString().isEmpty());
}

void TestIniFile::badInputNeverBreaksReading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected"); // value of [a] k, or "<default>"

    // 64 KiB of random bytes from a fixed seed, so every run sees the same content.
    QByteArray binary(64 * 1024, '\0');
    QRandomGenerator random(7);
    for (char &c : binary)
        c = char(random.bounded(256));
    QTest::newRow("binary") << binary << QByteArray("<default>");
    // After the binary block, a CRLF starts a fresh line, so the section that follows is still
    // found.
    QTest::newRow("binary then a section") << binary + "\r\n[a]\r\nk=1\r\n" << QByteArray("1");
    QTest::newRow("empty") << QByteArray() << QByteArray("<default>");
    // A header cut off at the file end leaves the earlier section readable.
    QTest::newRow("truncated header") << QByteArray("[a]\r\nk=1\r\n[b") << QByteArray("1");
    QTest::newRow("truncated value") << QByteArray("[a]\r\nk=12") << QByteArray("12");
    QTest::newRow("line of 100 kB") << QByteArray("[a]\r\n" + QByteArray(100 * 1024, 'z') + "\r\nk=1\r\n")
                                    << QByteArray("1");
    // A 100 KiB key line without a line end is read back cut to 2047 bytes, as in the readString
    // rows.
    QTest::newRow("key line of 100 kB") << QByteArray("[a]\r\nk=" + QByteArray(100 * 1024, 'z'))
                                        << QByteArray(2047, 'z');
    QTest::newRow("only line breaks") << QByteArray("\r\r\n\n\r") << QByteArray("<default>");
    // 2000 copies of the same section; the first one supplies k.
    QTest::newRow("many duplicate sections") << QByteArray("[a]\r\nk=1\r\n").repeated(2000) << QByteArray("1");
}

void TestIniFile::badInputNeverBreaksReading()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    IniFile ini(writeFile(content));
    QCOMPARE(ini.readString("a", "k", "<default>"), expected);
    QCOMPARE(ini.readInteger("a", "missing", 5), 5);
    // Whatever the content, a write under [a] must save and read back through a fresh IniFile.
    ini.writeString("a", "k", "2");
    QVERIFY(ini.save());
    QCOMPARE(IniFile(m_path).readString("a", "k"), QByteArray("2"));
}

void TestIniFile::sectionNamesSurviveSaves_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::newRow("gbk character ending in ]") << QByteArray("\xb9\x5d"); // 筣
    // Several two-byte names whose second byte is ']', with an ASCII '-' between them.
    QTest::newRow("several such characters") << QByteArray("\xb9\x5d\xd3\x5d-\x81\x5d");
    QTest::newRow("plain ]") << QByteArray("a]b");
    QTest::newRow("] at the end") << QByteArray("\xb9\x5d]");
    QTest::newRow("gbk then ascii") << QByteArray("\xb9\xab\xce\xc4]x");
    // The name ends in the first byte of a two-byte character with no second byte after it.
    QTest::newRow("half a character at the end") << QByteArray("a\xb9");
    QTest::newRow("] inside, half a character at the end") << QByteArray("a[]k \xde"); // found by fuzzing
}

// A name that does not read back as written makes every save add its section again.
void TestIniFile::sectionNamesSurviveSaves()
{
    QFETCH(QByteArray, section);
    writeFile("[a]\r\nk=1\r\n");
    QByteArray afterFirstSave;
    // Three rounds, each with a fresh IniFile. The first adds the section and saves; later rounds
    // must find it again, see both values already in place and leave the file exactly as the first
    // save made it.
    for (int round = 0; round < 3; ++round) {
        IniFile ini(m_path);
        QCOMPARE(ini.readString(section, "caption", "<default>"),
                 round == 0 ? QByteArray("<default>") : QByteArray("C"));
        ini.writeString(section, "caption", "C");
        ini.writeString(section, "valid", "1");
        // Only round 0 changes anything; a name that did not read back would make the later rounds
        // modified too.
        QCOMPARE(ini.isModified(), round == 0);
        QVERIFY(ini.save());
        if (round == 0)
            afterFirstSave = readFile();
        QCOMPARE(readFile(), afterFirstSave);
    }
    // The new section is appended after [a] with its name exactly as passed, and [a] is left as it
    // was.
    QCOMPARE(afterFirstSave, "[a]\r\nk=1\r\n[" + section + "]\r\ncaption=C\r\nvalid=1\r\n");
    QCOMPARE(IniFile(m_path).readString("a", "k"), QByteArray("1"));
}

void TestIniFile::utf16FileStaysUtf16()
{
    // A UTF-16 file with a little-endian mark: the FF FE bytes followed by the string's code
    // units.
    const QString text = QStringLiteral("[menu]\r\nFunSch=1\r\n[功能]\r\ncaption=通知\r\n");
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    IniFile ini(writeFile(utf16));
    // Names and numbers are found in UTF-16 text the same way as in byte files.
    QCOMPARE(ini.readInteger("menu", "funsch", 2), 1);
    // The section is named by bytes, not by UTF-16 text, and readText returns the value as a
    // QString.
    QCOMPARE(ini.readText("\xb9\xa6\xc4\xdc", "caption"), QStringLiteral("通知"));
    ini.writeInteger("menu", "FunDefine", 0);
    QVERIFY(ini.save());
    const QByteArray saved = readFile();
    QVERIFY(saved.startsWith("\xFF\xFE"));
    // The saved file keeps the mark, stays UTF-16, and gets the new key after FunSch inside
    // [menu], ahead of the next section.
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(saved.constData() + 2), (saved.size() - 2) / 2),
             QStringLiteral("[menu]\r\nFunSch=1\r\nFunDefine=0\r\n[功能]\r\ncaption=通知\r\n"));
}

void TestIniFile::utf16FileThatCannotBeKeptIsNotWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("tail"); // bytes after the text
    QTest::addColumn<bool>("saved");
    // GBK has no form for the smiley, which would come back as "?".
    QTest::newRow("in another line") << QStringLiteral("[a]\r\nk=1\r\nnote=好🙂\r\n") << QByteArray() << false;
    QTest::newRow("in another section") << QStringLiteral("[a]\r\nk=1\r\n[🙂]\r\nx=1") << QByteArray() << false;
    // A high surrogate with no low surrogate after it.
    QTest::newRow("lone surrogate") << QStringLiteral("[a]\r\nk=1\r\nnote=") + QChar(0xD800) << QByteArray()
                                    << false;
    // Found by fuzzing: a second mark was dropped, half a character too.
    QTest::newRow("second byte-order mark") << QChar(0xFEFF) + QStringLiteral("[a]\r\nk=1\r\n") << QByteArray()
                                            << false;
    // One stray byte after the text makes the file length odd, so the last UTF-16 unit is
    // incomplete.
    QTest::newRow("half a character at the end") << QStringLiteral("[a]\r\nk=1\r\n") << QByteArray("[") << false;
    // The smiley sits in the very line that gets replaced, so it is gone from the new content and
    // the save goes ahead.
    QTest::newRow("in the line written") << QStringLiteral("[a]\r\nk=🙂\r\nnote=好\r\n") << QByteArray()
                                         << true;
    QTest::newRow("all in GBK") << QStringLiteral("[a]\r\nk=1\r\nnote=好\r\n") << QByteArray() << true;
}

void TestIniFile::utf16FileThatCannotBeKeptIsNotWritten()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, tail);
    QFETCH(bool, saved);
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    utf16 += tail;
    IniFile ini(writeFile(utf16));
    ini.writeString("a", "k", "2");
    // The save must refuse whenever the text cannot be kept as it was.
    QCOMPARE(ini.save(), saved);
    if (!saved) {
        QVERIFY(!ini.errorString().isEmpty());
        // A refused save leaves the file's bytes exactly as they were.
        QCOMPARE(readFile(), utf16);
        return;
    }
    QString expected = text;
    // The expected text is the original with k's value, up to the line end, replaced by 2.
    expected.replace(QRegularExpression(QStringLiteral("k=[^\r]*")), QStringLiteral("k=2"));
    const QByteArray written = readFile();
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(written.constData() + 2), (written.size() - 2) / 2),
             expected);
}

void TestIniFile::leftoverSavesAreRemoved()
{
    writeFile("[a]\r\nk=1\r\n");
    // Temporary copies are named after the file plus a dot and six letters; both of these must go.
    const QStringList leftovers = {QStringLiteral("test.ini.AbqxYz"), QStringLiteral("test.ini.HfBYnG")};
    // Each of these misses that pattern in one way: five or seven letters, a '-' or a digit among
    // them, another suffix, or another base name.
    const QStringList others = {QStringLiteral("test.ini.AbqxY"), QStringLiteral("test.ini.AbqxYzw"),
                                QStringLiteral("test.ini.Ab-xYz"), QStringLiteral("test.ini.Ab3xYz"),
                                QStringLiteral("test.ini.bak"), QStringLiteral("other.ini.AbqxYz"),
                                QStringLiteral("xtest.ini.AbqxYz")};
    for (const QString &name : leftovers + others) {
        QFile file(m_file->sibling(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Returns how many copies it removed.
    QCOMPARE(IniFile::removeLeftoverSaves(m_path), int(leftovers.size()));
    for (const QString &name : leftovers)
        QVERIFY2(!QFile::exists(m_file->sibling(name)), qPrintable(name));
    for (const QString &name : others)
        QVERIFY2(QFile::exists(m_file->sibling(name)), qPrintable(name));
    // The file itself is not touched.
    QCOMPARE(readFile(), QByteArray("[a]\r\nk=1\r\n"));
    // A second run finds nothing left to remove.
    QCOMPARE(IniFile::removeLeftoverSaves(m_path), 0);
}

void TestIniFile::utf8MarkIsKept()
{
    // EF BB BF is the UTF-8 byte-order mark: reading skips it, and the save writes it back in
    // front.
    IniFile ini(writeFile("\xEF\xBB\xBF[a]\r\nk=1\r\n"));
    QCOMPARE(ini.readString("a", "k"), QByteArray("1"));
    ini.writeString("a", "k", "2");
    QVERIFY(ini.save());
    QCOMPARE(readFile(), QByteArray("\xEF\xBB\xBF[a]\r\nk=2\r\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"

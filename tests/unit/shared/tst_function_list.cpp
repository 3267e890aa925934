/*
 * Tests loading the function list from an INI file and saving user changes back. init gives each
 * test function and data row its own scratch file. loadFunctionList reads the [menu] flags and the
 * slots fun1..fun25 of [mivomin] into FunctionList entries, each filled from the section its slot
 * names, and it may add menu keys to the file. saveFunctionCustomization writes the slots and
 * section fields back. The tests compare the file's exact bytes, so key order, case and CRLF line
 * ends all matter.
 */
#include "function_list.h"
#include "ini_file.h"
#include "scratch_file.h"

#include <QTest>

class TestFunctionList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void menuFlagRule_data();
    void menuFlagRule();
    void table();
    void slotAccess();
    void customizationSave();
    void sectionNamesWithBrackets_data();
    void sectionNamesWithBrackets();
    void badFiles_data();
    void badFiles();
    void missingFile();

private:
    // QVERIFY returns only from this helper, so the calling test keeps running after a failed
    // write is recorded.
    void writeFile(const QByteArray &bytes) { QVERIFY(m_file->write(bytes)); }
    QByteArray readFile() const { return m_file->read(); }

    // Replaced by init before each test function and data row; m_path is what the functions under
    // test receive.
    std::unique_ptr<ScratchFile> m_file;
    QString m_path;
};

void TestFunctionList::init()
{
    m_file = std::make_unique<ScratchFile>(QStringLiteral("sysclient.ini"));
    QVERIFY(m_file->isValid());
    m_path = m_file->path();
}

void TestFunctionList::menuFlagRule_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("toHtml");
    QTest::addColumn<int>("schedule");
    QTest::addColumn<int>("define");
    QTest::addColumn<QByteArray>("after");
    // With no [menu] section, all three flags load as 0 and the section is appended with each key
    // set to 0.
    QTest::newRow("no menu section") << QByteArray("[mivomin]\r\nfun1=\r\n") << 0 << 0 << 0
                                     << QByteArray("[mivomin]\r\nfun1=\r\n[menu]\r\nFunToHTML=0\r\nFunSch=0\r\nFunDefine=0\r\n");
    // Only the missing FunDefine is added, after the keys already there.
    QTest::newRow("schedule on, define missing") << QByteArray("[menu]\r\nFunToHTML=1\r\nFunSch=1\r\n") << 1 << 1 << 0
                                                 << QByteArray("[menu]\r\nFunToHTML=1\r\nFunSch=1\r\nFunDefine=0\r\n");
    // The value 2, a word and a hex literal all load as 0 and are written back as 0.
    QTest::newRow("2 and words become 0") << QByteArray("[menu]\r\nFunToHTML=2\r\nFunSch=yes\r\nFunDefine=0x2\r\n")
                                          << 0 << 0 << 0
                                          << QByteArray("[menu]\r\nFunToHTML=0\r\nFunSch=0\r\nFunDefine=0\r\n");
    // With the section and keys in another case, 5 and -1 load as they stand and the file keeps
    // every byte.
    QTest::newRow("other values kept, not written") << QByteArray("[MENU]\r\nfuntohtml=5\r\nfunsch=0\r\nfundefine=-1\r\n")
                                                    << 5 << 0 << -1
                                                    << QByteArray("[MENU]\r\nfuntohtml=5\r\nfunsch=0\r\nfundefine=-1\r\n");
}

void TestFunctionList::menuFlagRule()
{
    QFETCH(QByteArray, content);
    QFETCH(int, toHtml);
    QFETCH(int, schedule);
    QFETCH(int, define);
    QFETCH(QByteArray, after);
    writeFile(content);
    FunctionList list;
    // Loading can rewrite the file, so the file is read back after the load.
    QVERIFY(loadFunctionList(m_path, list));
    QCOMPARE(int(list.docToHtmlItem), toHtml);
    QCOMPARE(int(list.scheduleItem), schedule);
    QCOMPARE(int(list.customizeItem), define);
    QCOMPARE(readFile(), after);
}

void TestFunctionList::table()
{
    // The header [MIVOMIN] and the key FUN1 differ in case from fun2, so names match regardless of
    // case; fun0 and fun26 lie outside slots 1..25.
    writeFile("[menu]\r\nFunToHTML=1\r\nFunSch=1\r\nFunDefine=1\r\n"
              "[MIVOMIN]\r\nCurVer=2.1\r\nFUN1=notice\r\nfun2=\xb9\xab\xce\xc4\r\nfun3=nowhere\r\n"
              "fun4=notice\r\nfun5=blank\r\nfun25=last\r\nfun26=notice\r\nfun0=notice\r\n"
              "[Notice]\r\ncaption=\xcd\xa8\xd6\xaa\r\nposition=0\r\npath=oa/notice.jsp?\r\nUsedNum=12\r\nvalid=0x1\r\n"
              "[\xb9\xab\xce\xc4]\r\ncaption=Docs\r\nposition=1\r\nvalid=yes\r\n"
              "[blank]\r\nvalid=1\r\n"
              "[last]\r\ncaption=Last\r\nvalid=1\r\n");
    FunctionList list;
    QVERIFY(loadFunctionList(m_path, list));
    QCOMPARE(list.currentVersion, QStringLiteral("2.1"));

    // entries is zero-based, so entries[0] holds fun1, and section keeps the slot's spelling
    // "notice", not the header's "Notice".
    const FunctionEntry &notice = list.entries[0];
    QCOMPARE(notice.section, QStringLiteral("notice"));
    QCOMPARE(notice.caption, QStringLiteral("通知"));
    QCOMPARE(notice.path, QStringLiteral("oa/notice.jsp?"));
    QCOMPARE(notice.position, 0);
    QCOMPARE(notice.useCount, 12);
    // valid=0x1 reads as 1, while valid=yes below reads as 0.
    QCOMPARE(notice.valid, 1);

    // The GBK slot value finds the GBK section header, and the stored name is decoded.
    QCOMPARE(list.entries[1].section, QStringLiteral("公文"));
    QCOMPARE(list.entries[1].caption, QStringLiteral("Docs"));
    QCOMPARE(list.entries[1].position, 1);
    QCOMPARE(list.entries[1].valid, 0); // "yes" is no number

    // A slot naming a section that does not exist is in use but never offered.
    QVERIFY(list.entries[2].inUse());
    QVERIFY(list.entries[2].caption.isEmpty());
    QCOMPARE(list.entries[2].valid, 0);

    QCOMPARE(list.entries[3].caption, notice.caption); // two slots, one section
    // [blank] holds only valid=1, so slot 5 is offered with an empty caption.
    QCOMPARE(list.entries[4].valid, 1);
    QVERIFY(list.entries[4].caption.isEmpty());
    // Slots 6 to 24 have no key in the file and stay unused, while slot 25 still loads.
    for (int n = 6; n <= 24; ++n)
        QVERIFY(!list.slot(n)->inUse());
    QCOMPARE(list.entries[24].caption, QStringLiteral("Last"));
}

void TestFunctionList::slotAccess()
{
    FunctionList list;
    // slot() counts from 1 over 25 entries and returns nullptr for 0, for negative numbers and for
    // anything above 25.
    QVERIFY(list.slot(0) == nullptr);
    QVERIFY(list.slot(26) == nullptr);
    QVERIFY(list.slot(-7) == nullptr);
    QVERIFY(list.slot(1) == &list.entries[0]);
    QVERIFY(list.slot(25) == &list.entries[24]);
}

void TestFunctionList::customizationSave()
{
    writeFile("[menu]\r\nFunToHTML=1\r\nFunSch=0\r\nFunDefine=1\r\n"
              "[mivomin]\r\nCurVer=7\r\nfun1=a\r\nfun2=b\r\nfun3=old\r\n"
              "[a]\r\ncaption=A\r\nposition=0\r\npath=a.jsp\r\nUsedNum=3\r\nvalid=1\r\n"
              "[b]\r\ncaption=B\r\nposition=0\r\npath=b.jsp\r\nvalid=1\r\n"
              "[old]\r\ncaption=Old\r\nvalid=1\r\n"
              "[bulletin]\r\npath=bul.jsp?\r\n");
    FunctionList list;
    QVERIFY(loadFunctionList(m_path, list));
    // The user swaps a and b, renames b, hides a, and drops old.
    std::swap(list.entries[0], list.entries[1]);
    list.entries[0].caption = QStringLiteral("乙");
    list.entries[0].position = 1;
    list.entries[1].valid = 0;
    // A default entry empties slot 3, so the save writes fun3 with no value yet leaves [old] as it
    // was.
    list.entries[2] = FunctionEntry();
    // Save writes fun1..fun25 in order, empty ones included. In each section it rewrites only keys
    // already present: [b] gets no UsedNum, [bulletin] stays, and [menu] and CurVer keep their
    // values.
    QVERIFY(saveFunctionCustomization(m_path, list));
    QCOMPARE(readFile(),
             QByteArray("[menu]\r\nFunToHTML=1\r\nFunSch=0\r\nFunDefine=1\r\n"
                        "[mivomin]\r\nCurVer=7\r\nfun1=b\r\nfun2=a\r\nfun3=\r\n"
                        "fun4=\r\nfun5=\r\nfun6=\r\nfun7=\r\nfun8=\r\nfun9=\r\nfun10=\r\nfun11=\r\nfun12=\r\n"
                        "fun13=\r\nfun14=\r\nfun15=\r\nfun16=\r\nfun17=\r\nfun18=\r\nfun19=\r\nfun20=\r\n"
                        "fun21=\r\nfun22=\r\nfun23=\r\nfun24=\r\nfun25=\r\n"
                        "[a]\r\ncaption=A\r\nposition=0\r\npath=a.jsp\r\nUsedNum=3\r\nvalid=0\r\n"
                        "[b]\r\ncaption=\xd2\xd2\r\nposition=1\r\npath=b.jsp\r\nvalid=1\r\n"
                        "[old]\r\ncaption=Old\r\nvalid=1\r\n"
                        "[bulletin]\r\npath=bul.jsp?\r\n"));
    FunctionList back;
    QVERIFY(loadFunctionList(m_path, back));
    QCOMPARE(back.entries[0].caption, QStringLiteral("乙"));
    // UsedNum stays with its section: after the swap, a sits in slot 2 and still counts 3.
    QCOMPARE(back.entries[1].useCount, 3);
}

void TestFunctionList::sectionNamesWithBrackets_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::newRow("gbk character ending in ]") << QByteArray("\xb9\x5d"); // 筣
    QTest::newRow("plain ]") << QByteArray("a]b");
}

// A section name cut short read as a function without caption, path or flag, and
// every customization save added its section again.
void TestFunctionList::sectionNamesWithBrackets()
{
    QFETCH(QByteArray, section);
    // The section name is both the slot value and the header text, so the header holds a ']'
    // before its closing bracket.
    writeFile("[menu]\r\nFunToHTML=0\r\nFunSch=0\r\nFunDefine=0\r\n[mivomin]\r\nfun1=" + section
              + "\r\n[" + section + "]\r\ncaption=C\r\nposition=0\r\npath=p.jsp\r\nvalid=1\r\n");
    QByteArray afterFirstSave;
    // Three load and save rounds; each must read the full section and leave the file as the first
    // save wrote it.
    for (int round = 0; round < 3; ++round) {
        FunctionList list;
        QVERIFY(loadFunctionList(m_path, list));
        QCOMPARE(list.entries[0].caption, QStringLiteral("C"));
        QCOMPARE(list.entries[0].path, QStringLiteral("p.jsp"));
        QCOMPARE(list.entries[0].valid, 1);
        QVERIFY(saveFunctionCustomization(m_path, list));
        if (round == 0)
            afterFirstSave = readFile();
        QCOMPARE(readFile(), afterFirstSave);
    }
    // Exactly one header for the section remains after the saves.
    QCOMPARE(afterFirstSave.count("[" + section + "]"), 1);
}

void TestFunctionList::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray binary;
    // Each byte is the top eight bits of the index times a fixed constant, so the binary row is
    // the same on each run.
    for (int i = 0; i < 30000; ++i)
        binary += char((i * 2654435761u) >> 24);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << binary;
    // The file ends inside a key, with no line end.
    QTest::newRow("truncated") << QByteArray("[mivomin]\r\nfun1=a\r\n[a]\r\ncapt");
    QTest::newRow("line of 100 kB") << QByteArray("[mivomin]\r\nfun1=" + QByteArray(100 * 1024, 's') + "\r\n");
    // Repeated keys and sections; badFiles checks that the first value of fun1, the first
    // [mivomin] and the first [a] win.
    QTest::newRow("duplicates") << QByteArray("[mivomin]\r\nfun1=a\r\nfun1=b\r\n[mivomin]\r\nfun2=a\r\n[a]\r\nvalid=1\r\n[a]\r\nvalid=0\r\n");
    const QString utf16 = QStringLiteral("[mivomin]\r\nfun1=a\r\n[a]\r\ncaption=通知\r\nvalid=1\r\n");
    // A little-endian byte order mark followed by the raw UTF-16 units; the caption must still
    // decode.
    QTest::newRow("utf-16") << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    // Here the caption is UTF-8 bytes, and only the save and reload comparison applies to this
    // row.
    QTest::newRow("utf-8") << QByteArray("[mivomin]\r\nfun1=a\r\n[a]\r\ncaption=\xe9\x80\x9a\xe7\x9f\xa5\r\nvalid=1\r\n");
}

void TestFunctionList::badFiles()
{
    QFETCH(QByteArray, content);
    writeFile(content);
    FunctionList list;
    // Whatever its content, an existing file must load.
    QVERIFY(loadFunctionList(m_path, list));
    // No row sets FunToHTML=1, so the flag must load as 0.
    QCOMPARE(list.docToHtmlItem, qint16(0));
    for (const FunctionEntry &entry : list.entries)
        QVERIFY(entry.section.size() <= 2047);
    // Saving what was loaded and loading again must give the same caption in every slot.
    QVERIFY(saveFunctionCustomization(m_path, list));
    FunctionList again;
    QVERIFY(loadFunctionList(m_path, again));
    for (int n = 1; n <= FunctionSlotCount; ++n)
        QCOMPARE(again.slot(n)->caption, list.slot(n)->caption);
    if (QByteArray(QTest::currentDataTag()) == "utf-16")
        QCOMPARE(list.entries[0].caption, QStringLiteral("通知"));
    if (QByteArray(QTest::currentDataTag()) == "duplicates") {
        QCOMPARE(list.entries[0].section, QStringLiteral("a"));
        QVERIFY(!list.entries[1].inUse());
        QCOMPARE(list.entries[0].valid, 1);
    }
}

void TestFunctionList::missingFile()
{
    FunctionList list;
    list.entries[0].section = QStringLiteral("stale");
    // A missing file makes loading fail but still resets the list, clearing the stale slot.
    QVERIFY(!loadFunctionList(m_path, list));
    QVERIFY(!list.entries[0].inUse());
    // FunSch reads 0 and not the default 2 given here, so loading wrote the menu flags although it
    // reported failure.
    QCOMPARE(IniFile(m_path).readInteger("menu", "FunSch", 2), 0);
}

QTEST_GUILESS_MAIN(TestFunctionList)
#include "tst_function_list.moc"

/*
 * Exercises the settings store end to end against a real scratch INI file: password scrambling and
 * unscrambling, the exact bytes saveSettings writes, how loadSettings reads keys, fills in
 * defaults and writes some of them back, and how both functions cope with damaged or hostile
 * files. init gives every test a fresh path. Most tests write raw bytes with writeFile, call the
 * store, and then compare either the loaded fields or the raw bytes from readFile. The scramble
 * tests pass the key 300 directly.
 */
#include "ini_file.h"
#include "settings_store.h"
#include "scratch_file.h"

#include <QFile>
#include <QTest>

// Each private slot is a QtTest case; a slot ending in _data supplies table rows to the slot of
// the same name without the suffix.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void scrambleLayout();
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void decodeDamagedText_data();
    void decodeDamagedText();
    void saveWritesElevenKeysInOrder();
    void saveKeepsOtherLinesAndResetsFuns();
    void utf16FileThatCannotBeKeptStays();
    void fileIsForItsOwnerAlone();
    void loadMissingFileLeavesFields();
    void loadReadsKeys();
    void loadAppliesWrittenBackDefaults_data();
    void loadAppliesWrittenBackDefaults();
    void optionsAndTimeOut_data();
    void optionsAndTimeOut();
    void damagedPasswordIsLoggedWithoutSecret();
    void scrambleKeyFromTheFile();
    void clearStoredAccount();
    void badFilesGiveDefaults_data();
    void badFilesGiveDefaults();
    void iif();

private:
    // QVERIFY inside a helper returns only from the helper, so after a failed write the failure is
    // recorded but the calling test keeps running.
    void writeFile(const QByteArray &bytes) { QVERIFY(m_file->write(bytes)); }
    QByteArray readFile() const { return m_file->read(); }

    // Replaced by init before each test, so no test sees another test's ScratchFile.
    std::unique_ptr<ScratchFile> m_file;
    // Only the path; the file itself need not exist, as loadMissingFileLeavesFields checks.
    QString m_path;
};

// QtTest calls init before every test function and every data row, so each row starts with a new
// scratch file named sysfile.ini that has not been written yet.
void TestSettingsStore::init()
{
    m_file = std::make_unique<ScratchFile>(QStringLiteral("sysfile.ini"));
    // Ends the test before any path is used if the scratch location could not be set up.
    QVERIFY(m_file->isValid());
    m_path = m_file->path();
}

void TestSettingsStore::scrambleLayout()
{
    // Files written by earlier installations carry exactly these digits.
    QCOMPARE(scramblePassword(QStringLiteral("abc"), 300), QByteArray("940034036038030132134380420350370391311331"));
    // An empty password still gives all 42 digits, so the length of the digits does not depend on
    // the password's length.
    QCOMPARE(scramblePassword(QString(), 300), QByteArray("032034036038030132134310330350370391311331"));
    // The smallest key still gives 42 digits, that is 14 groups of three, so no group is
    // shortened.
    QCOMPARE(scramblePassword(QStringLiteral("x"), MinScrambleKey).size(), 42);
    // Seven of the highest Latin-1 character combined with the largest key must still fit in
    // three-digit groups.
    QCOMPARE(scramblePassword(QStringLiteral("\u00ff\u00ff\u00ff\u00ff\u00ff\u00ff\u00ff"), MaxScrambleKey).size(), 42);
}

void TestSettingsStore::passwordRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    // Holds what loadSettings gives back, which can differ from what was saved.
    QTest::addColumn<QString>("reloaded");
    QTest::newRow("ascii") << QStringLiteral("secret") << QStringLiteral("secret");
    QTest::newRow("fourteen") << QStringLiteral("abcdefghijklmn") << QStringLiteral("abcdefghijklmn");
    // Only the first 14 characters survive, matching the 14 bytes unscramblePassword always
    // returns.
    QTest::newRow("sixteen keeps fourteen") << QStringLiteral("abcdefghijklmnop") << QStringLiteral("abcdefghijklmn");
    QTest::newRow("empty") << QString() << QString();
    // Trailing blanks are dropped on load, so a stored password cannot end in a space.
    QTest::newRow("trailing blank trimmed") << QStringLiteral("pass ") << QStringLiteral("pass");
    // Non-ASCII characters come back intact through scrambling and the file.
    QTest::newRow("chinese") << QStringLiteral("密码") << QStringLiteral("密码");
    // Characters with a meaning in INI or URL syntax are kept, and psw still holds only digits, so
    // it needs no quoting.
    QTest::newRow("signs") << QStringLiteral("a;b=c&d") << QStringLiteral("a;b=c&d");
}

void TestSettingsStore::passwordRoundTrip()
{
    QFETCH(QString, password);
    QFETCH(QString, reloaded);
    AgentSettings saved;
    saved.password = password;
    // Goes through the file rather than calling scramblePassword directly, so the key
    // AgentSettings carries and the trimming on load are both covered.
    QVERIFY(saveSettings(m_path, saved));
    AgentSettings loaded;
    QVERIFY(loadSettings(m_path, loaded));
    QCOMPARE(loaded.password, reloaded);
}

void TestSettingsStore::decodeDamagedText_data()
{
    QTest::addColumn<QByteArray>("scrambled");
    // The number of three-digit groups that unscramblePassword reports as unreadable through its
    // third argument.
    QTest::addColumn<int>("badGroups");
    QTest::addColumn<QByteArray>("decoded");
    const QByteArray abc = scramblePassword(QStringLiteral("abc"), 300);
    // An intact scramble decodes to the password padded with zero bytes to 14.
    QTest::newRow("intact") << abc << 0 << QByteArray("abc").leftJustified(14, '\0');
    // Every group repeats the number of the first, which stands for a zero byte.
    QByteArray falling(1, '\0');
    // Byte 1 is zero and byte p, for p from 2 to 14, is 257 - p, so the bytes run 255, 254 and so
    // on down to 243.
    for (int p = 2; p <= 14; ++p)
        falling += char(257 - p);
    // With no digits at all, every one of the 14 groups is counted bad.
    QTest::newRow("empty text") << QByteArray() << 14 << falling;
    // Group 1 is D1..D3 = B1 A1 B2: break A1.
    QByteArray firstBad = abc;
    firstBad[0] = 'x';
    // Only the first byte changes; b and c still decode, so the damage stays inside one group.
    QTest::newRow("first group bad") << firstBad << 1 << QByteArray("\0bc", 3).leftJustified(14, '\0');
    // Group 2 is D4..D6 = A2 B3 A3: break A3; it repeats group 1 (398), giving 398-2-300.
    QByteArray secondBad = abc;
    secondBad[2] = '?';
    QTest::newRow("later group repeats the previous number")
        << secondBad << 1 << (QByteArray("a") + char(96) + "c").leftJustified(14, '\0');
    // 30 digits fill B only up to B9, so groups 7 to 14 lack a digit.
    QTest::newRow("short text") << abc.left(30) << 8 << QByteArray();
    // Digits after the first 42 are ignored: a megabyte of extra sevens leaves the count at zero
    // and abc intact.
    QTest::newRow("one megabyte") << abc + QByteArray(1024 * 1024, '7') << 0
                                  << QByteArray("abc").leftJustified(14, '\0');
}

void TestSettingsStore::decodeDamagedText()
{
    QFETCH(QByteArray, scrambled);
    QFETCH(int, badGroups);
    QFETCH(QByteArray, decoded);
    // Starts at -1 so the compare proves the function really wrote the count, even when that count
    // is zero.
    int bad = -1;
    const QByteArray result = unscramblePassword(scrambled, 300, &bad);
    // The result is 14 bytes for every row, including empty and short input.
    QCOMPARE(result.size(), 14);
    QCOMPARE(bad, badGroups);
    if (!decoded.isEmpty())
        QCOMPARE(result, decoded);
}

void TestSettingsStore::saveWritesElevenKeysInOrder()
{
    AgentSettings s;
    s.serverAddress = QStringLiteral("http://oa.example/");
    s.systemName = QStringLiteral("协同办公");
    s.oaName = QStringLiteral("Tandora");
    s.userNo = QStringLiteral("alice");
    s.password = QStringLiteral("abc");
    s.autoRun = true;
    s.noPopup = false;
    s.noSound = true;
    s.showErrors = false;
    s.timeOut = 45;
    QVERIFY(saveSettings(m_path, s));
    // The whole file is pinned byte for byte: CR LF line ends, a single [system] section, each key
    // spelled exactly as shown (including ServierAdd and Errmsg), this order, options written as 1
    // or 0 with noPopup under slight, and funs always 11.
    QCOMPARE(readFile(), QByteArray("[system]\r\nServierAdd=http://oa.example/\r\n"
                                    "sysname=\xd0\xad\xcd\xac\xb0\xec\xb9\xab\r\noaname=Tandora\r\n"
                                    "userno=alice\r\npsw=940034036038030132134380420350370391311331\r\n"
                                    "autorun=1\r\nslight=0\r\nnosound=1\r\nErrmsg=0\r\nTimeOut=45\r\nfuns=11\r\n"));
    AgentSettings back;
    QVERIFY(loadSettings(m_path, back));
    // Each loaded value matches the saved one, so every key round-trips under the same name and
    // encoding.
    QCOMPARE(back.serverAddress, s.serverAddress);
    QCOMPARE(back.systemName, s.systemName);
    QCOMPARE(back.userNo, s.userNo);
    QCOMPARE(back.password, s.password);
    QCOMPARE(back.autoRun, true);
    QCOMPARE(back.noPopup, false);
    QCOMPARE(back.noSound, true);
    QCOMPARE(back.showErrors, false);
    QCOMPARE(back.timeOut, 45);
}

void TestSettingsStore::saveKeepsOtherLinesAndResetsFuns()
{
    // The section and key names are in capitals and a comment line comes first, to show that
    // matching ignores case and that unknown lines survive.
    writeFile("; kept\r\n[SYSTEM]\r\nFUNS=11111111111\r\ntimeout=10\r\nextra=1\r\n[other]\r\nx=y\r\n");
    AgentSettings s;
    s.timeOut = 45;
    QVERIFY(saveSettings(m_path, s));
    const QByteArray saved = readFile();
    // Existing keys are rewritten in place under their own spelling, FUNS is reset to 11 whatever
    // it held, and keys the file lacked are appended after the section's last line, here after
    // extra=1.
    QVERIFY2(saved.startsWith("; kept\r\n[SYSTEM]\r\nFUNS=11\r\ntimeout=45\r\nextra=1\r\nServierAdd="), saved);
    // Sections other than system are left exactly as they were.
    QVERIFY(saved.endsWith("[other]\r\nx=y\r\n"));
    IniFile ini(m_path);
    // readString matches section and key names regardless of case.
    QCOMPARE(ini.readString("system", "funs"), QByteArray("11"));
    QCOMPARE(ini.readInteger("system", "timeout", 0), 45);
}

// Writing it back through GBK would turn the smiley of another section into "?".
void TestSettingsStore::utf16FileThatCannotBeKeptStays()
{
    const QString text = QStringLiteral("[system]\r\nuserno=alice\r\n[other]\r\nnote=🙂\r\n");
    // An FF FE byte order mark followed by the string's UTF-16 code units, with a character
    // outside the basic plane placed in another section.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    writeFile(utf16);
    AgentSettings s;
    s.userNo = QStringLiteral("bob");
    // saveSettings reports failure instead of writing, and the compare below shows the file is
    // left byte for byte untouched.
    QVERIFY(!saveSettings(m_path, s));
    QCOMPARE(readFile(), utf16);
}

void TestSettingsStore::fileIsForItsOwnerAlone()
{
    // Saved with default settings just to create the file.
    QVERIFY(saveSettings(m_path, AgentSettings()));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther;
    // After a save, no read or write bit may remain for the group or for others.
    QCOMPARE(QFile::permissions(m_path) & others, QFileDevice::Permissions());
    // A file left readable by others is closed at the next save.
    QVERIFY(QFile::setPermissions(m_path, QFile::permissions(m_path) | QFileDevice::ReadOther));
    // The save narrows the permissions of an existing file again, not only those of a new one.
    QVERIFY(saveSettings(m_path, AgentSettings()));
    QCOMPARE(QFile::permissions(m_path) & others, QFileDevice::Permissions());
}

void TestSettingsStore::loadMissingFileLeavesFields()
{
    AgentSettings s;
    // A missing file makes loadSettings return false, and the file is not created.
    QVERIFY(!loadSettings(m_path, s));
    QVERIFY(!QFile::exists(m_path));
    // The fields keep the values of a default AgentSettings: the default system name, no server
    // address, all options off and a timeout of 30.
    QCOMPARE(s.systemName, QStringLiteral("Pellaro"));
    QVERIFY(s.serverAddress.isEmpty());
    QVERIFY(!s.autoRun && !s.noPopup && !s.noSound && !s.showErrors);
    QCOMPARE(s.timeOut, 30);
}

void TestSettingsStore::loadReadsKeys()
{
    // servieradd in lower case still matches the ServierAdd key that saveSettings writes.
    writeFile("[system]\r\nservieradd=http://10.0.0.1/oa/\r\nsysname=Mine\r\noaname=\xb0\xec\xb9\xab\r\n"
              "userno=\xd5\xc5\xc8\xfd\r\n");
    AgentSettings s;
    QVERIFY(loadSettings(m_path, s));
    QCOMPARE(s.serverAddress, QStringLiteral("http://10.0.0.1/oa/"));
    QCOMPARE(s.systemName, QStringLiteral("Mine"));
    QCOMPARE(s.oaName, QStringLiteral("办公"));
    QCOMPARE(s.userNo, QStringLiteral("张三"));
    // With no psw key, the password comes back empty.
    QVERIFY(s.password.isEmpty());

    QFile::remove(m_path);
    writeFile("[system]\r\nsysname=x\r\n");
    // s still holds the address from the first load, so this shows that a missing ServierAdd is
    // replaced by defaultServerAddress() rather than left as it was.
    QVERIFY(loadSettings(m_path, s));
    QCOMPARE(s.serverAddress, defaultServerAddress());
}

void TestSettingsStore::loadAppliesWrittenBackDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<QString>("oaName");
    QTest::addColumn<QByteArray>("after");
    // Empty values count as missing: loadSettings supplies the default names and writes them into
    // the file.
    QTest::newRow("both empty") << QByteArray("[system]\r\nsysname=\r\noaname=\r\n") << QStringLiteral("Pellaro")
                                << QStringLiteral("Tandora")
                                << QByteArray("[system]\r\nsysname=Pellaro\r\noaname=Tandora\r\n");
    // Missing keys are appended at the end of the section, sysname before oaname.
    QTest::newRow("both missing") << QByteArray("[system]\r\nuserno=a\r\n") << QStringLiteral("Pellaro")
                                  << QStringLiteral("Tandora")
                                  << QByteArray("[system]\r\nuserno=a\r\nsysname=Pellaro\r\noaname=Tandora\r\n");
    // When both names are set, the file is left byte for byte as it was.
    QTest::newRow("both set") << QByteArray("[system]\r\nsysname=S\r\noaname=O\r\n") << QStringLiteral("S")
                              << QStringLiteral("O") << QByteArray("[system]\r\nsysname=S\r\noaname=O\r\n");
}

void TestSettingsStore::loadAppliesWrittenBackDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, systemName);
    QFETCH(QString, oaName);
    QFETCH(QByteArray, after);
    writeFile(content);
    AgentSettings s;
    QVERIFY(loadSettings(m_path, s));
    QCOMPARE(s.systemName, systemName);
    QCOMPARE(s.oaName, oaName);
    // Reading the file after a load shows what loadSettings wrote back, since loading alone can
    // change the file.
    QCOMPARE(readFile(), after);
}

void TestSettingsStore::optionsAndTimeOut_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("options"); // all four alike
    QTest::addColumn<int>("timeOut");
    // With the keys absent, all four options read true, whereas a default AgentSettings has them
    // false.
    QTest::newRow("keys missing: options on") << QByteArray() << true << 30;
    QTest::newRow("all 1") << QByteArray("autorun=1\r\nslight=1\r\nnosound=1\r\nerrmsg=1\r\ntimeout=45\r\n") << true << 45;
    QTest::newRow("all 0") << QByteArray("autorun=0\r\nslight=0\r\nnosound=0\r\nerrmsg=0\r\nTimeOut=5\r\n") << false << 5;
    // Only the exact text 1 reads true; yes, 2, an empty value and 11 with a leading space all
    // read false, and with no timeout key the default of 30 stays.
    QTest::newRow("other texts read false") << QByteArray("autorun=yes\r\nslight=2\r\nnosound=\r\nerrmsg= 11\r\n")
                                            << false << 30;
    // An unreadable number falls back to 30.
    QTest::newRow("time-out not a number") << QByteArray("timeout=abc\r\n") << true << 30;
    // A 0x prefix is read as hexadecimal, and 0x2D is 45.
    QTest::newRow("time-out in hexadecimal") << QByteArray("timeout=0x2D\r\n") << true << 45;
}

void TestSettingsStore::optionsAndTimeOut()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, options);
    QFETCH(int, timeOut);
    // sysname and oaname are set so that no default is written back, leaving only the lines of
    // each row to vary.
    writeFile("[system]\r\nsysname=a\r\noaname=b\r\n" + lines);
    AgentSettings s;
    QVERIFY(loadSettings(m_path, s));
    QCOMPARE(s.autoRun, options);
    QCOMPARE(s.noPopup, options);
    QCOMPARE(s.noSound, options);
    QCOMPARE(s.showErrors, options);
    QCOMPARE(s.timeOut, timeOut);
}

void TestSettingsStore::damagedPasswordIsLoggedWithoutSecret()
{
    QByteArray scrambled = scramblePassword(QStringLiteral("abc"), 300);
    // Damages one digit of the second group, the same position that decodeDamagedText breaks.
    scrambled[2] = 'z';
    writeFile("[system]\r\npsw=" + scrambled + "\r\n");
    QStringList lines;
    AgentSettings s;
    // The third argument receives log lines; exactly one fixed message is expected, holding no
    // digits and no password text.
    QVERIFY(loadSettings(m_path, s, [&lines](const QString &line) { lines << line; }));
    QCOMPARE(lines, QStringList{QStringLiteral("系统函数UNEncStr输入参数解析错误!")});
    // The password still loads with three characters; one damaged group neither empties nor
    // shortens it.
    QCOMPARE(s.password.size(), 3);

    lines.clear();
    writeFile("[system]\r\npsw=" + scramblePassword(QStringLiteral("abc"), 300) + "\r\n");
    QVERIFY(loadSettings(m_path, s, [&lines](const QString &line) { lines << line; }));
    // An intact psw logs nothing.
    QVERIFY(lines.isEmpty());
    QCOMPARE(s.password, QStringLiteral("abc"));
}

void TestSettingsStore::scrambleKeyFromTheFile()
{
    // A pswkey entry in the file sets the key used to read psw, here 123 instead of 300.
    writeFile("[system]\r\npswkey=123\r\npsw=" + scramblePassword(QStringLiteral("abc"), 123) + "\r\n");
    AgentSettings s;
    QVERIFY(loadSettings(m_path, s));
    QCOMPARE(s.scrambleKey, 123);
    QCOMPARE(s.password, QStringLiteral("abc"));
    // Saving uses s.scrambleKey, so the file keeps a key and digits that match each other.
    QVERIFY(saveSettings(m_path, s));
    QVERIFY(readFile().contains("psw=" + scramblePassword(QStringLiteral("abc"), 123)));
    QVERIFY(readFile().contains("pswkey=123"));

    // A key that would break the three-digit groups is not taken.
    writeFile("[system]\r\npswkey=900\r\n");
    // The load still succeeds; only the key falls back to DefaultScrambleKey.
    QVERIFY(loadSettings(m_path, s));
    QCOMPARE(s.scrambleKey, DefaultScrambleKey);
}

void TestSettingsStore::clearStoredAccount()
{
    AgentSettings s;
    s.userNo = QStringLiteral("alice");
    s.password = QStringLiteral("abc");
    s.autoRun = true;
    QVERIFY(saveSettings(m_path, s));
    // The leading :: calls the free function, not this test slot of the same name.
    QVERIFY(::clearStoredAccount(m_path));
    IniFile ini(m_path);
    // userno stays in the file as a key with an empty value; a missing key would make the reads
    // below return their default x.
    QVERIFY(ini.hasKey("system", "userno"));
    QCOMPARE(ini.readString("system", "userno", "x"), QByteArray());
    QCOMPARE(ini.readString("system", "psw", "x"), QByteArray());
    // autorun is set to 0, so the option is turned off as well as cleared.
    QCOMPARE(ini.readString("system", "autorun"), QByteArray("0"));
    AgentSettings back;
    QVERIFY(loadSettings(m_path, back));
    QVERIFY(back.userNo.isEmpty() && back.password.isEmpty() && !back.autoRun);
}

void TestSettingsStore::badFilesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray binary;
    for (int i = 0; i < 20000; ++i)
        binary += char((i * 7919) % 256);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << binary;
    // Cut off in the middle of the psw value.
    QTest::newRow("truncated") << QByteArray("[system]\r\npsw=94003403");
    // A single value of 100 kB with no line end.
    QTest::newRow("line of 100 kB") << QByteArray("[system]\r\nuserno=" + QByteArray(100 * 1024, 'u'));
    // Duplicate keys and a repeated section.
    QTest::newRow("duplicates") << QByteArray("[system]\r\ntimeout=9\r\ntimeout=8\r\n[system]\r\ntimeout=7\r\n");
    // 42 letters where digits belong.
    QTest::newRow("password of letters") << QByteArray("[system]\r\npsw=" + QByteArray(42, 'q') + "\r\n");
}

void TestSettingsStore::badFilesGiveDefaults()
{
    QFETCH(QByteArray, content);
    writeFile(content);
    AgentSettings s;
    // Every file, however damaged, still loads successfully; the empty logger swallows any damage
    // report.
    QVERIFY(loadSettings(m_path, s, [](const QString &) {}));
    QVERIFY(!s.systemName.isEmpty());
    // Long values come back at most 2047 characters long.
    QVERIFY(s.userNo.size() <= 2047);
    // Only the default of 30, or 9 from the first timeout line of the duplicates row, passes; the
    // later 8 and 7 must not win.
    QVERIFY(s.timeOut == 30 || s.timeOut == 9);
    // Whatever was loaded must save and reload unchanged, except that only 14 password characters
    // survive.
    QVERIFY(saveSettings(m_path, s));
    AgentSettings again;
    QVERIFY(loadSettings(m_path, again));
    QCOMPARE(again.userNo, s.userNo);
    QCOMPARE(again.password, s.password.left(14));
}

void TestSettingsStore::iif()
{
    // choose returns its second argument when the flag is true and its third otherwise, for byte
    // arrays and ints alike.
    QCOMPARE(choose(true, QByteArray("1"), QByteArray("0")), QByteArray("1"));
    QCOMPARE(choose(false, QByteArray("1"), QByteArray("0")), QByteArray("0"));
    QCOMPARE(choose(false, 3, 4), 4);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"

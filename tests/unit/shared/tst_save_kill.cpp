// Saves of the settings and of the function list killed at random moments: the
// file is always the old or the new content, whole, and the next start removes
// every temporary copy a killed save left (they hold the scrambled password).
#include "function_list.h"
#include "ini_file.h"
#include "settings_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Enough kills to land in every step of a save many times over, within a bound
// of time on a slow or busy machine.
constexpr int KillCount = 200;
constexpr qint64 TimeBoundMs = 60'000;

using Save = std::function<bool(const QString &path, int variant)>;

bool saveSampleSettings(const QString &path, int variant)
{
    AgentSettings settings;
    settings.serverAddress = QStringLiteral("http://127.0.0.1:8080/");
    settings.userNo = variant == 0 ? QStringLiteral("alice") : QStringLiteral("bob").repeated(200);
    settings.password = variant == 0 ? QStringLiteral("secret") : QStringLiteral("另一个");
    settings.autoRun = variant == 1;
    return saveSettings(path, settings);
}

bool saveSampleFunctionList(const QString &path, int variant)
{
    FunctionList list;
    for (int n = 1; n <= FunctionSlotCount; ++n) {
        FunctionEntry &entry = *list.slot(n);
        entry.section = QStringLiteral("功能%1").arg(n);
        entry.caption = variant == 0 ? QStringLiteral("通知%1").arg(n) : QStringLiteral("公文").repeated(n);
        entry.position = variant;
        entry.valid = 1;
    }
    return saveFunctionCustomization(path, list);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void killedSavesLeaveWholeFiles_data();
    void killedSavesLeaveWholeFiles();
};

void TestSaveKill::killedSavesLeaveWholeFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<Save>("save");
    QTest::newRow("settings") << QStringLiteral("sysfile.ini") << Save(saveSampleSettings);
    QTest::newRow("function list") << QStringLiteral("sysclient.ini") << Save(saveSampleFunctionList);
}

void TestSaveKill::killedSavesLeaveWholeFiles()
{
    QFETCH(QString, fileName);
    QFETCH(Save, save);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);

    QVERIFY(save(path, 1));
    const QByteArray second = readAll(path);
    QVERIFY(save(path, 0));
    const QByteArray first = readAll(path);
    QVERIFY(first != second);

    // How long one save takes here, so that the kills spread over whole saves.
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 20; ++i)
        QVERIFY(save(path, i % 2));
    const qint64 saveNs = qMax<qint64>(elapsed.nsecsElapsed() / 20, 1000);
    QVERIFY(save(path, 0));

    QRandomGenerator random(20261213);
    elapsed.restart();
    int kills = 0;
    int leftovers = 0;
    int killedMidSave = 0;
    while (kills < KillCount && elapsed.elapsed() < TimeBoundMs) {
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const pid_t child = fork();
        QVERIFY2(child >= 0, "fork failed");
        if (child == 0) {
            ::close(ready[0]);
            for (int variant = 1;; variant ^= 1) {
                save(path, variant);
                if (ready[1] >= 0) {
                    (void)!::write(ready[1], "r", 1);
                    ::close(ready[1]);
                    ready[1] = -1;
                }
            }
        }
        ::close(ready[1]);
        char byte;
        const bool started = ::read(ready[0], &byte, 1) == 1; // after the child's first save
        ::close(ready[0]);
        // The moment of the kill is what the test varies: anywhere within two saves.
        const qint64 pauseNs = qint64(random.bounded(quint32(qMin<qint64>(2 * saveNs, 900'000'000))));
        const timespec pause{0, long(pauseNs)};
        nanosleep(&pause, nullptr);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(started, "the saving process ended before its first save");
        ++kills;

        const QByteArray now = readAll(path);
        QVERIFY2(now == first || now == second, qPrintable(QStringLiteral("after kill %1 the file holds %2 bytes")
                                                               .arg(kills).arg(now.size())));
        const QStringList beside = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (beside.size() > 1) {
            ++killedMidSave;
            leftovers += int(beside.size()) - 1;
        }
        // The next start.
        IniFile::removeLeftoverSaves(path);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    }
    qInfo("%s: %d kills in %lld ms (a save takes %lld us), %d left a temporary copy, %d copies removed "
          "at the next start", qPrintable(fileName), kills, elapsed.elapsed(), saveNs / 1000, killedMidSave,
          leftovers);
    QVERIFY(kills > 0);
}

QTEST_GUILESS_MAIN(TestSaveKill)
#include "tst_save_kill.moc"

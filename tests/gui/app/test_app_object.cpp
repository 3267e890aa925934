// The application object, the waits and the message box (its standard buttons in
// Chinese), on the offscreen platform.
#include "app_exceptions.h"
#include "app_message_box.h"
#include "desk_window.h"
#include "event_wait.h"
#include "pellaro_application.h"
#include "qt_translations.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <ctime>
#include <stdexcept>

namespace {

// Throws from inside event delivery, as a window's handler would.
class Thrower : public QObject
{
public:
    // Called from event() for each QEvent::User delivered to this object; any exception it throws
    // leaves event() unhandled and so travels up through Qt's event delivery.
    std::function<void()> action;

protected:
    // Only QEvent::User runs the action and returns true to mark the event handled; every other
    // event type goes to QObject::event unchanged.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            action();
            return true;
        }
        return QObject::event(event);
    }
};

// Processor time used by the whole process so far, in seconds; for example tv_sec 1 and tv_nsec
// 250000000 give 1.25.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Returns the first top-level QMessageBox that is currently visible, or nullptr; hidden boxes are
// skipped, so a box that has been closed is not found again.
QMessageBox *openBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

// Each private slot runs as a test case; Qt Test calls init before every one of them, so each
// starts with an empty record and the same box mode.
class TestAppObject : public QObject
{
    Q_OBJECT

private:
    // Exceptions passed to the handler that init installs; each test reads only what its own
    // actions added.
    QList<CaughtException> caught;

private slots:
    // Resets the handler, the record of shown boxes and headless mode, so a test that switches on
    // headless or installs its own handler does not affect the next test.
    void init()
    {
        caught.clear();
        PellaroApplication::instance()->setExceptionHandler(
            [this](const CaughtException &e) { caught.append(e); });
        AppMessageBox::clearShownBoxes();
        AppMessageBox::setHeadless(false);
    }

    // kind picks what raise throws (0 AppError, 1 std::runtime_error, 2 an int, 3 SilentAbort);
    // className and message are what the handler must receive, and the SilentAbort row expects
    // nothing.
    void notifyHandsExceptionsToTheHandler_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("message");
        QTest::newRow("app error") << 0 << "EConvertError" << QStringLiteral("'abc' 不是数字");
        QTest::newRow("std exception") << 1 << "std::runtime_error" << "broken";
        QTest::newRow("anything else") << 2 << "int" << "";
        QTest::newRow("silent abort") << 3 << "" << "";
    }

    // Posted events and timer slots alike: the handler gets class and message, the event
    // loop goes on, and a silent abort leaves no trace.
    void notifyHandsExceptionsToTheHandler()
    {
        QFETCH(int, kind);
        QFETCH(QString, className);
        QFETCH(QString, message);
        // The same thrower serves both delivery paths, so each row checks a posted event and a
        // timer slot with identical input.
        auto raise = [kind, message] {
            switch (kind) {
            case 0: throw AppError(QStringLiteral("EConvertError"), message);
            case 1: throw std::runtime_error("broken");
            case 2: throw 42;
            default: throw SilentAbort();
            }
        };
        Thrower thrower;
        thrower.action = raise;
        // Posted before the timer is started, so the event loop delivers it during the wait below.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        bool timerRan = false;
        QTimer::singleShot(0, this, [&] {
            timerRan = true;
            raise();
        });
        // Returns once the timer slot has run; the extra processEvents then delivers anything
        // still queued before the handler's record is counted.
        QVERIFY(waitUntil([&] { return timerRan; }, 5000));
        QCoreApplication::processEvents();

        if (kind == 3) {
            QVERIFY(caught.isEmpty());
            return;
        }
        // Two entries: one from the posted event and one from the timer slot, both with the row's
        // class and message.
        QCOMPARE(caught.size(), 2);
        for (const CaughtException &e : caught) {
            QCOMPARE(e.className, className);
            QCOMPARE(e.message, message);
        }
    }

    // A handler that fails itself does not take the program down.
    void failingHandlerIsContained()
    {
        // The handler itself throws; the test passes only if the later timer still fires, which
        // shows the event loop kept running after both exceptions.
        PellaroApplication::instance()->setExceptionHandler(
            [](const CaughtException &) { throw std::runtime_error("log file not writable"); });
        bool after = false;
        QTimer::singleShot(0, this, [] { throw std::logic_error("first"); });
        // Started 1 ms after the throwing timer, so it fires only after that exception has been
        // dealt with.
        QTimer::singleShot(1, this, [&] { after = true; });
        QVERIFY(waitUntil([&] { return after; }, 5000));
    }

    // An exception of a bus message handler reaches the program's handler from the event
    // loop, after the message has been answered.
    void busHandlerExceptionReachesTheHandler()
    {
        DeskWindow window("TestThrowing");
        connect(&window, &DeskWindow::copyDataReceived, this,
                [](const DeskCopyData &) { throw AppError("EConvertError", "not a number"); });
        // The two-byte payload includes a trailing NUL. The record is still empty straight after
        // deliver returns, so the exception is handed over later from the event loop, which
        // QTRY_COMPARE waits for.
        window.deliver(QByteArray("x\0", 2), {});
        QVERIFY(caught.isEmpty());
        QTRY_COMPARE(caught.size(), 1);
        QCOMPARE(caught.first().className, QStringLiteral("EConvertError"));
    }

    void waitUntilEndsWhenAHandlerMeetsTheCondition()
    {
        bool done = false;
        // A 50 ms timer against a 10 s limit: waitUntil has to return as soon as the slot sets the
        // flag, not at the limit.
        QTimer::singleShot(50, this, [&] { done = true; });
        QVERIFY(waitUntil([&] { return done; }, 10000));

        bool never = false;
        // A condition that never becomes true gives false at the limit; with a limit of 0 it gives
        // false at once.
        QVERIFY(!waitUntil([&] { return never; }, 100));
        QVERIFY(!waitUntil([&] { return never; }, 0));
    }

    // A wait inside a handler that runs inside another wait: the outer one ends as soon as
    // the inner one has returned.
    void nestedWaits()
    {
        bool outerDone = false;
        bool innerReturned = false;
        // At 10 ms this slot starts an inner wait inside the outer one; the 50 ms timer sets both
        // flags, so both conditions become true together and the inner wait has to return before
        // the outer one can.
        QTimer::singleShot(10, this, [&] {
            bool innerDone = false;
            QTimer::singleShot(50, this, [&] {
                outerDone = true;
                innerDone = true;
            });
            QVERIFY(waitUntil([&] { return innerDone; }, 10000));
            innerReturned = true;
        });
        QVERIFY(waitUntil([&] { return outerDone; }, 10000));
        // Checked after the outer wait, because the inner wait's frame sits above the outer one on
        // the stack.
        QTRY_VERIFY(innerReturned);
    }

    // A condition that waits itself (as a bus lookup does) must not be tested again from
    // inside its own wait: that recursed until the stack ran out.
    void conditionThatWaitsIsNotReentered()
    {
        // depth counts how many calls of the condition are active at once; since waitFor inside
        // the condition processes events, deepest stays 1 only if the wait does not test the
        // condition again while it is already running. The third call ends the wait.
        int depth = 0;
        int deepest = 0;
        int calls = 0;
        QVERIFY(waitUntil([&] {
            ++depth;
            deepest = std::max(deepest, depth);
            waitFor(5);
            --depth;
            return ++calls >= 3;
        }, 10000));
        QCOMPARE(deepest, 1);
    }

    void conditionExceptionLeavesTheWait()
    {
        int calls = 0;
        // A 5 ms repeating timer keeps waking the event loop, so the condition is tested again; on
        // the third call it throws, and that exception has to come out of waitUntil.
        QTimer keepAwake;
        keepAwake.start(5);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitUntil([&]() -> bool {
            if (++calls > 2)
                throw std::runtime_error("condition failed");
            return false;
        }, 10000));
    }

    // A sanity check that waiting sleeps: a second of waiting costs a small fraction of a
    // second of processor time.
    void waitingDoesNotSpin()
    {
        // Covers about two seconds of waiting (waitFor plus a wait that never succeeds); using
        // under 0.5 s of processor time shows the loop sleeps between checks.
        const double before = processCpuSeconds();
        waitFor(1000);
        QVERIFY(!waitUntil([] { return false; }, 1000));
        const double used = processCpuSeconds() - before;
        QVERIFY2(used < 0.5, qPrintable(QString::number(used)));
    }

    void waitForSignalSeesTheSignal()
    {
        // A single 20 ms shot: the first wait sees its timeout, and the second gets none within 50
        // ms because the timer does not start again.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        QVERIFY(waitForSignal(&timer, &QTimer::timeout, 10000));
        QVERIFY(!waitForSignal(&timer, &QTimer::timeout, 50));
    }

    void terminationSignalEndsTheLoopInOrder()
    {
        int received = 0;
        // The handler records the signal and ends the loop with code 7; exec returning 7 shows the
        // raised SIGTERM reached it through the running event loop.
        PellaroApplication::instance()->setTerminationHandler([&](int signal) {
            received = signal;
            QCoreApplication::exit(7);
        });
        // Runs only once exec has started, so the signal arrives while the loop is running.
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QCOMPARE(QCoreApplication::exec(), 7);
        QCOMPARE(received, SIGTERM);
        // Removes the handler, so SIGTERM is not routed to a closure whose local variables have
        // gone.
        PellaroApplication::instance()->setTerminationHandler({});
    }

    void queuedAnswersAreTakenInOrderAndRecorded()
    {
        using namespace AppMessageBox;
        // Queued answers are used first in, first out: the first show returns IdNo, the second
        // IdCancel, and neither opens a box.
        setNextAnswer(IdNo);
        setNextAnswer(IdCancel);
        QCOMPARE(show(QStringLiteral("确定要退出吗？"), QStringLiteral("提示"),
                      MbYesNoCancel | MbIconQuestion | MbDefButton2),
                 int(IdNo));
        QCOMPARE(show("second", "", MbOkCancel), int(IdCancel));
        // With nothing queued and headless mode on, show returns the default button's answer:
        // MbDefButton2 of Yes/No/Cancel gives IdNo, and a lone OK gives IdOk. All four calls are
        // recorded in order.
        setHeadless(true);
        QCOMPARE(show("third", "", MbYesNoCancel | MbDefButton2), int(IdNo));
        QCOMPARE(show("fourth", "", MbOk | MbIconWarning), int(IdOk));
        const QList<Record> shown = shownBoxes();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.first().text, QStringLiteral("确定要退出吗？"));
        QCOMPARE(shown.first().caption, QStringLiteral("提示"));
        QCOMPARE(shown.first().flags, unsigned(MbYesNoCancel | MbIconQuestion | MbDefButton2));
    }

    void escapeAnswersAsTheOriginalBox_data()
    {
        using namespace AppMessageBox;
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("onEscape");
        // onEscape is the answer expected for Escape or close; 0 means the box ignores both and
        // the default button's answer is expected.
        QTest::newRow("OK alone") << unsigned(MbOk | MbIconWarning) << int(IdOk);
        QTest::newRow("OK/Cancel") << unsigned(MbOkCancel) << int(IdCancel);
        QTest::newRow("Yes/No/Cancel") << unsigned(MbYesNoCancel | MbDefButton2) << int(IdCancel);
        QTest::newRow("Retry/Cancel") << unsigned(MbRetryCancel) << int(IdCancel);
        QTest::newRow("Yes/No") << unsigned(MbYesNo | MbDefButton2) << 0;
        QTest::newRow("Abort/Retry/Ignore") << unsigned(MbAbortRetryIgnore) << 0;
    }

    // A real box: Escape and close give the original answers; a box without a Cancel (other
    // than OK alone) stays open until a button is pressed. A CR shows as a line break.
    void escapeAnswersAsTheOriginalBox()
    {
        using namespace AppMessageBox;
        QFETCH(unsigned, flags);
        QFETCH(int, onEscape);
        bool stayedOpen = false;
        QString shownText;
        // Scheduled before show, because show blocks in its own loop until the box is answered;
        // this slot finds the box, then tries Escape and close.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(openBox());
            QMessageBox *box = openBox();
            shownText = box->text();
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            QCoreApplication::processEvents();
            stayedOpen = box->isVisible();
            // Closes a box that stayed open, so show can return.
            if (stayedOpen)
                box->defaultButton()->click();
        });
        // The carriage return has to come through as a line break in the box's text.
        const int answer = show(QStringLiteral("line one\rline two"), "", flags);
        QCOMPARE(shownText, QStringLiteral("line one\nline two"));
        if (onEscape != 0) {
            QVERIFY(!stayedOpen);
            QCOMPARE(answer, onEscape);
        } else {
            QVERIFY(stayedOpen);
            // After the default button is clicked, show returns the same answer that defaultAnswer
            // computes for these flags.
            QCOMPARE(answer, defaultAnswer(flags));
        }
    }

    void standardButtonsInChinese_data()
    {
        using namespace AppMessageBox;
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("exit question") << unsigned(MbYesNoCancel | MbIconQuestion | MbDefButton2)
                                       << QStringList{"是(&Y)", "否(&N)", "取消"};
        QTest::newRow("confirmation") << unsigned(MbOkCancel | MbIconQuestion) << QStringList{"确定", "取消"};
        QTest::newRow("notice") << unsigned(MbOk | MbIconWarning) << QStringList{"确定"};
    }
    // The boxes the programs show carry Chinese standard buttons, whatever the locale.
    void standardButtonsInChinese()
    {
        // Looks only in the first translation search folder; without the Chinese catalogue there
        // the test is skipped, not failed.
        if (!QFile::exists(QtTranslations::searchFolders().first() + "/qtbase_zh_CN.qm"))
            QSKIP("Qt's Chinese translations are not installed (qt6-translations-l10n)");
        QFETCH(unsigned, flags);
        QFETCH(QStringList, buttons);
        QStringList shown;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(openBox());
            QMessageBox *box = openBox();
            for (QAbstractButton *button : box->buttons())
                shown.append(button->text());
            // Clicking the default button ends show so the test can go on.
            box->defaultButton()->click();
        });
        AppMessageBox::show(QStringLiteral("确定要退出Pellaro吗？"), QStringLiteral("提示"), flags);
        // Both lists are sorted, so the order of the buttons in the box does not matter, only
        // their texts.
        shown.sort();
        buttons.sort();
        QCOMPARE(shown, buttons);
    }

    void webPageMenuCatalogue()
    {
        if (!QFile::exists(QtTranslations::searchFolders().first() + "/qtwebengine_zh_CN.qm"))
            QSKIP("no Chinese catalogue of Qt WebEngine installed");
        // Passes only if the installed catalogue is loaded under this context when the application
        // starts.
        QCOMPARE(QCoreApplication::translate("RenderViewContextMenuQt", "View page source"),
                 QStringLiteral("查看页面源代码"));
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before the test runs, because init calls
    // PellaroApplication::instance.
    PellaroApplication app(argc, argv);
    TestAppObject test;
    // Qt Test's crash handler would take SIGTERM from the application object.
    QStringList args = app.arguments();
    // Inserted right after the program name, so Qt Test reads it as an option before any arguments
    // the user gave.
    args.insert(1, QStringLiteral("-nocrashhandler"));
    return QTest::qExec(&test, args);
}

#include "test_app_object.moc"

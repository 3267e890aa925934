// The window system the programs choose in a Wayland session, and where a window opens.
#include "display_platform.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

// QTest::addColumn and QFETCH only accept types registered as metatypes, so the session rows need
// this declaration to compile.
Q_DECLARE_METATYPE(DisplayPlatform::Session)

class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void platformInWaylandSession_data()
    {
        QTest::addColumn<DisplayPlatform::Session>("session");
        QTest::addColumn<QByteArray>("chosen");
        using S = DisplayPlatform::Session;
        // Only the first two rows expect xcb. Both have an empty first field, session type
        // wayland, an X display and a false last field. Row two shows the second field may be
        // empty. Every later row changes one of these and expects an empty result.
        QTest::newRow("Wayland with XWayland") << S{{}, "wayland-0", "wayland", ":0", false} << QByteArray("xcb");
        QTest::newRow("Wayland by session type") << S{{}, {}, "wayland", ":1", false} << QByteArray("xcb");
        QTest::newRow("user chose wayland") << S{"wayland", "wayland-0", "wayland", ":0", false} << QByteArray();
        QTest::newRow("user chose offscreen") << S{"offscreen", "wayland-0", {}, ":0", false} << QByteArray();
        QTest::newRow("-platform on the command line") << S{{}, "wayland-0", "wayland", ":0", true} << QByteArray();
        QTest::newRow("Wayland without X server") << S{{}, "wayland-0", "wayland", {}, false} << QByteArray();
        QTest::newRow("X11 session") << S{{}, {}, "x11", ":0", false} << QByteArray();
        QTest::newRow("no session type") << S{{}, {}, {}, ":0", false} << QByteArray();
    }
    void platformInWaylandSession()
    {
        QFETCH(DisplayPlatform::Session, session);
        QFETCH(QByteArray, chosen);
        // QByteArray equality treats a null and an empty array alike, so the empty expectations
        // match either.
        QCOMPARE(DisplayPlatform::choose(session), chosen);
    }

    void cascade_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRect>>("taken");
        QTest::addColumn<QPoint>("corner");
        // (1280 − 600) / 2 = 340 and (776 − 400) / 2 = 188. Each taken spot pushes the corner one
        // step of 30 down and right, which gives (370, 218), then (400, 248).
        const QSize size(600, 400); // on 1280 x 776: centred at (340, 188)
        const auto at = [size](int x, int y) { return QRect(QPoint(x, y), size); };
        QTest::newRow("free desktop") << size << QList<QRect>{} << QPoint(340, 188);
        QTest::newRow("other windows elsewhere") << size << QList<QRect>{at(0, 0), at(500, 300)} << QPoint(340, 188);
        QTest::newRow("one window there") << size << QList<QRect>{at(340, 188)} << QPoint(370, 218);
        // This window's midpoint (640, 400) lies 12 pixels below the centred spot's (640, 388),
        // yet it still counts as taken.
        QTest::newRow("nearly there (centred on the whole screen)") << size << QList<QRect>{at(340, 200)}
                                                                    << QPoint(370, 218);
        // The taken list is not in cascade order. The result still steps past both spots.
        QTest::newRow("two cascaded") << size << QList<QRect>{at(370, 218), at(340, 188)} << QPoint(400, 248);
        // A larger framed window centred on the area: corners far apart, centres the same.
        QTest::newRow("bigger window centred there") << size << QList<QRect>{QRect(240, 100, 802, 600)}
                                                     << QPoint(370, 218);
        // Both this rectangle and the bigger one above have the midpoint (641, 400), close to the
        // centred spot, so size does not matter.
        QTest::newRow("smaller window centred there") << size << QList<QRect>{QRect(490, 288, 302, 224)}
                                                      << QPoint(370, 218);
        // A window larger than the 1280 x 776 area cannot be centred, and its corner is held at
        // the area's top-left.
        QTest::newRow("larger than the area") << QSize(1400, 900) << QList<QRect>{} << QPoint(0, 0);
        // Centred, this size sits at (40, 38). Two steps are taken, so the next corner would be
        // (100, 98), and 100 + 1200 passes 1280. Instead of leaving the area, the corner falls
        // back to (0, 0).
        QTest::newRow("cascade leaves the area") << QSize(1200, 700)
                                                 << QList<QRect>{QRect(40, 38, 1200, 700), QRect(70, 68, 1200, 700)}
                                                 << QPoint(0, 0);
    }
    void cascade()
    {
        QFETCH(QSize, size);
        QFETCH(QList<QRect>, taken);
        QFETCH(QPoint, corner);
        QCOMPARE(WindowPlacement::cascadedCentre(size, QRect(0, 0, 1280, 776), taken), corner);
    }

    // On the desktop: a smaller window centred where a larger one already is opens a step
    // away, as the window manager reports the first window's frame.
    void secondWindowOpensAStepAway()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X desktop with a window manager");
        // Counting known frames first lets the wait below notice the first window's frame
        // arriving, however many frames were known before.
        const qsizetype before = WindowPlacement::takenFrames().size();
        QWidget first;
        first.resize(720, 540);
        WindowPlacement::placeCentred(&first);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        // The second window is placed only after the first frame is reported; placed earlier, it
        // would see no taken spot and centre on the same place.
        QTRY_VERIFY_WITH_TIMEOUT(WindowPlacement::takenFrames().size() > before, 10000);

        QWidget second;
        second.resize(640, 480);
        WindowPlacement::placeCentred(&second);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        const auto apart = [&] {
            return (second.frameGeometry().center() - first.frameGeometry().center()).manhattanLength();
        };
        // Manhattan distance adds the x and y shifts of the centres. A failure message prints the
        // measured distance.
        QTRY_VERIFY2_WITH_TIMEOUT(apart() >= WindowPlacement::Step, qPrintable(QString::number(apart())), 10000);
    }
};

QTEST_MAIN(TestWindowSystem)

#include "test_window_system.moc"

// The window system the programs choose in a Wayland session, and where a window opens.
#include "display_platform.h"
#include "window_placement.h"

#include <QTest>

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
        QCOMPARE(DisplayPlatform::choose(session), chosen);
    }

    void cascade_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QPoint>>("taken");
        QTest::addColumn<QPoint>("corner");
        const QSize size(600, 400); // on 1280 x 776: centred at (340, 188)
        QTest::newRow("free desktop") << size << QList<QPoint>{} << QPoint(340, 188);
        QTest::newRow("other windows elsewhere") << size << QList<QPoint>{{0, 0}, {500, 300}} << QPoint(340, 188);
        QTest::newRow("one window there") << size << QList<QPoint>{{340, 188}} << QPoint(370, 218);
        QTest::newRow("nearly there (centred on the whole screen)") << size << QList<QPoint>{{340, 200}}
                                                                    << QPoint(370, 218);
        QTest::newRow("two cascaded") << size << QList<QPoint>{{370, 218}, {340, 188}} << QPoint(400, 248);
        QTest::newRow("cascade leaves the area") << QSize(1200, 700) << QList<QPoint>{{40, 38}, {70, 68}}
                                                 << QPoint(0, 0);
    }
    void cascade()
    {
        QFETCH(QSize, size);
        QFETCH(QList<QPoint>, taken);
        QFETCH(QPoint, corner);
        QCOMPARE(WindowPlacement::cascadedCentre(size, QRect(0, 0, 1280, 776), taken), corner);
    }
};

QTEST_MAIN(TestWindowSystem)

#include "test_window_system.moc"

// Qt's own texts in the programs' language, the window system the programs choose in a
// Wayland session, and where a window opens: with the real application object, offscreen.
#include "app_message_box.h"
#include "display_platform.h"
#include "pellaro_application.h"
#include "qt_translations.h"
#include "window_placement.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The type is registered so Session rows can travel through QTest's data columns.
Q_DECLARE_METATYPE(DisplayPlatform::Session)

namespace {

QMessageBox *openBox()
{
    // This finds the first visible message box among the top-level windows, or nullptr while none
    // is up yet.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class TestAppLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The skip applies only when there are folders to search; with none, the tests run on.
        if (!QtTranslations::searchFolders().isEmpty()
            && !QFile::exists(QtTranslations::searchFolders().first() + "/qtbase_zh_CN.qm"))
            QSKIP("Qt's Chinese translations are not installed (qt6-translations-l10n)");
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
        QFETCH(unsigned, flags);
        QFETCH(QStringList, buttons);
        QStringList shown;
        // The box blocks in its own loop, so the check runs from a zero timer that fires inside
        // it. Clicking the default button ends the box.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(openBox());
            QMessageBox *box = openBox();
            for (QAbstractButton *button : box->buttons())
                shown.append(button->text());
            box->defaultButton()->click();
        });
        AppMessageBox::show(QStringLiteral("确定要退出Pellaro吗？"), QStringLiteral("提示"), flags);
        // Both lists are sorted, so only the texts are compared and not the order the buttons are
        // laid out in.
        shown.sort();
        buttons.sort();
        QCOMPARE(shown, buttons);
    }

    void webPageMenuCatalogue()
    {
        if (!QFile::exists(QtTranslations::searchFolders().first() + "/qtwebengine_zh_CN.qm"))
            QSKIP("no Chinese catalogue of Qt WebEngine installed");
        QCOMPARE(QCoreApplication::translate("RenderViewContextMenuQt", "View page source"),
                 QStringLiteral("查看页面源代码"));
    }

    void platformInWaylandSession_data()
    {
        QTest::addColumn<DisplayPlatform::Session>("session");
        QTest::addColumn<QByteArray>("chosen");
        using S = DisplayPlatform::Session;
        // The columns, as the rows use them, are the user's platform choice, the Wayland display,
        // the session type, the X display, and whether -platform was given.
        QTest::newRow("Wayland with XWayland") << S{{}, "wayland-0", "wayland", ":0", false} << QByteArray("xcb");
        // Either a Wayland display or the session type "wayland" is enough for xcb, as long as an
        // X display is there.
        QTest::newRow("Wayland by session type") << S{{}, {}, "wayland", ":1", false} << QByteArray("xcb");
        // Any explicit choice, by setting or by command line, gives an empty result.
        QTest::newRow("user chose wayland") << S{"wayland", "wayland-0", "wayland", ":0", false} << QByteArray();
        QTest::newRow("user chose offscreen") << S{"offscreen", "wayland-0", {}, ":0", false} << QByteArray();
        QTest::newRow("-platform on the command line") << S{{}, "wayland-0", "wayland", ":0", true} << QByteArray();
        // Without an X display, xcb is not chosen and the result is empty.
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
        // A window already at the centre moves the new one 30 pixels right and 30 down.
        QTest::newRow("one window there") << size << QList<QPoint>{{340, 188}} << QPoint(370, 218);
        // A window 12 pixels below the centre still counts as taken.
        QTest::newRow("nearly there (centred on the whole screen)") << size << QList<QPoint>{{340, 200}}
                                                                    << QPoint(370, 218);
        // Each taken step moves on by another 30, whatever order the taken list is in.
        QTest::newRow("two cascaded") << size << QList<QPoint>{{370, 218}, {340, 188}} << QPoint(400, 248);
        // A 1200 x 700 window centres at (40, 38). After two taken steps, (100, 98) would reach
        // 1300 x 798, past 1280 x 776, so the corner falls back to (0, 0).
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

int main(int argc, char **argv)
{
    // The real application object is built before the tests run, so its language and platform
    // setup applies to what they check.
    PellaroApplication app(argc, argv);
    TestAppLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_language.moc"

// The status panels of the companion windows and the link tool, in the fonts this machine
// really has: every text whole, no panel narrower than its design width, the window's
// size untouched, at the window sizes of the programs and with a larger font.
#include "status_panel_bar.h"
#include "status_panels.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>

namespace {

using Widths = std::array<int, 4>;
using Texts = std::array<QString, 4>;

const Widths BrowserWidths = {200, 200, 250, 50};
const Widths LinkToolWidths = {250, 200, 120, 50};
const QString Clock = QStringLiteral("当前时间:2026-12-13 01:07:15       已经运行 59.99秒！");
const QString LongName = QStringLiteral("赵云子龙常山真定人氏字子龙将军");

struct Window
{
    QMainWindow window;
    std::array<QLabel *, 4> panels{};
    StatusPanelBar *bar = nullptr;

    Window(const Widths &widths, const QSize &size, int pixelSize)
    {
        window.setCentralWidget(new QTextEdit);
        if (pixelSize > 0) {
            QFont font = window.font();
            font.setPixelSize(pixelSize);
            window.setFont(font);
        }
        panels = addStatusPanels(window.statusBar(), widths);
        bar = window.statusBar()->findChild<StatusPanelBar *>();
        window.resize(size);
    }
};

} // namespace

class TestStatusPanels : public QObject
{
    Q_OBJECT

private slots:
    void textsFit_data()
    {
        QTest::addColumn<Widths>("widths");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<Texts>("texts");

        const Texts skivara = {QStringLiteral("速度:12.50秒！"), QStringLiteral("启动时间:2026-12-13 01:07:15"),
                               QStringLiteral("Pellaro--当前用户（演示用户）"), Clock};
        const Texts lumeno = {QString(), QString(), QStringLiteral("Pellaro--当前用户（") + LongName + "）", Clock};
        const Texts quillet = {QStringLiteral("附件提交完成... ..."), QStringLiteral("启动时间:2026-12-13 01:07:15"),
                               QStringLiteral("用户：") + LongName, QStringLiteral("Tandora办公OA系统——Pellaro")};
        QTest::newRow("Skivara, 1280 screen") << BrowserWidths << QSize(960, 640) << 0 << skivara;
        QTest::newRow("Skivara, small screen") << BrowserWidths << QSize(600, 480) << 0 << skivara;
        QTest::newRow("Lumeno") << BrowserWidths << QSize(711, 522) << 0 << lumeno;
        QTest::newRow("Lumeno, large font") << BrowserWidths << QSize(711, 522) << 24 << lumeno;
        QTest::newRow("Quillet") << LinkToolWidths << QSize(718, 449) << 0 << quillet;
        QTest::newRow("Quillet, large font") << LinkToolWidths << QSize(718, 449) << 24 << quillet;
    }
    void textsFit()
    {
        QFETCH(Widths, widths);
        QFETCH(QSize, size);
        QFETCH(int, pixelSize);
        QFETCH(Texts, texts);

        Window w(widths, size, pixelSize);
        QVERIFY(w.bar);
        for (int i = 0; i < 4; ++i)
            w.panels[i]->setText(texts[i]);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));

        // The layout settles in the event loop; the window keeps its size throughout.
        QTRY_COMPARE(w.bar->height(), w.bar->heightForWidth(w.bar->width()));
        QCOMPARE(w.window.size(), size);

        const QRect inside = w.bar->rect();
        for (int i = 0; i < 4; ++i) {
            const QLabel *panel = w.panels[i];
            const QRect rect = panel->geometry();
            const QByteArray which = "panel " + QByteArray::number(i) + ": " + texts[i].toUtf8();
            QVERIFY2(inside.contains(rect), which);
            QVERIFY2(rect.width() >= widths[i], which);
            const int textWidth = panel->fontMetrics().horizontalAdvance(texts[i]);
            QVERIFY2(panel->contentsRect().width() >= textWidth, which);
            for (int j = 0; j < i; ++j)
                QVERIFY2(!rect.intersects(w.panels[j]->geometry()), which);
        }
        // The whole bar shows above the window's bottom edge.
        const QPoint barBottom = w.bar->mapTo(&w.window, QPoint(0, w.bar->height()));
        QVERIFY(barBottom.y() <= w.window.height());
    }

    // A clock whose digits change width does not make the panels jump back and forth;
    // a text longer than the design width widens its panel.
    void panelsDoNotNarrow()
    {
        Window w(BrowserWidths, QSize(1200, 600), 0);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.panels[0]->setText(QStringLiteral("速度:12.50秒！速度:12.50秒！速度:12.50秒！"));
        QTRY_VERIFY(w.panels[0]->width() > BrowserWidths[0]);
        const int grown = w.panels[0]->width();
        w.panels[0]->setText(QStringLiteral("速度:1.00秒！"));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(w.panels[0]->width(), grown);
        QCOMPARE(w.panels[2]->frameShadow(), QFrame::Raised);
        QCOMPARE(w.panels[0]->frameShadow(), QFrame::Sunken);
    }
};

QTEST_MAIN(TestStatusPanels)
#include "tst_status_panels.moc"

// The function customization dialog on its own list file: the grid, moving
// rows, the save (exactly the keys it owns, every other line kept), bad cells,
// a list with gaps, the missing list, resizing and the local list view.
#include "ansi_text.h"
#include "app_message_box.h"
#include "dialog_test_host.h"
#include "function_setup_dialog.h"
#include "function_grid.h"
#include "ini_file.h"
#include "shell_services.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// A list as an administrator keeps it: comments, the menu flags, a version,
// paths and use counts, a section no slot names and one of another program.
const QString kList = QStringLiteral(
    "; function list of the demo installation\r\n"
    "[menu]\r\n"
    "FunToHTML=1\r\n"
    "FunSch=0\r\n"
    "FunDefine=1\r\n"
    "\r\n"
    "[mivomin]\r\n"
    "CurVer=2024.05\r\n"
    "fun1=FunBulletin\r\n"
    "fun2=FunInBox\r\n"
    "fun3=FunSearch\r\n"
    "\r\n"
    "[FunBulletin]\r\n"
    "caption=通知公告\r\n"
    "position=0\r\n"
    "path=SYSTEMFILES/Bulletin/InfoList.jsp\r\n"
    "UsedNum=7\r\n"
    "valid=1\r\n"
    "\r\n"
    "[FunInBox]\r\n"
    "; the mail box\r\n"
    "caption=收件箱\r\n"
    "position=0\r\n"
    "path=SYSTEMFILES/Email/MailList.jsp?mailType=2\r\n"
    "UsedNum=3\r\n"
    "valid=1\r\n"
    "\r\n"
    "[FunSearch]\r\n"
    "caption=综合查询\r\n"
    "position=1\r\n"
    "path=SYSTEMFILES/Search/Search.jsp\r\n"
    "valid=1\r\n"
    "\r\n"
    "[FunRetired]\r\n"
    "caption=旧功能\r\n"
    "valid=1\r\n"
    "\r\n"
    "[bulletin]\r\n"
    "path=SYSTEMFILES/Bulletin/InfoShowbody.jsp?\r\n");

// The list with slot 3 free and slot 4 in use.
QString listWithGap()
{
    // QString::replace works on the copy and returns it, so kList stays as it was; the fun3 line
    // appears once, so the result has an empty fun3 key followed by fun4=FunSearch.
    QString list = kList;
    return list.replace(QStringLiteral("fun3=FunSearch"), QStringLiteral("fun3=\r\nfun4=FunSearch"));
}

// Matches lines that begin with a slot key (fun plus digits), valid, caption or position followed
// by '=', in any letter case. Lines with path, UsedNum, CurVer, the menu flags, comments and blank
// lines do not match, so those must come through a save unchanged.
const QRegularExpression kOwnedKey(QStringLiteral("^(fun\\d+|valid|caption|position)="),
                                   QRegularExpression::CaseInsensitiveOption);

// The file without the keys the save owns: what must stay line for line.
QStringList linesNotOwned(const QByteArray& file)
{
    // Splitting on CRLF follows the list's own line ends, and the lines keep their order, so a
    // kept line that moved, vanished or changed makes two results differ.
    QStringList kept;
    for (const QString& line : Ansi::toUnicode(file).split(QStringLiteral("\r\n"))) {
        if (!kOwnedKey.match(line).hasMatch())
            kept.append(line);
    }
    return kept;
}

// Rows are 1-based, as in the test steps and the notices, while columns are the grid's own 0-based
// ones: 0 section name, 1 caption, 2 valid (是否显示), 3 position (显示位置). It holds a reference, so it
// must not outlive the dialog.
struct Grid {
    FunctionSetupDialog& dialog;
    void select(int row, int column = 1) { dialog.grid->setCurrentCell(row - 1, column); }
    void set(int row, int column, const QString& text) { dialog.grid->item(row - 1, column)->setText(text); }
    QString cell(int row, int column) const { return dialog.grid->item(row - 1, column)->text(); }
};

}  // namespace

class TestFunctionSetup : public QObject {
    Q_OBJECT
private slots:
    // Message boxes are recorded instead of shown, so no test waits on a modal box.
    void initTestCase() { AppMessageBox::setHeadless(true); }
    // Emptied before every test function, so shownBoxes() holds only that test's boxes.
    void init() { AppMessageBox::clearShownBoxes(); }

    void showsTheListInTheGrid_data();
    void showsTheListInTheGrid();
    void save_data();
    void save();
    void editorStillOpenIsSaved();
    void cellThatIsNoNumberStopsTheSave_data();
    void cellThatIsNoNumberStopsTheSave();
    void missingList();
    void closeKeepsTheFile();
    void resize_data();
    void resize();
    void viewsTheLocalList();
};

void TestFunctionSetup::showsTheListInTheGrid_data()
{
    QTest::addColumn<QString>("list");
    // One entry per grid row; an empty row shows as "|||".
    QTest::addColumn<QStringList>("rows");  // "section|caption|valid|position"
    QTest::addColumn<QList<bool>>("editable");
    QTest::newRow("three slots") << kList
                                 << QStringList{"FunBulletin|通知公告|1|0", "FunInBox|收件箱|1|0", "FunSearch|综合查询|1|1"}
                                 << QList<bool>{true, true, true};
    // A free slot between slots in use keeps its row, so every function
    // shows at its own slot and nothing falls off the end.
    QTest::newRow("gap at slot 3") << listWithGap()
                                   << QStringList{"FunBulletin|通知公告|1|0", "FunInBox|收件箱|1|0", "|||",
                                                  "FunSearch|综合查询|1|1"}
                                   << QList<bool>{true, true, false, true};
    // With no fun key at all the grid still has one row: empty and not editable.
    QTest::newRow("no function") << QStringLiteral("[mivomin]\r\nCurVer=1\r\n") << QStringList{"|||"}
                                 << QList<bool>{false};
}

void TestFunctionSetup::showsTheListInTheGrid()
{
    QFETCH(QString, list);
    QFETCH(QStringList, rows);
    QFETCH(QList<bool>, editable);
    DialogTestHost host;
    // The list is stored in the ANSI encoding, as the dialog reads it, so the Chinese captions
    // must come back intact.
    host.writeFile(QStringLiteral("sysclient.ini"), Ansi::fromUnicode(list));
    FunctionSetupDialog dialog(host);
    dialog.show();
    QCOMPARE(dialog.grid->columnCount(), 4);
    QCOMPARE(dialog.grid->horizontalHeaderItem(2)->text(), QStringLiteral("是否显示"));
    QCOMPARE(dialog.grid->columnWidth(1), 130);
    // Column 1 is fixed at 130 pixels and column 0 must be at least 60; the loop below also
    // requires that every section name fits in column 0.
    QVERIFY(dialog.grid->columnWidth(0) >= 60);
    QStringList shown;
    for (const FunctionGridRow& r : dialog.gridRows()) {
        shown.append(QStringList{r.section, r.caption, r.valid, r.position}.join(QLatin1Char('|')));
        // No section name is cut in the name column.
        QVERIFY2(dialog.grid->fontMetrics().horizontalAdvance(r.section) < dialog.grid->columnWidth(0),
                 qPrintable(r.section));
    }
    QCOMPARE(shown, rows);
    // Column 0 is never editable; the caption in column 1 is editable only on rows that hold a
    // function.
    for (int r = 0; r < editable.size(); ++r) {
        QVERIFY(!(dialog.grid->item(r, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(bool(dialog.grid->item(r, 1)->flags() & Qt::ItemIsEditable), editable[r]);
    }
    // The file is read once while the dialog opens, and showing it must not rebuild the menu.
    QCOMPARE(host.listLoads, 1);
    QCOMPARE(host.menuBuilds, 0);  // showing the grid does not rebuild the menu
}

void TestFunctionSetup::save_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("steps");    // "up@R", "down@R", "set@R,C=text"
    QTest::addColumn<QStringList>("expected");  // "section/key=value"; "-section/key": absent
    // Empty fun4 and fun25 keys are expected even though kList has neither, so the save writes
    // every free slot up to at least 25 as an empty key.
    const QStringList sameSlots{"mivomin/fun1=FunBulletin", "mivomin/fun2=FunInBox", "mivomin/fun3=FunSearch",
                                "mivomin/fun4=", "mivomin/fun25="};
    // With no edits, the valid value goes back out as the same 1.
    QTest::newRow("no edits") << kList << QStringList{} << sameSlots + QStringList{"FunBulletin/valid=1"};
    // Up on row 1 and down on row 3 run into the grid's ends, so the slots stay as they were.
    QTest::newRow("first row up changes nothing") << kList << QStringList{"up@1"} << sameSlots;
    QTest::newRow("last row down changes nothing") << kList << QStringList{"down@3"} << sameSlots;
    QTest::newRow("slot 2 above slot 1")
        << kList << QStringList{"up@2"}
        << QStringList{"mivomin/fun1=FunInBox", "mivomin/fun2=FunBulletin", "mivomin/fun3=FunSearch"};
    // down@1 moves FunBulletin to row 2, and down@2 then moves it to row 3, which gives InBox,
    // Search, Bulletin.
    QTest::newRow("slot 1 down twice")
        << kList << QStringList{"down@1", "down@2"}
        << QStringList{"mivomin/fun1=FunInBox", "mivomin/fun2=FunSearch", "mivomin/fun3=FunBulletin"};
    // Row 1 column 2 sets FunBulletin's valid to 0, row 2 column 3 sets FunInBox's position to 1,
    // and row 3 column 1 retitles FunSearch. The untouched FunBulletin caption is written back as
    // it was.
    QTest::newRow("hidden, moved to more, retitled")
        << kList << QStringList{"set@1,2=0", "set@2,3=1", "set@3,1=查询"}
        << QStringList{"FunBulletin/valid=0", "FunInBox/position=1", "FunSearch/caption=查询",
                       "FunBulletin/caption=通知公告"};
    // An emptied caption is written as an empty key, not removed, and the row keeps its slot and
    // valid value.
    QTest::newRow("empty title kept") << kList << QStringList{"set@2,1="}
                                      << QStringList{"mivomin/fun2=FunInBox", "FunInBox/caption=", "FunInBox/valid=1"};
    // " 2 " is trimmed to 2, and "0x10" is read as hex 16.
    QTest::newRow("numbers with blanks and hex") << kList << QStringList{"set@1,2= 2 ", "set@1,3=0x10"}
                                                 << QStringList{"FunBulletin/valid=2", "FunBulletin/position=16"};
    // The free slot 3 is written back empty, FunSearch stays at 4, and slot 5 is empty as well.
    QTest::newRow("gap kept") << listWithGap() << QStringList{}
                              << QStringList{"mivomin/fun1=FunBulletin", "mivomin/fun2=FunInBox", "mivomin/fun3=",
                                             "mivomin/fun4=FunSearch", "mivomin/fun5="};
    // Moving row 4 up puts FunSearch into the free slot 3 and leaves slot 4 empty.
    QTest::newRow("gap moved") << listWithGap() << QStringList{"up@4"}
                               << QStringList{"mivomin/fun3=FunSearch", "mivomin/fun4="};
}

void TestFunctionSetup::save()
{
    QFETCH(QString, list);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    DialogTestHost host;
    const QByteArray before = Ansi::fromUnicode(list);
    host.writeFile(QStringLiteral("sysclient.ini"), before);
    NoticeAnswerer notices;
    FunctionSetupDialog dialog(host);
    dialog.show();
    Grid grid{dialog};
    // "set@2,1=x" gives op "set", args "2,1=x", cell row 2 column 1, text "x". The text is
    // everything after the first '=', so it may be empty.
    for (const QString& step : steps) {
        const QString op = step.section(QLatin1Char('@'), 0, 0);
        const QString args = step.section(QLatin1Char('@'), 1);
        if (op == QLatin1String("set")) {
            const QString at = args.section(QLatin1Char('='), 0, 0);
            grid.set(at.section(QLatin1Char(','), 0, 0).toInt(), at.section(QLatin1Char(','), 1).toInt(),
                     args.section(QLatin1Char('='), 1));
            continue;
        }
        // The move buttons act on the current row, so the step selects it first, in column 2.
        grid.select(args.toInt(), 2);
        QTest::mouseClick(op == QLatin1String("up") ? dialog.upButton : dialog.downButton, Qt::LeftButton);
        // This check runs only for the single-step rows "up@1" and "down@3": a move past either
        // end leaves the selection where it was.
        if (steps.size() == 1 && (args == QLatin1String("1") ? op == QLatin1String("up")
                                                            : op == QLatin1String("down")))
            QCOMPARE(dialog.grid->currentRow(), args.toInt() - 1);  // nothing to move past
    }
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);

    // A good save shows exactly one notice, then closes the dialog as accepted.
    QCOMPARE(notices.texts(), QStringList{QStringLiteral("Pellaro功能自定义完成！")});
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QByteArray after = host.readFile(QStringLiteral("sysclient.ini"));
    // Every line the save does not own is still there, in its place.
    QCOMPARE(linesNotOwned(after), linesNotOwned(before));
    const IniFile written(host.path(QStringLiteral("sysclient.ini")));
    for (const QString& e : expected) {
        const QByteArray section = Ansi::fromUnicode(e.section(QLatin1Char('/'), 0, 0));
        const QByteArray key = Ansi::fromUnicode(e.section(QLatin1Char('/'), 1).section(QLatin1Char('='), 0, 0));
        QVERIFY2(written.hasKey(section, key), qPrintable(e));
        // Each expected key is read back through IniFile: the key must exist, and its text must
        // equal what follows the first '='.
        QCOMPARE(written.readText(section, key), e.section(QLatin1Char('='), 1));
    }
    // The table holds what the written file gives, paths included, and the menu follows.
    QCOMPARE(host.menuBuilds, 1);
    // For every slot, the host's function table must match the written file's section name, and
    // the path that section gives, so the save reloads the table as well as rebuilding the menu
    // once.
    for (int n = 1; n <= FunctionSlotCount; ++n) {
        const QString section = written.readText("mivomin", "fun" + QByteArray::number(n));
        QCOMPARE(host.functionEntry(n).section, section);
        if (!section.isEmpty())
            QCOMPARE(host.functionEntry(n).path, written.readText(Ansi::fromUnicode(section), "path"));
    }
}

// The text typed into a cell editor that is still open, with no commit by leaving the cell, must
// reach the save.
void TestFunctionSetup::editorStillOpenIsSaved()
{
    DialogTestHost host;
    host.writeFile(QStringLiteral("sysclient.ini"), Ansi::fromUnicode(kList));
    NoticeAnswerer notices;
    FunctionSetupDialog dialog(host);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Row index 1, column 1 is FunInBox's caption.
    QTableWidgetItem* title = dialog.grid->item(1, 1);
    dialog.grid->setCurrentItem(title);
    // The editor is always shown: making the cell current opens it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // If making the cell current did not put the focus in an editor, one is opened explicitly, so
    // the rest of the test runs either way.
    if (!editor) {
        dialog.grid->editItem(title);
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
    QVERIFY(editor);
    // The old caption is replaced by "Inbox" and left uncommitted in the editor before Save is
    // clicked.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Inbox"));
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QCOMPARE(IniFile(host.path(QStringLiteral("sysclient.ini"))).readText("FunInBox", "caption"), QStringLiteral("Inbox"));
}

void TestFunctionSetup::cellThatIsNoNumberStopsTheSave_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("notice");
    // The notice names the 1-based row and the column's header. 99999999999 is above 2147483647,
    // the largest 32-bit int, so it fails like a word or a fraction.
    QTest::newRow("word") << 2 << 2 << "yes" << QStringLiteral("第2行“是否显示”栏目必须是整数！");
    QTest::newRow("fraction") << 3 << 3 << "1.5" << QStringLiteral("第3行“显示位置”栏目必须是整数！");
    QTest::newRow("empty") << 1 << 3 << "" << QStringLiteral("第1行“显示位置”栏目必须是整数！");
    QTest::newRow("too large") << 1 << 2 << "99999999999" << QStringLiteral("第1行“是否显示”栏目必须是整数！");
}

void TestFunctionSetup::cellThatIsNoNumberStopsTheSave()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, notice);
    DialogTestHost host;
    const QByteArray before = Ansi::fromUnicode(kList);
    host.writeFile(QStringLiteral("sysclient.ini"), before);
    NoticeAnswerer notices;
    FunctionSetupDialog dialog(host);
    dialog.show();
    Grid grid{dialog};
    grid.set(row, column, text);
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QCOMPARE(notices.texts(), QStringList{notice});
    // A rejected save leaves the dialog open, the current cell on the bad cell, the file byte for
    // byte as before, and the menu not rebuilt.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.grid->currentRow(), row - 1);
    QCOMPARE(dialog.grid->currentColumn(), column);
    QCOMPARE(host.readFile(QStringLiteral("sysclient.ini")), before);
    QCOMPARE(host.menuBuilds, 0);
    QCOMPARE(grid.cell(row, column), text);  // the user's edit is still there to mend
}

// The host starts with no list file.
void TestFunctionSetup::missingList()
{
    DialogTestHost host;
    NoticeAnswerer notices;
    FunctionSetupDialog dialog(host);
    dialog.show();
    const QList<AppMessageBox::Record> boxes = AppMessageBox::shownBoxes();
    // Opening the dialog without a list shows exactly one notice box, captioned 提示, and leaves a
    // single empty grid row.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("系统配置文件不存在！可“网上资源下载”更新。"));
    QCOMPARE(boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(dialog.grid->rowCount(), 1);
    QCOMPARE(dialog.gridRows().constFirst(), FunctionGridRow{});
    // Nothing to save: no list file appears.
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    // Save with nothing loaded shows its own notice, creates no file and keeps the dialog open.
    QCOMPARE(notices.texts(), QStringList{QStringLiteral("当前没有可保存的功能配置！")});
    QVERIFY(!QFile::exists(host.path(QStringLiteral("sysclient.ini"))));
    QVERIFY(dialog.isVisible());
}

// Close throws away edits to the grid: neither the file nor the host's function table takes the
// new caption.
void TestFunctionSetup::closeKeepsTheFile()
{
    DialogTestHost host;
    const QByteArray before = Ansi::fromUnicode(kList);
    host.writeFile(QStringLiteral("sysclient.ini"), before);
    FunctionSetupDialog dialog(host);
    dialog.show();
    Grid{dialog}.set(1, 1, QStringLiteral("changed"));
    QTest::mouseClick(dialog.closeButton, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(host.readFile(QStringLiteral("sysclient.ini")), before);
    QCOMPARE(host.functionEntry(1).caption, QStringLiteral("通知公告"));
}

void TestFunctionSetup::resize_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<bool>("accepted");
    // Accepted sizes here range from 500 to 600 in width and from 250 to 400 in height. Widths 250
    // and 700 and heights 200 and 650 are refused.
    QTest::newRow("500 x 400") << QSize(500, 400) << true;
    QTest::newRow("700 wide") << QSize(700, 400) << false;
    QTest::newRow("250 wide") << QSize(250, 400) << false;
    QTest::newRow("200 high") << QSize(500, 200) << false;
    QTest::newRow("650 high") << QSize(500, 650) << false;
    QTest::newRow("limits") << QSize(600, 250) << true;
}

void TestFunctionSetup::resize()
{
    QFETCH(QSize, wanted);
    QFETCH(bool, accepted);
    // The static check and a real resize must agree: a refused size leaves the dialog at some
    // other size.
    QCOMPARE(FunctionSetupDialog::canResizeTo(wanted.width(), wanted.height()), accepted);
    DialogTestHost host;
    FunctionSetupDialog dialog(host);
    dialog.resize(wanted);
    QCOMPARE(dialog.size() == wanted, accepted);
}

void TestFunctionSetup::viewsTheLocalList()
{
    DialogTestHost host;
    host.writeFile(QStringLiteral("sysclient.ini"), Ansi::fromUnicode(kList));
    ShellRecorder shell;
    FunctionSetupDialog dialog(host);
    dialog.show();
    // Viewing the local list sends exactly one Open request, whose target is the host's own
    // sysclient.ini path.
    dialog.viewLocalListItem->trigger();
    QCOMPARE(shell.requests.size(), 1);
    QCOMPARE(shell.requests[0].kind, Shell::Request::Open);
    QCOMPARE(shell.requests[0].target, host.path(QStringLiteral("sysclient.ini")));
}

QTEST_MAIN(TestFunctionSetup)
#include "tst_function_setup.moc"

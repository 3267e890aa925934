/*
 * A dialog for editing the host's function list as a four-column grid (name, title, shown,
 * position): rows can be reordered and saved back to the list file, and a menu offers list
 * updates, a full upgrade and views of the server's and the local list. Every button and menu
 * action reaches its slot through guardedCall. Each programmatic show reloads the grid from the
 * host. Saving turns the grid rows into a table, writes the file, reloads the host's list and
 * rebuilds its menu before the dialog closes. Move and save first commit any cell still being
 * edited, so the grid they read holds the typed text.
 */
#include "function_setup_dialog.h"

#include "agent_host.h"
#include "app_message_box.h"
#include "exception_handler.h"
#include "full_upgrade.h"
#include "function_grid.h"
#include "function_list.h"
#include "function_list_update.h"
#include "maker_addresses.h"
#include "settings_store.h"
#include "shell_services.h"
#include "window_frame.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

// In the code shown, this category is used only by the full upgrade's fallback log line.
Q_LOGGING_CATEGORY(lcFunctionSetup, "nimbra.funsetup")

namespace {

constexpr int kStyleWarning = 48;
// These bounds serve both the constructor's size limits and canResizeTo, so one change updates
// both.
constexpr int kMinWidth = 300, kMaxWidth = 600, kMinHeight = 250, kMaxHeight = 600;

// Holds a one-shot answer for the next save dialog. An empty outer optional means no answer is
// queued; an outer value holding nullopt means the dialog reports a cancel.
std::optional<std::optional<QString>>& nextSaveFileName()
{
    static std::optional<std::optional<QString>> next;
    return next;
}

// QStringList::value gives an empty string for a column outside 0..3, so an unexpected error
// column yields a blank title rather than a crash.
QString columnTitle(int column)
{
    static const QStringList titles = {QStringLiteral("名称"), QStringLiteral("标题"),
                                       QStringLiteral("是否显示"), QStringLiteral("显示位置")};
    return titles.value(column);
}

void warn(QWidget* parent, const QString& text, const QString& caption = {})
{
    AppMessageBox::show(text, caption, AppMessageBox::MbIconWarning, parent);
}

}  // namespace

// Only acts while a cell editor is open. It walks up from the focused widget to the widget that
// sits directly on the viewport, which is the editor. It commits that editor's text to the item,
// then closes it with NoHint so the current cell does not move. If focus lies outside the grid,
// the walk ends at null and nothing happens.
void FunctionGridView::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (editor) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

FunctionSetupDialog::FunctionSetupDialog(AgentHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("functionSetupDialog"));
    setWindowTitle(QStringLiteral("功能自定义"));
    resize(DesignWidth, DesignHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);

    grid = new FunctionGridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger, including a single click or typing, opens a cell editor. This is why move and
    // save must commit an open editor first.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setShowGrid(true);

    buttonBar = new QWidget(this);
    buttonBar->setFixedHeight(37);
    auto* bar = new QHBoxLayout(buttonBar);
    bar->setContentsMargins(4, 4, 4, 4);
    const auto button = [this, bar](const char* name, const QString& text) {
        auto* b = new QPushButton(text, buttonBar);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, only the save button (set as default below) answers Enter.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    upgradeButton = button("upgradeButton", QStringLiteral("升级更新"));
    upButton = button("upButton", QStringLiteral("上移"));
    downButton = button("downButton", QStringLiteral("下移"));
    saveButton = button("saveButton", QStringLiteral("保存[&S]"));
    saveButton->setDefault(true);
    reloadButton = button("reloadButton", QStringLiteral("重设[&R]"));
    closeButton = button("closeButton", QStringLiteral("关闭[&X]"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid);
    layout->addWidget(buttonBar);

    upgradeMenu = new QMenu(this);
    quickUpdateItem = upgradeMenu->addAction(QStringLiteral("服务器资源配置快速更新"));
    fullUpgradeItem = upgradeMenu->addAction(QStringLiteral("Pellaro系统完整升级"));
    upgradeMenu->addSeparator();
    viewServerListItem = upgradeMenu->addAction(QStringLiteral("服务器资源配置文件下载查看"));
    viewLocalListItem = upgradeMenu->addAction(QStringLiteral("本地资源配置文件查看"));

    // Each signal is wrapped so that the slot runs inside guardedCall rather than being connected
    // directly.
    const auto bind = [this](auto* source, auto signal, void (FunctionSetupDialog::*handler)()) {
        connect(source, signal, this, [this, handler] { guardedCall([this, handler] { (this->*handler)(); }); });
    };
    bind(upgradeButton, &QPushButton::clicked, &FunctionSetupDialog::showUpgradeMenu);
    bind(upButton, &QPushButton::clicked, &FunctionSetupDialog::moveRowUp);
    bind(downButton, &QPushButton::clicked, &FunctionSetupDialog::moveRowDown);
    bind(saveButton, &QPushButton::clicked, &FunctionSetupDialog::saveClicked);
    bind(reloadButton, &QPushButton::clicked, &FunctionSetupDialog::reloadGrid);
    bind(closeButton, &QPushButton::clicked, &FunctionSetupDialog::closeClicked);
    bind(quickUpdateItem, &QAction::triggered, &FunctionSetupDialog::quickUpdate);
    bind(fullUpgradeItem, &QAction::triggered, &FunctionSetupDialog::fullUpgrade);
    bind(viewServerListItem, &QAction::triggered, &FunctionSetupDialog::viewServerList);
    bind(viewLocalListItem, &QAction::triggered, &FunctionSetupDialog::viewLocalList);

    // The grid gets its headers, widths and one blank row before any list is loaded.
    resetGrid();
}

bool FunctionSetupDialog::canResizeTo(int newWidth, int newHeight)
{
    // Bounds are inclusive: 300×250 and 600×600 pass, while 601×400 or 400×249 fail.
    return newWidth >= kMinWidth && newWidth <= kMaxWidth && newHeight >= kMinHeight && newHeight <= kMaxHeight;
}

void FunctionSetupDialog::setNextSaveFileName(std::optional<QString> fileName)
{
    // Queues the answer for the next call to askSaveFileName only. That call consumes it.
    nextSaveFileName() = std::move(fileName);
}

QString FunctionSetupDialog::listFile() const
{
    // The directory string is joined as is, so it must end with a separator for the file to lie
    // inside it.
    return m_host.agentDirectory() + QStringLiteral("sysclient.ini");
}

void FunctionSetupDialog::resetGrid()
{
    // clear() also drops the header items, so the labels are set again below.
    grid->clear();
    grid->setColumnCount(4);
    grid->setRowCount(1);
    grid->setHorizontalHeaderLabels({columnTitle(0), columnTitle(1), columnTitle(2), columnTitle(3)});
    // The four widths add up to 310 pixels, which fits inside the 402-pixel design width.
    const int widths[] = {60, 130, 60, 60};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, widths[c]);
    setRow(0, {});
}

void FunctionSetupDialog::setRow(int row, const FunctionGridRow& cells)
{
    const QString texts[] = {cells.section, cells.caption, cells.valid, cells.position};
    for (int c = 0; c < 4; ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        // The name column is fixed; a free slot has nothing to edit.
        if (c == 0 || cells.isFreeSlot()) {
            // Read-only cells drop only the editable flag; they stay selectable, so the up and
            // down buttons can still move them.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == 0)
                item->setBackground(palette().button());
        }
        grid->setItem(row, c, item);
    }
}

// A cell with no item reads as an empty string, so each row always yields four fields.
QList<FunctionGridRow> FunctionSetupDialog::gridRows() const
{
    QList<FunctionGridRow> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const auto cell = [this, r](int c) {
            const QTableWidgetItem* item = grid->item(r, c);
            return item ? item->text() : QString();
        };
        rows.append(FunctionGridRow{cell(0), cell(1), cell(2), cell(3)});
    }
    return rows;
}

void FunctionSetupDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows, such as a restore by the window system, are skipped. Each show requested
    // by the program, including the one from exec(), reloads the list.
    if (!e->spontaneous())
        guardedCall([this] { reloadGrid(); });
}

void FunctionSetupDialog::reloadGrid()
{
    // A missing list file only warns. The grid keeps whatever it showed before, and the wait
    // cursor is never set on this path.
    if (!QFileInfo::exists(listFile())) {
        warn(this, QStringLiteral("系统配置文件不存在！可“网上资源下载”更新。"), QStringLiteral("提示"));
        return;
    }
    // The wait cursor is restored on both the loaded and the failed path below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = m_host.loadFunctionList();
    if (loaded) {
        resetGrid();
        const QList<FunctionGridRow> rows = functionGridRows(m_host);
        for (int i = 0; i < rows.size(); ++i) {
            // resetGrid left exactly one row, so the count only grows from the second entry on.
            // For three entries the counts are 1, 2, 3.
            if (i > 0)
                grid->setRowCount(i + 1);
            setRow(i, rows[i]);
            // Lets the window repaint and respond while a long list fills.
            QCoreApplication::processEvents();
        }
        // Section names are longer than the name column's 60 pixels in a desktop font; the
        // column grows so none is cut, as the window has room beside the four columns.
        const int nameWidth = grid->columnWidth(0);
        grid->resizeColumnToContents(0);
        // The column never shrinks below its former width. Contents needing 90 pixels widen it
        // from 60 to 90, while contents needing 40 keep it at 60.
        grid->setColumnWidth(0, std::max(nameWidth, grid->columnWidth(0)));
    }
    QApplication::restoreOverrideCursor();
}

void FunctionSetupDialog::swapRows(int a, int b)
{
    for (int c = 0; c < grid->columnCount(); ++c) {
        // takeItem empties both cells and hands back their items. setItem then places each item
        // into an empty cell, so no item is deleted by being overwritten.
        QTableWidgetItem* first = grid->takeItem(a, c);
        QTableWidgetItem* second = grid->takeItem(b, c);
        grid->setItem(a, c, second);
        grid->setItem(b, c, first);
    }
}

void FunctionSetupDialog::moveRowUp()
{
    // The open editor is committed first so that the text typed into the moving row travels with
    // it.
    grid->commitOpenEditor();
    const int row = grid->currentRow();
    // Returns both when no row is current (-1) and when the current row is already the top one.
    if (row <= 0)
        return;
    // currentColumn can be -1; the selection then lands on column 0.
    const int column = qMax(0, grid->currentColumn());
    swapRows(row, row - 1);
    // The current cell follows the moved row, so repeated clicks keep moving the same row.
    grid->setCurrentCell(row - 1, column);
}

void FunctionSetupDialog::moveRowDown()
{
    grid->commitOpenEditor();
    const int row = grid->currentRow();
    // For a grid of 5 rows, rows 0..3 can move down; row 4 and -1 return here.
    if (row < 0 || row >= grid->rowCount() - 1)
        return;
    const int column = qMax(0, grid->currentColumn());
    swapRows(row, row + 1);
    grid->setCurrentCell(row + 1, column);
}

void FunctionSetupDialog::saveClicked()
{
    grid->commitOpenEditor();
    saveGrid();
}

void FunctionSetupDialog::saveGrid()
{
    const QList<FunctionGridRow> rows = gridRows();
    FunctionGridError error;
    // error.row is 1-based, as the -1 below shows. For row 3 in column 2 the notice reads
    // "第3行“是否显示”栏目必须是整数！" and cell (2, 2) becomes current.
    const std::optional<FunctionList> table = functionTableFromRows(rows, &error);
    if (!table) {
        // Nothing is written: the file and the menu stay as they were.
        const QString text = QStringLiteral("第%1行“%2”栏目必须是整数！").arg(error.row).arg(columnTitle(error.column));
        m_host.logError(text + QStringLiteral("(") + error.text + QStringLiteral(")"));
        grid->setCurrentCell(error.row - 1, error.column);
        m_host.showNotice(text, saveButton, kStyleWarning);
        return;
    }
    // The save is refused when no entry is in use.
    const bool anyFunction = std::any_of(table->entries.begin(), table->entries.end(),
                                         [](const FunctionEntry& e) { return e.inUse(); });
    if (!anyFunction) {
        m_host.showNotice(QStringLiteral("当前没有可保存的功能配置！"), saveButton, kStyleWarning);
        return;
    }
    // A failed write leaves the host's list and menu untouched, and the dialog stays open.
    if (!saveFunctionCustomization(listFile(), *table)) {
        const QString text = QStringLiteral("系统配置文件保存失败！") + listFile();
        m_host.logError(text);
        m_host.showNotice(text, saveButton, kStyleWarning);
        return;
    }
    // The table now holds what the written file gives, paths included.
    m_host.loadFunctionList();
    m_host.buildFunctionMenu();
    m_host.showNotice(QStringLiteral("Pellaro功能自定义完成！"), saveButton, kStyleWarning);
    // accept() closes the dialog with Accepted only after the file, the list and the menu all
    // agree.
    accept();
}

void FunctionSetupDialog::closeClicked()
{
    reject();
}

void FunctionSetupDialog::showUpgradeMenu()
{
    // popup() does not block. The menu opens 15 pixels in from the button's left edge, just under
    // its bottom edge.
    upgradeMenu->popup(upgradeButton->mapToGlobal(QPoint(15, upgradeButton->height())));
}

void FunctionSetupDialog::quickUpdate()
{
    const QString failed = QStringLiteral("配置文件下载更新未成功！请与系统管理员联系！");
    FunctionListUpdate update(m_host);
    // The backup must succeed before any download is tried.
    if (!update.backUpWorkingCopy()) {
        // Without its backup the working copy is not replaced.
        m_host.logError(QStringLiteral("没有拷贝成功：") + update.detail());
        warn(this, failed);
        return;
    }
    const auto outcome = update.replaceWorkingCopy(
        FunctionListUpdate::masterAddress(m_host.settings().serverAddress), QStringLiteral("tmpsysclient.ini"));
    if (outcome != FunctionListUpdate::Outcome::Replaced) {
        // The log prefix tells a copy failure apart from every other failed outcome, while the
        // user sees the same message either way.
        m_host.logError((outcome == FunctionListUpdate::Outcome::CopyFailed ? QStringLiteral("没有拷贝成功：")
                                                                            : QStringLiteral("配置文件下载更新未成功："))
                        + update.detail());
        warn(this, failed);
        return;
    }
    // If the new file fails to load, no message is shown and the grid is not reloaded.
    if (m_host.loadFunctionList()) {
        m_host.buildFunctionMenu();
        warn(this, QStringLiteral("配置文件成功下载更新！系统将启用新的配置文件！"), QStringLiteral("OK"));
        reloadGrid();
    }
}

void FunctionSetupDialog::fullUpgrade()
{
    // The download addresses come from the settings file in the agent directory.
    FullUpgrade upgrade(m_host, readMakerAddresses(m_host.agentDirectory() + QStringLiteral("sysfile.ini")));
    // Only a rejected address and a failed checksum tell the user. Any other outcome reports
    // nothing on screen, and only a non-empty detail is logged.
    switch (upgrade.run()) {
    case FullUpgrade::Outcome::UnsafeAddress:
        m_host.logError(QStringLiteral("升级程序下载地址不安全，已拒绝：") + upgrade.detail());
        warn(this, QStringLiteral("升级程序下载地址不安全（只接受HTTPS地址或当前OA服务器地址），已拒绝下载！"));
        break;
    case FullUpgrade::Outcome::ChecksumMismatch:
        m_host.logError(QStringLiteral("升级程序校验失败，已拒绝：") + upgrade.detail());
        warn(this, QStringLiteral("升级程序未通过SHA-256校验，已拒绝运行！请与系统管理员联系！"));
        break;
    default:
        // Fetching and starting report nothing, as before; the log tells why.
        if (!upgrade.detail().isEmpty())
            qCWarning(lcFunctionSetup) << "full upgrade:" << upgrade.detail();
        break;
    }
}

std::optional<QString> FunctionSetupDialog::askSaveFileName()
{
    // A queued answer is copied out before reset() clears it, so it serves exactly one call.
    if (nextSaveFileName()) {
        std::optional<QString> name = *nextSaveFileName();
        nextSaveFileName().reset();
        return name;
    }
    QFileDialog saveDialog(this);
    saveDialog.setAcceptMode(QFileDialog::AcceptSave);
    saveDialog.setDefaultSuffix(QStringLiteral("ini"));
    saveDialog.setNameFilter(QStringLiteral("*.ini"));
    // The dialog proposes the list file's own name. The default suffix adds ".ini" when the typed
    // name has none.
    saveDialog.selectFile(QStringLiteral("sysclient.ini"));
    if (saveDialog.exec() != QDialog::Accepted || saveDialog.selectedFiles().isEmpty())
        return std::nullopt;
    return saveDialog.selectedFiles().constFirst();
}

void FunctionSetupDialog::viewServerList()
{
    const std::optional<QString> file = askSaveFileName();
    if (!file)
        return;
    FunctionListUpdate update(m_host);
    // The downloaded file is opened only when the outcome is Replaced; every other outcome logs
    // the detail and warns.
    if (update.download(FunctionListUpdate::masterAddress(m_host.settings().serverAddress), *file)
        == FunctionListUpdate::Outcome::Replaced) {
        Shell::open(*file);
        return;
    }
    m_host.logError(QStringLiteral("配置文件下载未成功：") + update.detail());
    warn(this, QStringLiteral("配置文件下载未成功！请与系统管理员联系！"));
}

void FunctionSetupDialog::viewLocalList()
{
    // Opens the file with its associated application without checking that it exists.
    Shell::open(listFile());
}

void runFunctionSetup(AgentHost& host)
{
    FunctionSetupDialog dialog(host, host.hostWindow());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // At the bottom right of the screen, frame and all moved into the work area.
        WindowFrame::keepInWorkArea(&dialog, [s](QSize frame) {
            // Targets the screen's bottom right corner. For a 1920×1080 screen and a 410×340
            // frame, this gives (1512, 725). keepInWorkArea then moves the frame into the work
            // area.
            return QPoint(s.width() - frame.width() + 2, s.height() - frame.height() - 15);
        });
    }
    // The dialog lives on the stack, so exec() must return before it is destroyed.
    dialog.exec();
}

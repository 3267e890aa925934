/*
 * A dialog that edits the function table as a four-column grid and saves it to sysclient.ini. Its
 * popup menu offers a quick update from the server, a full upgrade, and viewing the server's or
 * the local file. A program-initiated show reloads the grid through the host. Saving commits any
 * open editor, converts the rows into a table, writes the file, reloads the host's list and
 * rebuilds its menu. Every button and menu action runs inside guardedCall.
 */
#include "fun_setup_dialog.h"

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

Q_LOGGING_CATEGORY(lcFunSetup, "nimbra.funsetup")

namespace {

constexpr int kStyleWarning = 48;
// The same bounds feed setMinimumSize, setMaximumSize and FormCanResize.
constexpr int kMinWidth = 300, kMaxWidth = 600, kMinHeight = 250, kMaxHeight = 600;

// A one-shot preset for askSaveFileName. Empty means ask the user; holding nullopt means behave as
// if the dialog was cancelled; holding a name means use it.
std::optional<std::optional<QString>>& nextSaveFileName()
{
    static std::optional<std::optional<QString>> next;
    return next;
}

// These titles serve both the header and the error text; an out-of-range column gives an empty
// title.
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

// Finds the open editor by walking up from the focus widget to the viewport's direct child, then
// commits its text to the item and closes it. Without this, text still being typed would be missed
// by gridRows or left behind by a row swap. Nothing happens outside EditingState.
void FunctionGridView::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = QApplication::focusWidget();
    // The walk ends at null when focus lies outside the grid, and then nothing is committed.
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (editor) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

Tfrm_FunSetup::Tfrm_FunSetup(AgentHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("frm_FunSetup"));
    setWindowTitle(QStringLiteral("功能自定义"));
    resize(DesignWidth, DesignHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);

    StringGrid1 = new FunctionGridView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press or click on a cell starts editing.
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setShowGrid(true);

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(37);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    // autoDefault is off for every button, so only cmdOK, set as the default, answers the Enter
    // key.
    const auto button = [this, bar](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Panel1);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    cmdDownl = button("cmdDownl", QStringLiteral("升级更新"));
    cmdUp = button("cmdUp", QStringLiteral("上移"));
    cmdDown = button("cmdDown", QStringLiteral("下移"));
    cmdOK = button("cmdOK", QStringLiteral("保存[&S]"));
    cmdOK->setDefault(true);
    cmdFresh = button("cmdFresh", QStringLiteral("重设[&R]"));
    cmdClose = button("cmdClose", QStringLiteral("关闭[&X]"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(StringGrid1);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("服务器资源配置快速更新"));
    N2 = PopupMenu1->addAction(QStringLiteral("Pellaro系统完整升级"));
    PopupMenu1->addSeparator();
    N5 = PopupMenu1->addAction(QStringLiteral("服务器资源配置文件下载查看"));
    N4 = PopupMenu1->addAction(QStringLiteral("本地资源配置文件查看"));

    // Each connection calls the member through guardedCall, so an exception from a handler ends in
    // the exception handler.
    const auto bind = [this](auto* source, auto signal, void (Tfrm_FunSetup::*handler)()) {
        connect(source, signal, this, [this, handler] { guardedCall([this, handler] { (this->*handler)(); }); });
    };
    bind(cmdDownl, &QPushButton::clicked, &Tfrm_FunSetup::cmdDownlClick);
    bind(cmdUp, &QPushButton::clicked, &Tfrm_FunSetup::cmdUpClick);
    bind(cmdDown, &QPushButton::clicked, &Tfrm_FunSetup::cmdDownClick);
    bind(cmdOK, &QPushButton::clicked, &Tfrm_FunSetup::cmdOKClick);
    bind(cmdFresh, &QPushButton::clicked, &Tfrm_FunSetup::cmdFreshClick);
    bind(cmdClose, &QPushButton::clicked, &Tfrm_FunSetup::cmdCloseClick);
    bind(N1, &QAction::triggered, &Tfrm_FunSetup::N1Click);
    bind(N2, &QAction::triggered, &Tfrm_FunSetup::N2Click);
    bind(N5, &QAction::triggered, &Tfrm_FunSetup::N5Click);
    bind(N4, &QAction::triggered, &Tfrm_FunSetup::N4Click);

    // The grid starts with one empty row until showEvent loads the list.
    FormCreate();
}

// Both sizes must lie within the inclusive bounds: 300×250 passes, 601×300 fails.
bool Tfrm_FunSetup::FormCanResize(int newWidth, int newHeight)
{
    return newWidth >= kMinWidth && newWidth <= kMaxWidth && newHeight >= kMinHeight && newHeight <= kMaxHeight;
}

void Tfrm_FunSetup::setNextSaveFileName(std::optional<QString> fileName)
{
    nextSaveFileName() = std::move(fileName);
}

QString Tfrm_FunSetup::listFile() const
{
    return m_host.agentDirectory() + QStringLiteral("sysclient.ini");
}

// Resets the grid to one empty row with titles and column widths. clear removes the header labels
// too, which is why they are set again here.
void Tfrm_FunSetup::FormCreate()
{
    StringGrid1->clear();
    StringGrid1->setColumnCount(4);
    StringGrid1->setRowCount(1);
    StringGrid1->setHorizontalHeaderLabels({columnTitle(0), columnTitle(1), columnTitle(2), columnTitle(3)});
    const int widths[] = {60, 130, 60, 60};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    setRow(0, {});
}

// Creates fresh items for one row; setItem replaces any item already in that cell. The name column
// is read-only and painted with the button colour, and a free slot is read-only in every column.
void Tfrm_FunSetup::setRow(int row, const FunctionGridRow& cells)
{
    const QString texts[] = {cells.section, cells.caption, cells.valid, cells.position};
    for (int c = 0; c < 4; ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        // The name column is fixed; a free slot has nothing to edit.
        if (c == 0 || cells.isFreeSlot()) {
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == 0)
                item->setBackground(palette().button());
        }
        StringGrid1->setItem(row, c, item);
    }
}

QList<FunctionGridRow> Tfrm_FunSetup::gridRows() const
{
    QList<FunctionGridRow> rows;
    // Cells without an item read as empty strings.
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const auto cell = [this, r](int c) {
            const QTableWidgetItem* item = StringGrid1->item(r, c);
            return item ? item->text() : QString();
        };
        rows.append(FunctionGridRow{cell(0), cell(1), cell(2), cell(3)});
    }
    return rows;
}

void Tfrm_FunSetup::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show the program asks for, such as the one from exec, reloads the grid. Spontaneous
    // shows from the window system, such as restoring from minimised, keep the user's edits.
    if (!e->spontaneous())
        guardedCall([this] { cmdFreshClick(); });
}

// If sysclient.ini is missing, the user is warned and the grid is left alone. If loading fails,
// the grid is also left as it was. The wait cursor is restored on both load outcomes.
void Tfrm_FunSetup::cmdFreshClick()
{
    if (!QFileInfo::exists(listFile())) {
        warn(this, QStringLiteral("系统配置文件不存在！可“网上资源下载”更新。"), QStringLiteral("提示"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = m_host.loadFunctionList();
    if (loaded) {
        FormCreate();
        const QList<FunctionGridRow> rows = functionGridRows(m_host);
        for (int i = 0; i < rows.size(); ++i) {
            // Row 0 comes from FormCreate, and the grid grows one row per entry. processEvents
            // keeps the dialog painting while a long list fills.
            if (i > 0)
                StringGrid1->setRowCount(i + 1);
            setRow(i, rows[i]);
            QCoreApplication::processEvents();
        }
    }
    QApplication::restoreOverrideCursor();
}

// takeItem removes an item without deleting it, so each cell moves with its flags and background.
// A free slot stays read-only in its new place.
void Tfrm_FunSetup::swapRows(int a, int b)
{
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        QTableWidgetItem* first = StringGrid1->takeItem(a, c);
        QTableWidgetItem* second = StringGrid1->takeItem(b, c);
        StringGrid1->setItem(a, c, second);
        StringGrid1->setItem(b, c, first);
    }
}

void Tfrm_FunSetup::cmdUpClick()
{
    StringGrid1->commitOpenEditor();
    const int row = StringGrid1->currentRow();
    // Nothing happens on the first row or when no row is current; the selection follows the moved
    // row and keeps its column, with −1 becoming 0.
    if (row <= 0)
        return;
    const int column = qMax(0, StringGrid1->currentColumn());
    swapRows(row, row - 1);
    StringGrid1->setCurrentCell(row - 1, column);
}

void Tfrm_FunSetup::cmdDownClick()
{
    StringGrid1->commitOpenEditor();
    const int row = StringGrid1->currentRow();
    // Nothing happens on the last row or when no row is current.
    if (row < 0 || row >= StringGrid1->rowCount() - 1)
        return;
    const int column = qMax(0, StringGrid1->currentColumn());
    swapRows(row, row + 1);
    StringGrid1->setCurrentCell(row + 1, column);
}

void Tfrm_FunSetup::cmdOKClick()
{
    StringGrid1->commitOpenEditor();
    saveGrid();
}

// error.row is 1-based, hence the −1 when selecting the cell. An error in row 3, column 3 selects
// cell (2, 3) and names that column's title in the message.
void Tfrm_FunSetup::saveGrid()
{
    const QList<FunctionGridRow> rows = gridRows();
    FunctionGridError error;
    const std::optional<FunctionList> table = functionTableFromRows(rows, &error);
    if (!table) {
        // Nothing is written: the file and the menu stay as they were.
        const QString text = QStringLiteral("第%1行“%2”栏目必须是整数！").arg(error.row).arg(columnTitle(error.column));
        m_host.LogError(text + QStringLiteral("(") + error.text + QStringLiteral(")"));
        StringGrid1->setCurrentCell(error.row - 1, error.column);
        m_host.ShowNotice(text, cmdOK, kStyleWarning);
        return;
    }
    // At least one entry must be in use, or nothing is saved.
    const bool anyFunction = std::any_of(table->entries.begin(), table->entries.end(),
                                         [](const FunctionEntry& e) { return e.inUse(); });
    if (!anyFunction) {
        m_host.ShowNotice(QStringLiteral("当前没有可保存的功能配置！"), cmdOK, kStyleWarning);
        return;
    }
    if (!saveFunctionCustomization(listFile(), *table)) {
        const QString text = QStringLiteral("系统配置文件保存失败！") + listFile();
        m_host.LogError(text);
        m_host.ShowNotice(text, cmdOK, kStyleWarning);
        return;
    }
    // The table now holds what the written file gives, paths included.
    m_host.loadFunctionList();
    // The menu is rebuilt from the reloaded table, and accept closes the dialog with Accepted.
    m_host.BuildFunctionMenu();
    m_host.ShowNotice(QStringLiteral("Pellaro功能自定义完成！"), cmdOK, kStyleWarning);
    accept();
}

void Tfrm_FunSetup::cmdCloseClick()
{
    reject();
}

void Tfrm_FunSetup::cmdDownlClick()
{
    // The menu opens just below the button, 15 pixels right of its left edge.
    PopupMenu1->popup(cmdDownl->mapToGlobal(QPoint(15, cmdDownl->height())));
}

void Tfrm_FunSetup::N1Click()
{
    quickUpdate();
}

// The working copy is backed up first, then replaced from the server's master address through the
// temporary name tmpsysclient.ini. The log text tells a failed copy apart from a failed download.
// Only a successful reload rebuilds the host menu and refreshes the grid; a failed reload shows
// nothing here.
void Tfrm_FunSetup::quickUpdate()
{
    const QString failed = QStringLiteral("配置文件下载更新未成功！请与系统管理员联系！");
    FunctionListUpdate update(m_host);
    if (!update.backUpWorkingCopy()) {
        // Without its backup the working copy is not replaced.
        m_host.LogError(QStringLiteral("没有拷贝成功：") + update.detail());
        warn(this, failed);
        return;
    }
    const auto outcome = update.replaceWorkingCopy(
        FunctionListUpdate::masterAddress(m_host.settings().serverAddress), QStringLiteral("tmpsysclient.ini"));
    if (outcome != FunctionListUpdate::Outcome::Replaced) {
        m_host.LogError((outcome == FunctionListUpdate::Outcome::CopyFailed ? QStringLiteral("没有拷贝成功：")
                                                                            : QStringLiteral("配置文件下载更新未成功："))
                        + update.detail());
        warn(this, failed);
        return;
    }
    if (m_host.loadFunctionList()) {
        m_host.BuildFunctionMenu();
        warn(this, QStringLiteral("配置文件成功下载更新！系统将启用新的配置文件！"), QStringLiteral("OK"));
        cmdFreshClick();
    }
}

void Tfrm_FunSetup::N2Click()
{
    fullUpgrade();
}

void Tfrm_FunSetup::fullUpgrade()
{
    // The maker addresses are read from sysfile.ini on every use.
    FullUpgrade upgrade(m_host, ReadMakerAddresses(m_host.agentDirectory() + QStringLiteral("sysfile.ini")));
    switch (upgrade.run()) {
    case FullUpgrade::Outcome::UnsafeAddress:
        m_host.LogError(QStringLiteral("升级程序下载地址不安全，已拒绝：") + upgrade.detail());
        warn(this, QStringLiteral("升级程序下载地址不安全（只接受HTTPS地址或当前OA服务器地址），已拒绝下载！"));
        break;
    case FullUpgrade::Outcome::ChecksumMismatch:
        m_host.LogError(QStringLiteral("升级程序校验失败，已拒绝：") + upgrade.detail());
        warn(this, QStringLiteral("升级程序未通过SHA-256校验，已拒绝运行！请与系统管理员联系！"));
        break;
    // Downloaded, Started, DownloadFailed, SiteUnreachable and StartFailed all end here without a
    // message box.
    default:
        // Fetching and starting report nothing, as before; the log tells why.
        if (!upgrade.detail().isEmpty())
            qCWarning(lcFunSetup) << "full upgrade:" << upgrade.detail();
        break;
    }
}

// A preset is used once and then cleared. Otherwise a save dialog opens with the .ini suffix and
// sysclient.ini suggested, and cancelling returns nullopt.
std::optional<QString> Tfrm_FunSetup::askSaveFileName()
{
    if (nextSaveFileName()) {
        std::optional<QString> name = *nextSaveFileName();
        nextSaveFileName().reset();
        return name;
    }
    QFileDialog SaveDialog1(this);
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setDefaultSuffix(QStringLiteral("ini"));
    SaveDialog1.setNameFilter(QStringLiteral("*.ini"));
    SaveDialog1.selectFile(QStringLiteral("sysclient.ini"));
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty())
        return std::nullopt;
    return SaveDialog1.selectedFiles().constFirst();
}

void Tfrm_FunSetup::N5Click()
{
    viewServerList();
}

void Tfrm_FunSetup::viewServerList()
{
    const std::optional<QString> file = askSaveFileName();
    if (!file)
        return;
    FunctionListUpdate update(m_host);
    // Replaced means the download now sits in the chosen file, which is then opened with the
    // desktop's handler.
    if (update.download(FunctionListUpdate::masterAddress(m_host.settings().serverAddress), *file)
        == FunctionListUpdate::Outcome::Replaced) {
        Shell::open(*file);
        return;
    }
    m_host.LogError(QStringLiteral("配置文件下载未成功：") + update.detail());
    warn(this, QStringLiteral("配置文件下载未成功！请与系统管理员联系！"));
}

void Tfrm_FunSetup::N4Click()
{
    Shell::open(listFile());
}

// Runs the dialog modally near the bottom-right of the primary screen, using the full screen
// geometry. For a 1920×1080 screen and a 400×300 dialog, the position is (1522, 765). Without a
// primary screen, the dialog keeps its default position.
void runFunctionSetup(AgentHost& host)
{
    Tfrm_FunSetup dialog(host, host.hostWindow());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Overhangs the right screen edge by 2 pixels, as it always did.
        dialog.move(s.width() - dialog.width() + 2, s.height() - dialog.height() - 15);
    }
    dialog.exec();
}

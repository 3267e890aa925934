#pragma once
// FunctionSetupDialog: the function customization dialog ("功能自定义"): order,
// titles, visibility and menu placement of the configured OA functions, and
// the "升级更新" menu (quick list update, full upgrade, viewing the server's
// and the local list).
#include <QDialog>
#include <QTableWidget>

#include <optional>

class AgentHost;
class QAction;
class QMenu;
class QPushButton;
struct FunctionGridRow;

// The grid; it hands an edit still open to the table before the grid is read.
class FunctionGridView : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    void commitOpenEditor();
};

class FunctionSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit FunctionSetupDialog(AgentHost& host, QWidget* parent = nullptr);

    FunctionGridView* grid;
    QWidget* buttonBar;  // the button bar
    QPushButton* upgradeButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* saveButton;
    QPushButton* reloadButton;
    QPushButton* closeButton;
    QMenu* upgradeMenu;
    QAction* quickUpdateItem;
    QAction* fullUpgradeItem;
    QAction* viewServerListItem;
    QAction* viewLocalListItem;

    // The grid's data rows as they stand (row 1 first).
    QList<FunctionGridRow> gridRows() const;

    // Seam for tests: the file the next save dialog returns (nullopt: the
    // user cancelled), instead of showing it.
    static void setNextSaveFileName(std::optional<QString> fileName);

    static bool canResizeTo(int newWidth, int newHeight);

    static constexpr int DesignWidth = 402;
    static constexpr int DesignHeight = 311;

public slots:
    void resetGrid();
    void reloadGrid();
    void moveRowUp();
    void moveRowDown();
    void saveClicked();
    void closeClicked();
    void showUpgradeMenu();
    void quickUpdate();
    void fullUpgrade();
    void viewServerList();
    void viewLocalList();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void swapRows(int a, int b);
    void setRow(int row, const FunctionGridRow& cells);
    void saveGrid();
    std::optional<QString> askSaveFileName();
    QString listFile() const;

    AgentHost& m_host;
};

// The menu commands that open these dialogs (placed at the bottom right of
// the screen as the agent places them) and the About box.
void runFunctionSetup(AgentHost& host);  // "功能自定义"

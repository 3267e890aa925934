#pragma once
// Tfrm_FunSetup: the function customization dialog ("功能自定义"): order,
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

class Tfrm_FunSetup : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_FunSetup(AgentHost& host, QWidget* parent = nullptr);

    FunctionGridView* StringGrid1;
    QWidget* Panel1;  // the button bar
    QPushButton* cmdDownl;
    QPushButton* cmdUp;
    QPushButton* cmdDown;
    QPushButton* cmdOK;
    QPushButton* cmdFresh;
    QPushButton* cmdClose;
    QMenu* PopupMenu1;
    QAction* N1;
    QAction* N2;
    QAction* N5;
    QAction* N4;

    // The grid's data rows as they stand (row 1 first).
    QList<FunctionGridRow> gridRows() const;

    // Seam for tests: the file the next save dialog returns (nullopt: the
    // user cancelled), instead of showing it.
    static void setNextSaveFileName(std::optional<QString> fileName);

    static bool FormCanResize(int newWidth, int newHeight);

    static constexpr int DesignWidth = 402;
    static constexpr int DesignHeight = 311;

public slots:
    void FormCreate();
    void cmdFreshClick();
    void cmdUpClick();
    void cmdDownClick();
    void cmdOKClick();
    void cmdCloseClick();
    void cmdDownlClick();
    void N1Click();
    void N2Click();
    void N5Click();
    void N4Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void swapRows(int a, int b);
    void setRow(int row, const FunctionGridRow& cells);
    void saveGrid();
    void quickUpdate();
    void fullUpgrade();
    void viewServerList();
    std::optional<QString> askSaveFileName();
    QString listFile() const;

    AgentHost& m_host;
};

// The menu commands that open these dialogs (placed at the bottom right of
// the screen as the agent places them) and the About box.
void runFunctionSetup(AgentHost& host);  // "功能自定义"

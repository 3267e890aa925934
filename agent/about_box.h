#pragma once
// Tfrm_About: the About box ("关于..."), with the link to the maker's product page.
#include <QDialog>

class AgentHost;
class LinkLabel;
class QGroupBox;
class QLabel;
class QPushButton;

class Tfrm_About : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_About(const QString& productPage, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    LinkLabel* Label6;
    QLabel* LabelVer;
    QPushButton* cmdOK;

    static constexpr int ClientWidth = 415;
    static constexpr int ClientHeight = 195;

public slots:
    void Label6Click();
};

// "关于本系统...": the box at the bottom right of the screen, shown modally.
void showAboutBox(AgentHost& host);

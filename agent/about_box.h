#pragma once
// AboutBox: the About box ("关于..."), with the link to the maker's product page.
#include <QDialog>

class AgentHost;
class LinkLabel;
class QGroupBox;
class QLabel;
class QPushButton;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const QString& productPage, QWidget* parent = nullptr);

    QGroupBox* introGroup;
    QLabel* introLabel;
    QLabel* moduleLabel;
    QLabel* upgradeNoticeLabel;
    LinkLabel* productPageLink;
    QLabel* versionLabel;
    QPushButton* okButton;

    static constexpr int ClientWidth = 415;
    static constexpr int ClientHeight = 195;

public slots:
    void openProductPage();
};

// "关于本系统...": the box at the bottom right of the screen, shown modally.
void showAboutBox(AgentHost& host);

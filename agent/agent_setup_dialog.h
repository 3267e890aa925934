#pragma once
// Tfrm_AgentSetup: the account and options dialog ("精灵设置"). Its result is
// its tag: 0 cancelled or closed, 1 OK done, 2 exit requested.
#include <QDialog>

class AgentHost;
class LinkLabel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class Tfrm_AgentSetup : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_AgentSetup(AgentHost& host, QWidget* parent = nullptr);

    int tag() const { return Tag; }

    // Filled by OK for the caller.
    QString ResultUserID;
    QString ResultUserName;

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* EditURL;
    QLabel* Label2;
    QLineEdit* EditUser;
    QLabel* Label3;
    QLineEdit* EditPSW;
    LinkLabel* Label4;
    LinkLabel* Label6;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox15;
    QSpinBox* SpinEdit1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdClose;

    static constexpr int ClientWidth = 333;
    static constexpr int ClientHeight = 178;

public slots:
    void FormShow();
    void cmdOKClick();
    void cmdCancelClick();
    void cmdCloseClick();
    void Label4Click();
    // Interactive when sender is Label6, the quiet first-use fetch otherwise.
    void Label6Click(QObject* sender);
    void EditURLDblClick();
    void SpinEdit1DblClick();
    // Applies the options to the agent and saves the settings.
    void CheckBox4Click();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;  // FormClose
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void runOK();
    // Stores the login entry of the browser context menu; false when the id
    // is not a number.
    bool storeLoginEntry();
    void focusField(QLineEdit* field);

    AgentHost& m_host;
    int Tag = 0;
};

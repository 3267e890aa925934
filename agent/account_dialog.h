#pragma once
// AccountDialog: the account and options dialog ("精灵设置"). Its result is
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

class AccountDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccountDialog(AgentHost& host, QWidget* parent = nullptr);

    int tag() const { return m_tag; }

    // Filled by OK for the caller.
    QString resultUserId;
    QString resultUserName;

    QGroupBox* settingsGroup;
    QLabel* addressLabel;
    QLineEdit* addressEdit;
    QLabel* accountLabel;
    QLineEdit* accountEdit;
    QLabel* passwordLabel;
    QLineEdit* passwordEdit;
    LinkLabel* networkTestLink;
    LinkLabel* listUpdateLink;
    QCheckBox* autoRunBox;
    QCheckBox* noPopupBox;
    QCheckBox* noSoundBox;
    QCheckBox* showErrorsBox;
    QCheckBox* timeOutBox;
    QSpinBox* timeOutEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* exitButton;

    static constexpr int ClientWidth = 333;
    static constexpr int ClientHeight = 178;

public slots:
    void loadFields();
    void okClicked();
    void cancelClicked();
    void exitClicked();
    void testNetwork();
    // Interactive when sender is listUpdateLink, the quiet first-use fetch otherwise.
    void updateFunctionList(QObject* sender);
    void openServerAddress();
    void resetTimeOut();
    // Applies the options to the agent and saves the settings.
    void applyOptions();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void runOk();
    // Stores the login entry of the browser context menu; false when the id
    // is not a number.
    bool storeLoginEntry();
    void focusField(QLineEdit* field);

    AgentHost& m_host;
    int m_tag = 0;
};

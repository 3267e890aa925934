#pragma once
// NoticeBox: the agent's own small notice box. It answers OK by itself after
// five seconds, so a notice never blocks an unattended agent for long.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

class NoticeBox : public QDialog {
    Q_OBJECT
public:
    explicit NoticeBox(QWidget* owner = nullptr);

    // The answer: 1 OK, 2 Cancel or closed.
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }

    // Style 48 shows the single OK button; any other style OK and Cancel.
    void setButtonStyle(int style);

    QLabel* iconLabel;
    QLabel* textLabel;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* singleOkButton;
    QTimer* autoAnswerTimer;

    // Seam for tests: called with every box just after it is shown, so a
    // test can read it and press its real buttons.
    static void setShownHook(std::function<void(NoticeBox&)> hook);

    static constexpr int ClientWidth = 271;
    static constexpr int ClientHeight = 96;
    static constexpr int AutoAnswerMs = 5000;

public slots:
    void answerOk();
    void answerCancel();
    void autoAnswer();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    int m_tag = 2;
};

// Where a notice box goes: at the tray corner when it answers a user action
// (sender set), else in the middle of the work area. Work area width and
// height are used as coordinates, as the agent does everywhere.
QPoint noticePosition(QSize workArea, QSize box, bool hasSender);

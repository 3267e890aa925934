#pragma once

#include "credential_texts.h"
#include "work_copy.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

class Browser;
class CredentialRequester;
class DeskWindow;
class DocumentSend;
class OfficeConverter;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
struct ConvertResult;
struct UploadRequest;
struct UploadResult;

// The link tool's window: one document, three options, convert-and-copy and send,
// the server's page for the sent record in the embedded browser, and the OA
// shortcut menu. Its class and caption on the desktop bus name it to the agent,
// whose credential reply it takes.
class Tfrm_QuilletMain : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr char WindowClass[] = "Tfrm_QuilletMain";

    // The window of one mode and document (an absolute path); it takes the browser.
    Tfrm_QuilletMain(Browser *browser, int mode, const QString &document, QWidget *parent = nullptr);
    ~Tfrm_QuilletMain() override;

    // The title the default error box carries ("Pellaro", then "Pellaro-" + the
    // document once the window is shown).
    static QString applicationTitle();
    static void setApplicationTitle(const QString &title);

    // Handlers. FormShow runs once, right after the window is first shown.
    void FormShow();
    void Label1Click();
    void cmdButtinClick();
    void cmdCloseClick();
    void cmdHelpClick();
    void N11Click(QAction *item);
    void OA2Click();
    void WebBrowser1WindowClosing();

    // Ends the program without the closing question (a failed start, a signal). A
    // running conversion or upload is ended first.
    void Terminate();

    // State, for the program and its tests.
    int mode() const { return Mode; }
    QString document() const { return DocumentPath; }
    bool isReady() const { return m_ready; }
    bool isBusy() const { return m_busy; }
    const CompanionCredentials &credentials() const;
    QString targetPage() const { return TargetPage; }
    QByteArray convertedHtml() const { return ConvertedHtml; }
    QByteArray recId() const { return RecID; }
    QString panelText(int index) const;
    Browser *browser() const { return WebBrowser1; }
    CredentialRequester *credentialRequester() const { return Credentials; }
    DeskWindow *busWindow() const { return BusWindow; }
    OfficeConverter &converter() const { return *Office; }
    QMenu *popupMenu() const { return PopupMenu1; }

signals:
    // The program is to end: main() connects it to the application's quit.
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // While an action runs: the window's controls disabled, no second action, and
    // whatever the action leaves behind set right at its end, however it ends.
    class ActionScope;
    friend class ActionScope;

    void buildTopPanel();
    void buildStatusBar();
    void buildPopupMenu();
    void showLinkLook();
    void setPanelText(int index, const QString &text);

    ConvertResult runConversion();
    UploadResult runUpload(const UploadRequest &request);
    void reportConversionFailure(const ConvertResult &result);
    void reportUploadFailure(const UploadResult &result);
    void showErrorBox(const QString &message);
    bool shortcutGuard();
    void endAction();

    int Mode;
    QString DocumentPath;

    Browser *WebBrowser1;
    DeskWindow *BusWindow;
    CredentialRequester *Credentials;
    OfficeConverter *Office;
    DocumentSend *Send = nullptr;

    QLineEdit *EditFile = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdButtin = nullptr;
    QPushButton *cmdHelp = nullptr;
    QLabel *Panels[4] = {};
    QProgressBar *Progress = nullptr;
    QMenu *PopupMenu1 = nullptr;

    QString TargetPage;
    WorkCopy m_workCopy;
    QByteArray ConvertedHtml;
    QByteArray RecID;

    bool m_started = false;
    bool m_ready = false;
    bool m_busy = false;
    bool m_closing = false;     // the user or the system asked to end during an action
    bool m_terminating = false; // ending without the closing question
};

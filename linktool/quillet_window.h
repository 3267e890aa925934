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
class QuilletWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The window of one mode and document (an absolute path); it takes the browser.
    QuilletWindow(Browser *browser, int mode, const QString &document, QWidget *parent = nullptr);
    ~QuilletWindow() override;

    // The title the default error box carries ("Pellaro", then "Pellaro-" + the
    // document once the window is shown).
    static QString applicationTitle();
    static void setApplicationTitle(const QString &title);

    // Handlers. prepareSend runs once, right after the window is first shown: it asks the
    // agent for the login and finds the page of the record to come.
    void prepareSend();
    void copyAsHtml();
    void sendDocument();
    void showShortcutMenu();
    void openInViewer(QAction *item);
    void openInDefaultBrowser();
    void onBrowserWindowClosing();

    // Ends the program without the closing question (a failed start, a signal). A
    // running conversion or upload is ended first.
    void terminate();

    // State, for the program and its tests.
    int mode() const { return m_mode; }
    QString document() const { return m_documentPath; }
    bool isReady() const { return m_ready; }
    bool isBusy() const { return m_busy; }
    const CompanionCredentials &credentials() const;
    QString targetPage() const { return m_targetPage; }
    QByteArray convertedHtml() const { return m_convertedHtml; }
    QByteArray recId() const { return m_recId; }
    QString panelText(int index) const;
    Browser *browser() const { return m_browser; }
    CredentialRequester *credentialRequester() const { return m_credentials; }
    DeskWindow *busWindow() const { return m_busWindow; }
    OfficeConverter &converter() const { return *m_office; }
    QMenu *shortcutMenu() const { return m_shortcutMenu; }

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

    int m_mode;
    QString m_documentPath;

    Browser *m_browser;
    DeskWindow *m_busWindow;
    CredentialRequester *m_credentials;
    OfficeConverter *m_office;
    DocumentSend *m_send = nullptr;

    QLineEdit *m_fileEdit = nullptr;
    QCheckBox *m_asBodyBox = nullptr;
    QCheckBox *m_asAttachmentBox = nullptr;
    QCheckBox *m_cleanStylesBox = nullptr;
    QLabel *m_htmlLink = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_shortcutButton = nullptr;
    QLabel *m_panels[4] = {};
    QProgressBar *m_progress = nullptr;
    QMenu *m_shortcutMenu = nullptr;

    QString m_targetPage;
    WorkCopy m_workCopy;
    QByteArray m_convertedHtml;
    QByteArray m_recId;

    bool m_started = false;
    bool m_ready = false;
    bool m_busy = false;
    bool m_closing = false;     // the user or the system asked to end during an action
    bool m_terminating = false; // ending without the closing question
};

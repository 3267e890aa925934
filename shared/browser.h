#pragma once

// The embedded browser control every program shows or fetches OA pages through.
// Two engines sit behind it (platform/browser_light for the agent, which must stay
// small, and platform/browser_web for the companions, which need a real engine).
// The names follow the control the programs were written against, so the windows
// read like their handlers: navigate, reload, isBusy, url and the events
// navigationComplete, documentComplete, newWindowRequested and closeRequested.
//
// Everything runs on the caller's thread. navigate returns at once; the events
// arrive later from the event loop (never from inside navigate), so a caller may
// start a navigation and then wait on isBusy in a local event loop.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

class QWidget;
class Browser;

// Handed to the newWindowRequested handlers of a page that wants a new window (a link
// with target="_blank", a script's window.open). A handler either cancels the
// request, or supplies the Browser the new page goes into, or leaves both alone
// and lets the engine do its default: the light engine opens the address in the
// desktop's default browser, the full engine opens a window of its own that
// shares the login cookies.
struct NewWindowRequest
{
    // The address the new window asks for; empty where the engine learns it only
    // after the window exists (a script opening a window in the full engine).
    QUrl url;
    // True when the request came from a user's click rather than from a script.
    bool userInitiated = false;

    // Set by a handler: the request is dropped and no window opens.
    bool cancel = false;
    // Set by a handler: the new page is loaded into this browser. It must be a
    // browser of the same engine as the one that raised the request.
    Browser *browser = nullptr;
};

class Browser : public QObject
{
    Q_OBJECT

public:
    enum NavigateFlag {
        NoFlags = 0,
        // The page is fetched from the server, never from a cache (the control's
        // navNoReadFromCache, value 4).
        NoReadFromCache = 0x4,
    };
    Q_DECLARE_FLAGS(NavigateFlags, NavigateFlag)
    Q_FLAG(NavigateFlags)

    explicit Browser(QObject *parent = nullptr);
    ~Browser() override;

    // Starts loading url with GET. "about:blank" empties the page. The address
    // may hold percent-escapes (kept as they are) and other characters (sent as
    // UTF-8); addresses built as bytes go through ServerRequests::encodedAddress() first.
    virtual void navigate(const QString &url, NavigateFlags flags = NoFlags) = 0;
    // Starts loading url with POST, postData as the body (sent byte for byte) and
    // headers as header lines, each "Name: value", separated by any mix of CR and
    // LF (the agent's form post ends its one line with LF CR).
    virtual void navigate(const QString &url, const QByteArray &postData,
                          const QByteArray &headers) = 0;
    // Loads the current page again (nothing on "about:blank").
    virtual void reload() = 0;
    // Ends the running navigation; isBusy is false afterwards and no load events
    // follow for it. Callers use it when their own time limit has passed.
    virtual void stop() = 0;

    // True from navigate until the page has loaded, failed or been stopped.
    virtual bool isBusy() const = 0;
    // The address of the current page; "about:blank" before the first page.
    virtual QString url() const = 0;

    // True when a loaded page is there to read (false at the start, after a load
    // that failed before the server answered, and while loading).
    virtual bool hasDocument() const = 0;
    // The text of the page's body as rendered, without markup (the body's outer
    // text). Empty without a document.
    virtual QString bodyText() const = 0;
    // The text the user has selected on the page; empty when nothing is selected.
    virtual QString selectedText() const = 0;
    // Why the last navigation failed (network error, HTTP status); empty when it
    // did not.
    virtual QString errorString() const = 0;

    // The view that shows the page. It belongs to this browser: put it into a
    // layout; it is deleted with the browser (deleting it earlier is allowed).
    virtual QWidget *widget() = 0;

    // An address as logs may show it: the page alone. Login addresses carry the
    // password's digest in their query, and a user name may stand before the host.
    static QString loggedAddress(const QUrl &url);
    static QString loggedAddress(const QString &url) { return loggedAddress(QUrl(url)); }

    // Splits header text into (name, value) pairs the way the control reads it:
    // lines separated by any mix of CR and LF, "Name: value", blanks trimmed;
    // lines without a name are dropped.
    static QList<QPair<QByteArray, QByteArray>> headerLines(const QByteArray &headers);

protected:
    // The address a navigate call names: as given when it has a scheme, else
    // read the way an address bar reads it ("oa.example.com/" is http).
    static QUrl addressOf(const QString &url);

signals:
    // The navigation has ended at its address: url is now the page's
    // final address (after redirects).
    void navigationComplete(const QString &url);
    // The page has finished loading; isBusy is already false.
    void documentComplete(const QString &url);
    // The navigation failed: nothing came back (no connection, refused, a
    // network error; hasDocument() is false afterwards) or the server answered
    // with an error status (its page is shown; hasDocument() is true).
    // navigationComplete and documentComplete still follow, as with the
    // control's own error page.
    void navigationFailed(const QString &url, const QString &error);
    // The page asks for a new window; see NewWindowRequest. Handlers must be
    // connected directly (the request lives only during the emission).
    void newWindowRequested(NewWindowRequest *request);
    // A script on the page closed its window (window.close()). The owner decides;
    // the programs close the window as if the user had.
    void closeRequested();
    // The mouse moved over the page.
    void mouseMoved();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Browser::NavigateFlags)

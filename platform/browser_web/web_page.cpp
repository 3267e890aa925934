#include "web_page.h"

#include "browser.h"

#include <QLoggingCategory>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

Q_DECLARE_LOGGING_CATEGORY(lcWebBrowser)

namespace {

// What the page's window.close() writes instead of closing. The worst a page
// can do by writing it itself is to close its own window, which it may anyway.
const QString closeMarker = QStringLiteral("pellaro:window.close");

QWebEngineScript closeScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("pellaro-window-close"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral(
        "(function () {"
        "  var log = console.debug.bind(console);"
        "  window.close = function () { log('%1'); };"
        "})();").arg(closeMarker));
    return script;
}

} // namespace

WebPage::WebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    scripts().insert(closeScript());
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                       int lineNumber, const QString &sourceID)
{
    if (message == closeMarker) {
        emit scriptClosedWindow();
        return;
    }
    qCDebug(lcWebBrowser).noquote() << "page" << level << Browser::loggedAddress(sourceID) << lineNumber << message;
}

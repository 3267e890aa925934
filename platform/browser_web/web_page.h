#pragma once

#include <QWebEnginePage>

// A page of the web engine that tells its owner when a script closes the window.
// Chromium lets scripts close only windows that scripts opened; the OA pages
// close the browser's own window after a navigation, which the pages were written
// for. So window.close() of the top frame is routed here for every page,
// and the owner decides (Browser::closeRequested).
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit WebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

signals:
    void scriptClosedWindow();

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
};

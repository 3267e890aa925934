#pragma once

#include "calendo_argument.h"

#include <QWidget>

class Browser;
class DeskWindow;
class QLabel;
class QStackedWidget;

// Calendo's window "个人日程安排": the OA server's schedule page, logged in with the query
// the agent passed, or an offline notice when the agent could not reach the server (or
// could not be asked for the server's address).
class Tfrm_Calendo : public QWidget
{
    Q_OBJECT
public:
    static constexpr char ClassName[] = "Tfrm_Calendo";
    static QString caption() { return QStringLiteral("个人日程安排"); }

    // The window takes the browser.
    Tfrm_Calendo(Browser *browser, const CalendoArgument &argument, QWidget *parent = nullptr);

    // Asks the agent for the server's address and opens the page, or shows offline.
    void FormShow();

    bool isOffline() const;
    QString stateText() const;
    Browser *browser() const { return WebBrowser1; }

    QLabel *LabelState = nullptr;
    QStackedWidget *Pages = nullptr;
    QLabel *OfflinePage = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showOffline(const QString &reason);

    Browser *WebBrowser1;
    DeskWindow *BusWindow;
    CalendoArgument Argument;
    bool m_started = false;
};

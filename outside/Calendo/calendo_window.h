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
class CalendoWindow : public QWidget
{
    Q_OBJECT
public:
    static QString caption() { return QStringLiteral("个人日程安排"); }

    // The window takes the browser.
    CalendoWindow(Browser *browser, const CalendoArgument &argument, QWidget *parent = nullptr);

    // Asks the agent for the server's address and opens the page, or shows offline.
    void openSchedule();

    bool isOffline() const;
    QString stateText() const;
    Browser *browser() const { return m_browser; }

    QLabel *stateLabel = nullptr;
    QStackedWidget *pages = nullptr;
    QLabel *offlinePage = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showOffline(const QString &reason);

    Browser *m_browser;
    DeskWindow *m_busWindow;
    CalendoArgument m_argument;
    bool m_started = false;
};

#pragma once

#include "companion_window.h"
#include "viewer_command_line.h"

// Tabsight's window: class TabsightWindow, titled with the function's caption, so the
// agent finds it (to bring it forward, and to answer its request). A function start asks
// the agent with "Tabsight:?" + the two-digit slot + the caption and shows G_OAURL + the
// slot's path; a target start asks as an outside requester and shows G_OAURL + the
// target. Either way with the login query, and the window closes when the agent ends.
class TabsightWindow : public CompanionWindow
{
    Q_OBJECT
public:
    TabsightWindow(Browser *browser, const ViewerCommandLine::Parsed &start, QWidget *parent = nullptr);

    // Asks for the login values and starts the first load.
    void openStartPage();

    // The credential request of a function start: "Tabsight:?" + two digits.
    static QByteArray functionMarker(int slot);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void failStart(const QString &message);

    ViewerCommandLine::Parsed m_start;
    bool m_started = false;
};

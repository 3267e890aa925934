#pragma once

#include "companion_window.h"
#include "viewer_arguments.h"

// Lumeno's window: one address, a running clock, closed when the agent ends.
class LumenoWindow : public CompanionWindow
{
    Q_OBJECT
public:
    static QString applicationTitle() { return QStringLiteral("Pellaro--WEB访问"); }

    LumenoWindow(Browser *browser, const ViewerArguments &arguments, QWidget *parent = nullptr);

    // The first navigation, right after the window is first shown; it does not wait.
    void openStartPage();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_started = false;
};

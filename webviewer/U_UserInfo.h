#pragma once

#include "companion_form.h"
#include "viewer_arguments.h"

// Lumeno's window: one address, a running clock, closed when the agent ends.
class Tfrm_Lumeno : public CompanionForm
{
    Q_OBJECT
public:
    static constexpr char ClassName[] = "Tfrm_Lumeno";
    static QString applicationTitle() { return QStringLiteral("Pellaro--WEB访问"); }

    Tfrm_Lumeno(Browser *browser, const ViewerArguments &arguments, QWidget *parent = nullptr);

    // The first navigation, right after the window is first shown; it does not wait.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_started = false;
};

/*
 * Puts one stretching StatusPanelBar in the status bar, third panel raised, turns the size grip
 * off and returns the bar's four labels.
 */
#include "status_panels.h"

#include "status_panel_bar.h"

#include <QLabel>
#include <QStatusBar>

std::array<QLabel *, 4> addStatusPanels(QStatusBar *bar, const std::array<int, 4> &widths)
{
    auto *panels = new StatusPanelBar(QList<int>(widths.begin(), widths.end()), 2, bar);
    bar->addWidget(panels, 1);
    bar->setSizeGripEnabled(false);
    return {panels->panel(0), panels->panel(1), panels->panel(2), panels->panel(3)};
}

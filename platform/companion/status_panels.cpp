#include "status_panels.h"

#include <QLabel>
#include <QStatusBar>

std::array<QLabel *, 4> addStatusPanels(QStatusBar *bar, const std::array<int, 4> &widths)
{
    std::array<QLabel *, 4> panels{};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | (i == 2 ? QFrame::Raised : QFrame::Sunken));
        panel->setMinimumWidth(widths[i]);
        if (i < 3)
            panel->setFixedWidth(widths[i]);
        bar->addWidget(panel, i == 3 ? 1 : 0);
        panels[i] = panel;
    }
    bar->setSizeGripEnabled(false);
    return panels;
}

#pragma once

#include <QStringList>

class PellaroApplication;

// Tabsight's start: the command line, one window per caption, the window.
int runTabsight(PellaroApplication &app, const QStringList &arguments);

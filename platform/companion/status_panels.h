#pragma once

#include <array>

class QLabel;
class QStatusBar;

// The four status-bar panels of the companion windows: fixed widths for the first three,
// the third raised, the last reaching to the window's edge (it carries the clock or the
// product name).
std::array<QLabel *, 4> addStatusPanels(QStatusBar *bar, const std::array<int, 4> &widths);

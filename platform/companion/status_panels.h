#pragma once

#include <array>

class QLabel;
class QStatusBar;

// The four status-bar panels of the companion windows: each at least its design width
// and as wide as its text, the third raised, the last reaching to the window's edge (it
// carries the clock or the product name). Panels that do not fit beside the others go
// on to a second row (StatusPanelBar).
std::array<QLabel *, 4> addStatusPanels(QStatusBar *bar, const std::array<int, 4> &widths);

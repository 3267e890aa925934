#pragma once
// The desktop work area: the primary screen without panels and docks.
#include <QRect>
#include <optional>

namespace WorkArea {

// Empty when there is no screen.
QRect rect();
// Seam: a fixed work area for tests (nullopt: the real one).
void setOverride(std::optional<QRect> area);

} // namespace WorkArea

#pragma once
// Which modifier keys are held at this moment (not as of the last event).
#include <Qt>
#include <optional>

namespace KeyState {

Qt::KeyboardModifiers modifiers();
// Seam: fixed modifiers for tests (nullopt: the real keyboard).
void setOverride(std::optional<Qt::KeyboardModifiers> held);

} // namespace KeyState

/*
 * modifiers() asks the window system which keys are held now, unless a test has fixed them through
 * setOverride.
 */
#include "key_state.h"

#include <QGuiApplication>

namespace KeyState {

namespace {
std::optional<Qt::KeyboardModifiers> overrideHeld;
}

Qt::KeyboardModifiers modifiers()
{
    if (overrideHeld)
        return *overrideHeld;
    return QGuiApplication::queryKeyboardModifiers();
}

void setOverride(std::optional<Qt::KeyboardModifiers> held)
{
    overrideHeld = held;
}

} // namespace KeyState

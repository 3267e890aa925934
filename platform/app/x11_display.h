#pragma once
// The program's own connection to the X server, for the few things Qt leaves out (exact
// titles, where other windows are). Null on every other platform.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace X11Display {

xcb_connection_t *connection();
// The atom of that name; XCB_ATOM_NONE when the server does not know it.
xcb_atom_t atom(const char *name);

// A reply of the server, freed as the protocol library wants.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template<typename T>
Reply<T> reply(T *value)
{
    return Reply<T>(value, &std::free);
}

} // namespace X11Display

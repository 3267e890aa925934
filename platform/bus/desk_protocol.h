#pragma once
// Names and limits of the desktop bus as other programs see them (docs/desktop-bus.md).
#include <QtGlobal>

namespace DeskProtocol {

// Each program that owns windows takes a name of this form on the session bus.
inline constexpr char ServicePrefix[] = "org.pellaro.Desktop.";
inline constexpr char RegistryPath[] = "/org/pellaro/Desktop";
inline constexpr char RegistryInterface[] = "org.pellaro.Desktop.Registry";
inline constexpr char WindowPathPrefix[] = "/org/pellaro/Desktop/w";
inline constexpr char WindowInterface[] = "org.pellaro.Desktop.Window";
// The sender of a CopyData that is no window passes this path.
inline constexpr char NoWindowPath[] = "/";

inline constexpr char ErrorTooLarge[] = "org.pellaro.Desktop.Error.TooLarge";
inline constexpr char ErrorHandlerFailed[] = "org.pellaro.Desktop.Error.HandlerFailed";

// Far above any text the suite sends (a credential reply is below 1 KB), far below what
// the session bus lets through, so a stray sender cannot make a receiver hold megabytes
// of garbage for long.
inline constexpr qsizetype MaxCopyDataBytes = 16 * 1024 * 1024;

// A window that does not answer within this time counts as gone: the sender's call
// returns with a failure instead of hanging.
inline constexpr int DefaultSendTimeoutMs = 5000;
// How long one program may take to list its windows before a lookup passes it by.
inline constexpr int LookupTimeoutMs = 1000;

} // namespace DeskProtocol

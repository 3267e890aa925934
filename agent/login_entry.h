#pragma once

#include <QString>

// The desktop's "直登OA" entry: a desktop entry named "Tandora(直登OA)" that opens the OA
// login address in the default browser. The account dialog writes it after an accepted
// login; the exit question removes it when the user clears the account. The address
// carries the password digest, so the file is readable by its owner alone.

// ~/.local/share/applications/pellaro-tandora-login.desktop (the XDG data home).
QString loginEntryPath();
// Writes (or replaces) the entry for this login address. False when it cannot.
bool writeLoginEntry(const QString &loginAddress);
// Removes the entry; true also when there was none.
bool removeLoginEntry();

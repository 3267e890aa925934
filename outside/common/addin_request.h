#pragma once

#include "credential_texts.h"

#include <QString>

// The login values for an outside program that shows no function of the agent's list:
// it asks with "Addin:?" + caption, and the agent answers to the window of class
// TForm_AddrInfo with that caption. The window is registered on the desktop bus only for
// the time of the request. Waits as requestCredentials does (at most 2 seconds without
// an answer), serving events meanwhile.
CompanionCredentials requestAddinCredentials(const QString &caption);

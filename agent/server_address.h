#pragma once
// The server address as the user types it into the account dialog.
#include <QString>

// Blanks and control characters around it dropped and "/" at its end, since
// page paths are appended to it directly. An empty text stays empty.
QString normalizedServerAddress(const QString& typed);

// Whether an address can reach a server at all: an http or https address
// with a host and no blanks inside. Anything else fails every request, so the
// dialog says so before it stores it.
bool isUsableServerAddress(const QString& address);

// True when both addresses name the same server (scheme, host and port).
bool isSameServer(const QString& a, const QString& b);

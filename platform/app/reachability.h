#pragma once
// Whether a server can be reached: the network state where the system tells it, then a
// short connection attempt to the address's host and port. The attempt waits in a local
// event loop, so timers and bus messages are served meanwhile.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace Reachability {

inline constexpr int DefaultTimeoutMs = 3000;

// True when the system reports a network connection, false when it reports none,
// nullopt when it cannot tell (no network-state backend here).
std::optional<bool> networkAlive();

// Tries a TCP connection to the host and port of url (80 or 443 by its scheme) and
// reports whether it was accepted within timeoutMs. An address without a host is
// unreachable. A loopback host is tried even when the system reports no network.
bool isUrlReachable(const QString &url, int timeoutMs = DefaultTimeoutMs);

// The same without waiting: done(reachable) is called from the event loop, unless
// context (required) is destroyed first.
void checkUrlReachable(const QString &url, int timeoutMs, QObject *context,
                       std::function<void(bool)> done);

} // namespace Reachability

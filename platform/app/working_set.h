#pragma once
// The resident memory (working set) of a process, from /proc/<pid>/status.
#include <QtGlobal>
#include <optional>

namespace WorkingSet {

// In bytes; nullopt when it cannot be read. pid 0 is this process.
std::optional<qint64> bytes(qint64 pid = 0);
// Seam: a fixed value for this process's reading (nullopt: the real one).
void setOverride(std::optional<qint64> bytes);

} // namespace WorkingSet

#pragma once
// A process's own memory, from /proc/<pid>/status: its resident private and shared
// anonymous pages (RssAnon + RssShmem), what a leak grows. The resident size (VmRSS) adds
// the pages of libraries, the platform theme and fonts, which are shared with the whole
// desktop and vary with it.
#include <QtGlobal>
#include <optional>

namespace WorkingSet {

// In bytes; nullopt when it cannot be read. pid 0 is this process.
std::optional<qint64> bytes(qint64 pid = 0);
// Seam: a fixed value for this process's reading (nullopt: the real one).
void setOverride(std::optional<qint64> bytes);

} // namespace WorkingSet

#pragma once

#include <functional>
#include <optional>

#include <QtGlobal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The agent restarts itself when its working set reaches the limit: a long-running tray
// program that slowly grows is cheaper to restart than to let the desktop suffer.
class MemoryWatchdog
{
public:
#ifdef PELLARO_SANITIZED
    // The sanitizers keep freed memory and shadow bytes for every byte in use: the
    // agent's own working set comes out several times larger (about 78 MB).
    static constexpr double LimitMB = 250.0;
#else
    static constexpr double LimitMB = 50.0;
#endif
    // Returns the working set in bytes, or nothing when it cannot be read.
    using Reader = std::function<std::optional<qint64>()>;

    explicit MemoryWatchdog(Reader reader) : m_reader(std::move(reader)) {}

    // Reads the counters; a failed reading keeps the last value. True when the agent must
    // restart.
    bool check()
    {
        if (const auto bytes = m_reader ? m_reader() : std::nullopt)
            m_memoryMB = double(*bytes) / 1024.0 / 1024.0;
        return m_memoryMB >= m_limitMB;
    }
    double memoryMB() const { return m_memoryMB; }
    void setLimitMB(double mb) { m_limitMB = mb; }

private:
    Reader m_reader;
    double m_memoryMB = 0.0;
    double m_limitMB = LimitMB;
};

// Hands the heap that freed objects leave behind back to the system. A large or garbled
// answer is laid out as a whole page; without this its heap would stay resident, the
// watchdog would count it and restart an agent that leaks nothing.
inline void releaseFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

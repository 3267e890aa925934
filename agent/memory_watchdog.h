#pragma once

#include <functional>
#include <optional>

#include <QtGlobal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The agent restarts itself when its own memory reaches the limit: a long-running tray
// program that slowly grows is cheaper to restart than to let the desktop suffer. Its own
// memory is what a leak grows, the private pages; the shared pages of Qt, the platform
// theme and the fonts belong to the whole desktop and vary with it, not with the agent.
class MemoryWatchdog
{
public:
    // The environment variable through which a restarted copy learns when its predecessor
    // restarted (seconds since the epoch).
    static constexpr char RestartedAtVariable[] = "PELLARO_AGENT_RESTARTED_AT";

#ifdef PELLARO_SANITIZED
    // The sanitizers keep freed memory and shadow bytes for every byte in use: the
    // agent's own memory comes out several times larger.
    static constexpr double LimitMB = 250.0;
#else
    static constexpr double LimitMB = 50.0;
#endif
    // A restart sooner than this after the previous one would only repeat it: whatever
    // took the memory came back at once, and a restart every few seconds helps nobody.
    static constexpr qint64 MinSecondsBetweenRestarts = 5 * 60;
    // Returns the agent's own memory in bytes, or nothing when it cannot be read.
    using Reader = std::function<std::optional<qint64>()>;
    enum class Verdict {
        Continue, // below the limit, or over it and already reported as too soon
        Restart,
        TooSoon, // over the limit, but the previous restart was a moment ago: report once
    };

    explicit MemoryWatchdog(Reader reader) : m_reader(std::move(reader)) {}

    // Reads the counters; a failed reading keeps the last value.
    Verdict check(qint64 nowSeconds)
    {
        if (const auto bytes = m_reader ? m_reader() : std::nullopt)
            m_memoryMB = double(*bytes) / 1024.0 / 1024.0;
        if (m_memoryMB < m_limitMB)
            return Verdict::Continue;
        if (m_previousRestart && nowSeconds - *m_previousRestart < MinSecondsBetweenRestarts) {
            if (m_tooSoonReported)
                return Verdict::Continue;
            m_tooSoonReported = true;
            return Verdict::TooSoon;
        }
        return Verdict::Restart;
    }
    double memoryMB() const { return m_memoryMB; }
    void setLimitMB(double mb) { m_limitMB = mb; }
    // When the copy that started this one restarted (seconds since the epoch).
    void setPreviousRestart(std::optional<qint64> seconds) { m_previousRestart = seconds; }

private:
    Reader m_reader;
    double m_memoryMB = 0.0;
    double m_limitMB = LimitMB;
    std::optional<qint64> m_previousRestart;
    bool m_tooSoonReported = false;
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

/*
 * Keeps one process-wide replaceable time source; now() calls it when set and the system clock
 * otherwise.
 */
#include "clock.h"

namespace Clock {

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> current;
    return current;
}
} // namespace

QDateTime now()
{
    const auto &current = source();
    return current ? current() : QDateTime::currentDateTime();
}

void setSource(std::function<QDateTime()> newSource)
{
    source() = std::move(newSource);
}

} // namespace Clock

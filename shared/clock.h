#pragma once

#include <QDateTime>

#include <functional>

// The local date and time every time stamp of the suite is built from. Tests
// set their own source, so time stamps and date changes need no waiting.
namespace Clock {

QDateTime now();

// An empty source brings back the system clock.
void setSource(std::function<QDateTime()> source);

} // namespace Clock

#pragma once

#include <QDateTime>
#include <QString>

// The fourth status panel of the companion browsers: the current time and how long
// the window has been running since its last navigation started.
//
// "当前时间:2024-05-01 09:30:00       已经运行 12.50秒！" up to 60 seconds, then
// "当前时间:2024-05-01 09:31:01       已经运行 1分1.00" (minutes, then the seconds
// left over, with no unit behind).
QString runningClockText(const QDateTime &now, const QDateTime &navStart);

// Seconds from `from` to `to` as a fraction; negative when the clock went back.
double secondsBetween(const QDateTime &from, const QDateTime &to);

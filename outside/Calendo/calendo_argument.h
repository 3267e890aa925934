#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Calendo's one argument: "1" (the agent reaches the server) or "0" (it does not),
// followed directly by the login query "userid=..&password=..&tempID=..".
struct CalendoArgument
{
    bool online = false;
    QByteArray loginQuery;

    // Empty when the argument does not start with "0" or "1", or when the query holds
    // anything but letters, digits, "=" and "&" (it goes into an address as it is).
    static std::optional<CalendoArgument> parse(const QString &argument);
};

// The schedule page below the OA base address.
inline constexpr char SchedulePage[] = "SYSTEMFILES/Schedule/MySchedule.jsp";

// serverAddress (ends with "/") + the schedule page + "?" + the login query.
QByteArray scheduleAddress(const QString &serverAddress, const QByteArray &loginQuery);

#pragma once

#include <QStringList>

// The seconds to wait before the main window is created: exactly one argument that is a
// whole number; anything else means no wait.
inline int startupDelaySeconds(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return 0;
    bool ok = false;
    const int delay = arguments.first().trimmed().toInt(&ok);
    return ok && delay > 0 ? delay : 0;
}

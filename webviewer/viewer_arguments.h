#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Lumeno's command line: the address to show and an optional caption.
struct ViewerArguments
{
    QString address;
    QString caption; // empty: the application's title

    // One or two arguments; anything else is no start.
    static std::optional<ViewerArguments> parse(const QStringList &arguments);
};

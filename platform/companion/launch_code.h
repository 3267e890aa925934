#pragma once

#include <QString>
#include <optional>

// The first argument of Skivara, the direct-login browser: four decimal digits that
// say what kind of start this is. The agent and outside programs build it, so every
// reading of it is checked here.
struct LaunchCode
{
    enum Type { Bulletin = 0, Email = 1, Documents = 2, DirectLogin = 9 };

    int typeId = DirectLogin;
    bool attachOriginal = false;
    bool sendHtml = false;
    bool cleanHtml = false;

    // The type alone, from the first character. Empty when the code is missing or
    // does not start with a digit: the program then ends before any window.
    static std::optional<int> typeOf(const QString &code);

    // All four digits. Empty when any of the first four characters is missing or
    // not a digit. Characters after the fourth are not read.
    static std::optional<LaunchCode> parse(const QString &code);
};

// "Tandora—" followed by the type's name; the caption is also the window's
// identity for the single-instance test and the application title.
QString skivaraCaption(int typeId);

// The section of sysclient.ini whose "path" is the start page of the type;
// empty for the direct login (which has a fixed page) and for unknown types.
QString skivaraPageSection(int typeId);

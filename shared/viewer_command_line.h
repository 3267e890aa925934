#pragma once

#include <QString>
#include <QStringList>

// The command lines of the function viewer Tabsight. Its starters pass one parameter
// text that the system splits at blanks; here the parts go as separate arguments, so a
// caption with blanks may arrive whole or in pieces, and the parser takes both.
//
//   function: "0" + slot text, the function's caption         (the agent's function items)
//   target:   user id, the caption, a target address           (the link tool's shortcuts)
//
// A target is relative to the OA base address and ends with "?" or "&", so that the
// login query follows it directly.
namespace ViewerCommandLine {

QStringList forFunction(const QString &slotText, const QString &caption);
QStringList forTarget(const QString &userId, const QString &caption, const QString &target);

struct Parsed
{
    enum class Kind { Invalid, Function, Target };
    Kind kind = Kind::Invalid;
    int slot = 0;      // Function: 1 ... 25
    QString caption;   // the viewer's window title
    QString userId;    // Target: as the starter passed it (no offset)
    QString target;    // Target
};

// Target: three parts or more whose last ends with "?" or "&". Function: a first part of
// "0" followed by decimal digits naming a slot from 1 to 25. Anything else is Invalid.
Parsed parse(const QStringList &arguments);

} // namespace ViewerCommandLine

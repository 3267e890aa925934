/*
 * Turns the command line into ServerOptions and picks the default data folder. parseOptions()
 * returns false when the program should end at once, after printing help or an error, with
 * exitCode 0 for help and 2 for bad usage. On true every field is filled and exitCode is left
 * alone.
 */
#include "server_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace oaserver {

bool parseOptions(const QStringList &arguments, ServerOptions *options, int *exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Demo OA server: serves the pages the Pellaro suite talks to.\n"
        "Prints its base address alone on the first line of its output."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
        QStringLiteral("Port to listen on; 0 (the default) picks a free one."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption bindOpt(QStringLiteral("bind"),
        QStringLiteral("Address to bind to (default 127.0.0.1)."), QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption dataOpt(QStringLiteral("data"),
        QStringLiteral("Data folder with users, messages, pages and sysclient.ini."), QStringLiteral("DIR"));
    const QCommandLineOption uploadsOpt(QStringLiteral("uploads"),
        QStringLiteral("Folder for uploaded records (default: a temporary one)."), QStringLiteral("DIR"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"),
        QStringLiteral("Fault order PAGE=KIND[:ARG], KIND one of delay, garbage, 500, close, big; repeatable."),
        QStringLiteral("ORDER"));
    const QCommandLineOption digestOpt(QStringLiteral("digest"),
        QStringLiteral("Print the password digest for users.json and exit."), QStringLiteral("PASSWORD"));
    parser.addOptions({portOpt, bindOpt, dataOpt, uploadsOpt, faultOpt, digestOpt});

    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        *exitCode = 2;
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        *exitCode = 0;
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "unexpected argument %s\n", qPrintable(parser.positionalArguments().constFirst()));
        *exitCode = 2;
        return false;
    }
    bool ok = false;
    // toInt fails on empty or non-numeric text; 0 stays allowed, as the option text describes.
    options->port = parser.value(portOpt).toInt(&ok);
    if (!ok || options->port < 0 || options->port > 65535) {
        std::fprintf(stderr, "--port needs a number from 0 to 65535\n");
        *exitCode = 2;
        return false;
    }
    // Absent --data and --uploads give empty strings; each --fault is kept unparsed, in the order
    // given.
    options->bind = parser.value(bindOpt);
    options->dataDir = parser.value(dataOpt);
    options->uploadsDir = parser.value(uploadsOpt);
    options->faultOrderTexts = parser.values(faultOpt);
    // Kept apart from digestOf so that an empty password given with --digest still counts as a
    // request.
    options->digestRequested = parser.isSet(digestOpt);
    options->digestOf = parser.value(digestOpt);
    return true;
}

// The folder beside the program counts only if users.json in it is a file; otherwise the path
// built in at compile time is returned unchecked.
QString defaultDataDir(const QString &programDir)
{
    const QString installed = programDir + QStringLiteral("/oaserver-data");
    if (QFileInfo(installed + QStringLiteral("/users.json")).isFile())
        return installed;
    return QStringLiteral(OASERVER_SOURCE_DATA_DIR);
}

} // namespace oaserver

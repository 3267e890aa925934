#pragma once
// The command line of oa-demo-server.

#include <QString>
#include <QStringList>

namespace oaserver {

struct ServerOptions {
    QString bind = QStringLiteral("127.0.0.1");
    int port = 0;                // 0: a free port chosen by the system
    QString dataDir;             // empty: the data folder that ships with the server
    QString uploadsDir;          // empty: a temporary folder removed at exit
    QStringList faultOrderTexts;      // PAGE=KIND[:ARG]
    QString digestOf;            // --digest: print a password digest and stop
    bool digestRequested = false;
};

// Parses argv; on a usage error prints it and returns false with *exitCode set.
bool parseOptions(const QStringList &arguments, ServerOptions *options, int *exitCode);

// The data folder that ships with the server: beside the program when it was
// installed with one, else the source tree it was built from.
QString defaultDataDir(const QString &programDir);

} // namespace oaserver

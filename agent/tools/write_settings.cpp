// nimbra-settings FILE SERVER-ADDRESS ACCOUNT
// Writes the agent's sysfile.ini for a portable directory: the server address, the account
// and the password read from the first line of standard input (never from the command
// line, where other users could read it), scrambled as the agent stores it; the options
// are off and the time limit is 30 s. The file is readable by its owner alone.
#include "settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: nimbra-settings FILE SERVER-ADDRESS ACCOUNT < password\n");
        return 2;
    }
    QTextStream in(stdin);
    AgentSettings settings;
    settings.serverAddress = args[2];
    if (!settings.serverAddress.endsWith(QLatin1Char('/')))
        settings.serverAddress += QLatin1Char('/');
    settings.userNo = args[3];
    settings.password = in.readLine();
    settings.oaName = QStringLiteral("Tandora");
    if (!saveSettings(args[1], settings)) {
        std::fprintf(stderr, "nimbra-settings: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    QFile::setPermissions(args[1], QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return 0;
}

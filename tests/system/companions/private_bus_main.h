#pragma once
// The main() of the companions' system tests. Each test program runs on a session bus of
// its own: programs of other tests that run at the same time (agents among them) would
// otherwise answer its lookups. The program starts itself again under dbus-run-session,
// which ends the bus with it.
#include "web_engine_setup.h"

#include "pellaro_application.h"

#include <QTest>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace PrivateBus {

inline void enter(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("PELLARO_PRIVATE_BUS"))
        return;
    ::setenv("PELLARO_PRIVATE_BUS", "1", 1);
    std::vector<char *> args{const_cast<char *>("dbus-run-session"), const_cast<char *>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    qWarning("dbus-run-session could not be started; staying on the shared bus");
}

} // namespace PrivateBus

#define PELLARO_PRIVATE_BUS_MAIN(TestObject)                                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        PrivateBus::enter(argc, argv);                                                             \
        WebEngineSetup::prepare();                                                                 \
        PellaroApplication app(argc, argv);                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

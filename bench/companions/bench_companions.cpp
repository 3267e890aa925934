// Figures of the companion browsers, printed (run under scripts/with-desktop.sh):
//  - from the start of "Skivara 9000" to its first page loaded, against the demo OA server
//    with the real agent logged in: median of 10 runs (target: under 0.8 s);
//  - the same for Lumeno with a local page;
//  - the credential round trip through the desktop bus with the real agent, from the
//    request sent to the reply parsed: median and 99th percentile of 1,000 exchanges
//    (target: under 1 ms median).
// The program runs on a session bus of its own, so nothing else answers its lookups.
#include "companion_setup.h"
#include "agent_link.h"
#include "bus_classes.h"
#include "desk_bus.h"
#include "credential_requester.h"
#include "demo_server.h"
#include "desk_window.h"
#include "private_bus_main.h"
#include "program_run.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Starts = 10;
constexpr int Exchanges = 1000;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void printExchanges(const char *name, const std::vector<double> &ms, const char *note)
{
    std::printf("%-34s median %7.3f ms  p99 %7.3f ms  (%zu exchanges%s)\n", name,
                percentile(ms, 0.5), percentile(ms, 0.99), ms.size(), note);
}

// Milliseconds from the program's start to its first complete page; -1 on failure.
double timeToFirstPage(const QProcessEnvironment &env, const QString &program,
                       const QStringList &arguments)
{
    ProgramRun run;
    run.start(program, arguments, env);
    if (run.waitForLine(QStringLiteral("page complete:"), 30000).isEmpty()) {
        std::fprintf(stderr, "%s did not load its page:\n%s\n", qPrintable(program),
                     qPrintable(run.output()));
        return -1;
    }
    const double ms = double(run.elapsed());
    run.terminate();
    run.waitForEnd(10000);
    return ms;
}

bool startSeries(const char *name, const QProcessEnvironment &env, const QString &program,
                 const QStringList &arguments)
{
    std::vector<double> times;
    for (int i = 0; i < Starts; ++i) {
        const double ms = timeToFirstPage(env, program, arguments);
        if (ms < 0)
            return false;
        times.push_back(ms);
    }
    std::printf("%-34s median %7.1f ms  min %7.1f  max %7.1f  (%d starts; target < 800 ms)\n", name,
                percentile(times, 0.5), percentile(times, 0), percentile(times, 1), Starts);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    PrivateBus::enter(argc, argv);
    PellaroApplication app(argc, argv);
    // Every exchange would print its debug lines: the figures are of the exchange.
    QLoggingCategory::setFilterRules(QStringLiteral("pellaro.*.debug=false"));

    DemoServer server;
    AgentFixture agent;
    if (!server.start() || !CompanionSetup::prepare(agent, server.baseAddress())) {
        std::fprintf(stderr, "set-up failed: %s%s\n", qPrintable(server.errorString()),
                     qPrintable(agent.errorString()));
        return 1;
    }
    if (!CompanionSetup::startAgent(agent)) {
        std::fprintf(stderr, "the agent did not log in:\n%s\n", agent.log().constData());
        return 1;
    }
    QProcessEnvironment env = agent.environment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellaro.companion=true"));

    QTemporaryDir pages;
    const QString page = pages.filePath(QStringLiteral("page.html"));
    {
        QFile file(page);
        file.open(QIODevice::WriteOnly);
        file.write("<html><head><title>local</title></head><body><h1>Lumeno</h1><p>a local page</p>"
                   "</body></html>");
    }

    bool ok = startSeries("Skivara 9000, first page", env, agent.directory() + "Skivara",
                          {QStringLiteral("9000")});
    ok = startSeries("Lumeno, local page", env, agent.directory() + "Lumeno",
                     {QUrl::fromLocalFile(page).toString()})
         && ok;

    DeskWindow window(QString::fromLatin1(BusClass::Addin), QStringLiteral("round trip"));
    CredentialRequester requester(&window, browserUserStatus);
    std::vector<double> exchanges;
    exchanges.reserve(Exchanges);
    for (int i = 0; i < Exchanges; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!requester.requestCredentials(CredentialMarker::Addin)) {
            std::fprintf(stderr, "exchange %d got no authenticated reply\n", i);
            return 1;
        }
        exchanges.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    printExchanges("requestCredentials", exchanges, ", with the agent's look-up");

    // The exchange alone: the request sent to the agent's window, the reply parsed
    // inside that send.
    const DeskHandle agentWindow = AgentLink::findAgentWindow();
    const QByteArray request = credentialRequest(CredentialMarker::Addin, window.caption());
    int replies = 0;
    QObject::connect(&requester, &CredentialRequester::statusTextChanged, [&] { ++replies; });
    exchanges.clear();
    for (int i = 0; i < Exchanges; ++i) {
        const int before = replies;
        QElapsedTimer clock;
        clock.start();
        if (DeskBus::sendCopyData(agentWindow, request, window.handle()) != DeskBus::SendResult::Delivered
            || replies != before + 1) {
            std::fprintf(stderr, "exchange %d: no reply during the send\n", i);
            return 1;
        }
        exchanges.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    printExchanges("credential round trip", exchanges, "; target < 1 ms median");
    return ok ? 0 : 1;
}

// deskmsg: the desktop bus from the command line.
//   deskmsg list
//   deskmsg find --class C [--caption T]
//   deskmsg send --class C [--caption T] (--text S | --hex H | --file F)
//                [--as-class C2 --as-caption T2 [--wait S]] [--timeout MS]
//   deskmsg serve --class C [--caption T] [--wait S] [--count N] [--reply S | --reply-hex H]
//                 [--reply-class C2 [--reply-caption T2]] [--handler-delay-ms MS]
//                 [--exit-in-handler]
//   deskmsg activate --class C [--caption T]
#include "deskmsg_options.h"

#include "desk_bus.h"
#include "desk_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

using namespace DeskMsg;

namespace {

// The process exit status of each command. A serve ended by --exit-in-handler exits with 3 through
// std::_Exit instead.
enum Exit { Ok = 0, Usage = 1, NotFound = 2, SendFailed = 3, NoBus = 4 };

QString opt(const QCommandLineParser &parser, const char *name)
{
    return parser.value(QString::fromLatin1(name));
}

bool isSet(const QCommandLineParser &parser, const char *name)
{
    return parser.isSet(QString::fromLatin1(name));
}

// Falls back when the option is absent or not an integer. For example, "--count abc" fails toInt,
// so count becomes 0 and serve never stops by count.
int intOption(const QCommandLineParser &parser, const char *name, int fallback)
{
    bool ok = false;
    const int value = opt(parser, name).toInt(&ok);
    return ok ? value : fallback;
}

// Stays in the event loop for the given time, printing what arrives meanwhile.
void serveFor(int ms)
{
    // A nested loop: bus calls and timers keep being served during the wait. That is how messages
    // reach the handlers while a command waits or a handler delays.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int listWindows()
{
    // One tab-separated line per window: handle, class, caption.
    for (const DeskWindowInfo &info : DeskBus::listWindows())
        printLine(info.handle.toString() + QLatin1Char('\t') + info.className + QLatin1Char('\t')
                  + info.caption);
    return Ok;
}

// The window named by --class and --caption; says so when there is none.
DeskHandle findOrSay(const QCommandLineParser &parser)
{
    // Only prints "not found"; each caller chooses its own exit code for a null handle.
    const DeskHandle handle = DeskBus::findWindow(opt(parser, "class"), opt(parser, "caption"));
    if (handle.isNull())
        printLine(QStringLiteral("not found"));
    return handle;
}

int findWindow(const QCommandLineParser &parser)
{
    const DeskHandle handle = findOrSay(parser);
    if (handle.isNull())
        return NotFound;
    printLine(handle.toString());
    return Ok;
}

int activateWindow(const QCommandLineParser &parser)
{
    const DeskHandle handle = findOrSay(parser);
    if (handle.isNull())
        return NotFound;
    // A false result from DeskBus::activate becomes SendFailed.
    return DeskBus::activate(handle) ? Ok : SendFailed;
}

int sendText(const QCommandLineParser &parser)
{
    bool ok = false;
    const QByteArray text = textFromOptions(parser, QStringLiteral("text"), QStringLiteral("hex"),
                                            QStringLiteral("file"), &ok);
    // textFromOptions has already printed the reason.
    if (!ok)
        return Usage;

    DeskWindow *self = nullptr;
    // The sender's own window is created before the target is looked up and the message is sent. A
    // target that answers back inside its handler therefore finds it already registered, and
    // whatever it receives is printed.
    if (isSet(parser, "as-class")) {
        self = new DeskWindow(opt(parser, "as-class"), opt(parser, "as-caption"), qApp);
        QObject::connect(self, &DeskWindow::copyDataReceived, self,
                         [](const DeskCopyData &message) { printLine(describeMessage(message)); });
    }

    const DeskHandle target = DeskBus::findWindow(opt(parser, "class"), opt(parser, "caption"));
    if (target.isNull()) {
        // Uses the same "result" prefix as the line below, so each send yields exactly one result
        // line.
        printLine(QStringLiteral("result not found"));
        return NotFound;
    }
    const int timeout = intOption(parser, "timeout", DeskProtocol::DefaultSendTimeoutMs);
    const DeskBus::SendResult result =
        DeskBus::sendCopyData(target, text, self ? self->handle() : DeskHandle{}, timeout);
    printLine(QStringLiteral("result %1").arg(QString::fromLatin1(DeskBus::describe(result))));

    // --wait only matters together with --as-class; the seconds are turned into milliseconds for
    // serveFor.
    if (self && isSet(parser, "wait"))
        serveFor(intOption(parser, "wait", 0) * 1000);
    // Only Delivered counts as success; every other result exits with SendFailed.
    return result == DeskBus::SendResult::Delivered ? Ok : SendFailed;
}

int serve(const QCommandLineParser &parser)
{
    bool ok = true;
    QByteArray reply;
    // Without --reply or --reply-hex the handler only prints. The reply has no file option, hence
    // the empty third name passed below.
    const bool replies = isSet(parser, "reply") || isSet(parser, "reply-hex");
    if (replies)
        reply = textFromOptions(parser, QStringLiteral("reply"), QStringLiteral("reply-hex"), {},
                                &ok);
    if (!ok)
        return Usage;

    auto *window = new DeskWindow(opt(parser, "class"), opt(parser, "caption"), qApp);
    // Without a session bus the window stays unregistered, so serve stops with NoBus instead of
    // waiting for messages that cannot arrive.
    if (!window->isRegistered()) {
        printLine(QStringLiteral("error not on the bus"));
        return NoBus;
    }
    const int count = intOption(parser, "count", 0);
    const int delay = intOption(parser, "handler-delay-ms", 0);
    const bool exitInHandler = isSet(parser, "exit-in-handler");
    const QString replyClass = opt(parser, "reply-class");
    const QString replyCaption = opt(parser, "reply-caption");
    int received = 0;

    // The handler captures the locals by reference; they stay alive because serve does not return
    // before exec() below does.
    QObject::connect(window, &DeskWindow::copyDataReceived, window, [&](const DeskCopyData &m) {
        printLine(describeMessage(m));
        // Ends the process at once without unwinding, leaving the sender's call unanswered.
        if (exitInHandler)
            std::_Exit(3);
        // Stays inside the handler while serving events, so the sender keeps waiting and further
        // messages can arrive nested.
        if (delay > 0) {
            printLine(QStringLiteral("handling"));
            serveFor(delay);
        }
        if (replies) {
            // By default the answer goes back to the sender's handle, which is null when the
            // sender named no window. With --reply-class it goes to the window found by that class
            // and caption.
            const DeskHandle to =
                replyClass.isEmpty() ? m.sender : DeskBus::findWindow(replyClass, replyCaption);
            const DeskBus::SendResult result =
                DeskBus::sendCopyData(to, reply, window->handle());
            printLine(QStringLiteral("replied %1").arg(QString::fromLatin1(DeskBus::describe(result))));
        }
        // The quit is queued so this handler returns and the sender is answered before the loop
        // stops; for example, --count 2 quits after the second message.
        if (count > 0 && ++received >= count)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QObject::connect(window, &DeskWindow::activateRequested, window,
                     [] { printLine(QStringLiteral("activate")); });

    // The "ready" line, carrying the window's own handle, tells a script that the window is
    // registered and can receive messages.
    printLine(QStringLiteral("ready ") + window->handle().toString());
    const int wait = intOption(parser, "wait", 0);
    // A --wait of 0 or less sets no timer, so serve runs until --count is reached or the process
    // is ended from outside.
    if (wait > 0)
        QTimer::singleShot(wait * 1000, qApp, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("deskmsg"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists the windows on the desktop bus and exchanges texts with them."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, find, send, serve or activate"));
    addOptions(parser);
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    // showHelp prints the help and ends the process with status Usage, so nothing below runs for
    // zero or several positional arguments.
    if (args.size() != 1) {
        parser.showHelp(Usage);
    }
    // Every command needs the bus, so this is checked before the command is chosen.
    if (!DeskBus::isAvailable()) {
        printLine(QStringLiteral("error no session bus"));
        return NoBus;
    }
    if (command == QLatin1String("list"))
        return listWindows();
    // list is the only command that runs without --class.
    if (!isSet(parser, "class")) {
        printLine(QStringLiteral("error --class is required"));
        return Usage;
    }
    if (command == QLatin1String("find"))
        return findWindow(parser);
    if (command == QLatin1String("send"))
        return sendText(parser);
    if (command == QLatin1String("serve"))
        return serve(parser);
    if (command == QLatin1String("activate"))
        return activateWindow(parser);
    // An unknown command also ends here through showHelp.
    parser.showHelp(Usage);
}

/*
 * Runs the desktop's command-line tools as child processes and turns their text output into
 * rectangles, margins and window id lists. Every helper goes through run(), which waits at most 10
 * s for the tool, kills it and waits up to 5 s more if needed, and returns its standard output.
 * window() combines xwininfo for geometry and mapping with xprop for the frame extents, and
 * framedWindow() polls it until the window manager has framed the window. windowsOf() gets ids
 * from xdotool, which viewableWindowOf() and the title lookups then examine. typeInto() activates
 * a window before it hands the keys to type().
 */
#include "desktop_windows.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace DesktopWindows {

namespace {

// exitCode is set to -1 when the tool did not end normally, for example after the kill below.
// Standard output is decoded as UTF-8.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The numbers of a CARDINAL property: "NAME(CARDINAL) = 0, 0, 1280, 776".
QList<int> cardinals(const QStringList &xpropArguments)
{
    // For "NAME(CARDINAL) = 0, 0, 1280, 776", the text after the first '=' is split at the commas
    // into 0, 0, 1280 and 776. Output without '=' gives an empty list, and any piece that is not
    // an integer is dropped.
    const QString text = run(QStringLiteral("xprop"), xpropArguments);
    QList<int> values;
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return values;
    for (const QString &part : text.mid(equals + 1).split(QLatin1Char(','))) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (ok)
            values << value;
    }
    return values;
}

} // namespace

// _NET_WORKAREA holds four numbers per desktop, so the first four belong to the first desktop.
// Without them the root size comes from xwininfo: "-geometry 1280x800+0+0" gives QRect(0, 0, 1280,
// 800). When neither works the result is an empty QRect.
QRect workArea()
{
    const QList<int> area = cardinals({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    if (area.size() >= 4)
        return QRect(area[0], area[1], area[2], area[3]);
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRegularExpression size(QStringLiteral("-geometry (\\d+)x(\\d+)"));
    const QRegularExpressionMatch m = size.match(info);
    return m.hasMatch() ? QRect(0, 0, m.captured(1).toInt(), m.captured(2).toInt()) : QRect();
}

// A nonzero exit from xwininfo, for example for an unknown id, leaves found false. A label missing
// from the output reads as 0, because the empty capture of a failed match converts to 0.
Window window(const QString &id)
{
    Window w;
    if (id.isEmpty())
        return w;
    int code = 0;
    const QString text = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, &code);
    if (code != 0)
        return w;
    auto number = [&](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(text).captured(1).toInt();
    };
    w.id = id;
    w.found = true;
    w.client = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                     number("Width"), number("Height"));
    w.viewable = text.contains(QLatin1String("IsViewable"));
    const QList<int> frame = cardinals({QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    // _NET_FRAME_EXTENTS gives left, right, top, bottom, while QMargins takes left, top, right,
    // bottom. For example, 2, 2, 24, 2 becomes QMargins(2, 24, 2, 2).
    if (frame.size() == 4) // left, right, top, bottom
        w.extents = QMargins(frame[0], frame[2], frame[1], frame[3]);
    return w;
}

// The desktop tools take the id in hex: 12582919 becomes "0xc00007".
Window window(unsigned long long id)
{
    return window(QStringLiteral("0x") + QString::number(id, 16));
}

// Extents stay all zero when no window manager has framed the window, so on a bare X server this
// waits the whole timeout and returns a default Window with found false.
Window framedWindow(unsigned long long id, int timeoutMs)
{
    Window shown;
    if (QTest::qWaitFor([&] {
            shown = window(id);
            return shown.viewable && !shown.extents.isNull();
        }, timeoutMs))
        return shown;
    return {};
}

QStringList windowsOf(qint64 pid, const QString &titlePattern)
{
    // --all: xdotool reports a window that meets any one condition otherwise.
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                          QString::number(pid)};
    // xdotool reads the pattern as a regular expression, and ".*" matches any title, including an
    // empty one.
    arguments << QStringLiteral("--name") << (titlePattern.isEmpty() ? QStringLiteral(".*") : titlePattern);
    // xdotool prints one decimal id per line; empty lines are dropped, so no match gives an empty
    // list.
    return run(QStringLiteral("xdotool"), arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Window viewableWindowOf(qint64 pid, const QString &titlePattern)
{
    for (const QString &id : windowsOf(pid, titlePattern)) {
        const Window w = window(id);
        if (w.viewable)
            return w;
    }
    return {};
}

// --sync makes xdotool wait until the window really is active, and the keys are sent only when
// that activation succeeded.
bool typeInto(const QString &id, const QStringList &keys)
{
    int code = 0;
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}, &code);
    return code == 0 && type(keys);
}

bool type(const QStringList &keys)
{
    int code = 0;
    // --clearmodifiers releases any modifier keys held at that moment, so they do not change the
    // keys being typed.
    run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys, &code);
    return code == 0;
}

} // namespace DesktopWindows

/*
 * Keeps per-page fault orders in a map guarded by one mutex, so administration can set and clear
 * them while request threads take them. set normalizes the page, checks the kind and the argument,
 * and inserts the order, replacing any earlier order for that page. addFromText splits the
 * command-line form and calls set with count 0. take looks a request path up by exact path, then
 * by file name, then "*", and counts limited orders down.
 */
#include "fault_orders.h"

#include "logging.h"

namespace oaserver {

std::optional<FaultKind> FaultOrders::kindFromName(const QString &name)
{
    // Case and surrounding spaces are ignored; "500" and "error" both name Error500.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("delay"))
        return FaultKind::Delay;
    if (n == QLatin1String("garbage"))
        return FaultKind::Garbage;
    if (n == QLatin1String("500") || n == QLatin1String("error"))
        return FaultKind::Error500;
    if (n == QLatin1String("close"))
        return FaultKind::Close;
    if (n == QLatin1String("big"))
        return FaultKind::BigBody;
    return std::nullopt;
}

QString FaultOrders::nameOf(FaultKind kind)
{
    switch (kind) {
    case FaultKind::Delay: return QStringLiteral("delay");
    case FaultKind::Garbage: return QStringLiteral("garbage");
    case FaultKind::Error500: return QStringLiteral("500");
    case FaultKind::Close: return QStringLiteral("close");
    case FaultKind::BigBody: return QStringLiteral("big");
    }
    return {};
}

QString FaultOrders::normalPage(const QString &page)
{
    QString p = page.trimmed();
    // "/a.jsp", "//a.jsp" and "a.jsp" all name the same order.
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p;
}

bool FaultOrders::addFromText(const QString &text, QString *error)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // A leading '=' counts as a missing page, like no '=' at all. "a.jsp=delay:500" gives page
    // "a.jsp", kind "delay" and arg "500"; "a.jsp=close" gives an empty arg.
    if (eq <= 0) {
        *error = QStringLiteral("fault order \"%1\" is not PAGE=KIND[:ARG]").arg(text);
        return false;
    }
    const QString order = text.mid(eq + 1);
    const qsizetype colon = order.indexOf(QLatin1Char(':'));
    return set(text.left(eq), colon < 0 ? order : order.left(colon),
               colon < 0 ? QString() : order.mid(colon + 1), 0, error);
}

bool FaultOrders::set(const QString &page, const QString &kindName, const QString &argText, int count,
                      QString *error)
{
    const QString key = normalPage(page);
    if (key.isEmpty()) {
        *error = QStringLiteral("a fault order needs a page");
        return false;
    }
    // "none" clears the page and succeeds even when it had no order.
    if (kindName.trimmed().toLower() == QLatin1String("none")) {
        clear(key);
        return true;
    }
    const auto kind = kindFromName(kindName);
    if (!kind) {
        *error = QStringLiteral("unknown fault kind \"%1\" (delay, garbage, 500, close, big, none)").arg(kindName);
        return false;
    }
    qint64 arg = 0;
    qint64 maxArg = 0;
    switch (*kind) {
    // The first value is the default, the second the cap. Error500 and Close keep maxArg 0, so any
    // non-negative argument passes for them.
    case FaultKind::Delay: arg = 3000; maxArg = 600000; break;
    case FaultKind::Garbage: arg = 512; maxArg = 64 * 1024 * 1024; break;
    case FaultKind::BigBody: arg = 50; maxArg = 4096; break;
    case FaultKind::Error500:
    case FaultKind::Close: break;
    }
    if (!argText.trimmed().isEmpty()) {
        bool ok = false;
        arg = argText.trimmed().toLongLong(&ok);
        // "delay:700000" fails because it is above the 600000 cap; "-1" and "abc" fail for every
        // kind.
        if (!ok || arg < 0 || (maxArg > 0 && arg > maxArg)) {
            *error = QStringLiteral("fault argument \"%1\" is not a number from 0 to %2").arg(argText).arg(maxArg);
            return false;
        }
    }
    if (count < 0) {
        *error = QStringLiteral("a fault count cannot be negative");
        return false;
    }
    std::lock_guard lock(mutex_);
    // insert replaces an order already set for the same page.
    orders_.insert(key, FaultOrder{*kind, arg, count});
    qCInfo(lcAdmin).noquote() << "fault order" << key << nameOf(*kind) << arg << "count" << count;
    return true;
}

void FaultOrders::clear(const QString &page)
{
    std::lock_guard lock(mutex_);
    orders_.remove(normalPage(page));
}

void FaultOrders::clearAll()
{
    std::lock_guard lock(mutex_);
    orders_.clear();
}

std::optional<FaultOrder> FaultOrders::take(const QString &path)
{
    std::lock_guard lock(mutex_);
    if (orders_.isEmpty())
        return std::nullopt;
    const QString fileName = path.section(QLatin1Char('/'), -1);
    // For "SYSTEMFILES/message/showmessage.jsp" the keys tried are the whole path, then
    // "showmessage.jsp", then "*"; the first hit wins.
    for (const QString &key : {path, fileName, QStringLiteral("*")}) {
        auto it = orders_.find(key);
        if (it == orders_.end())
            continue;
        FaultOrder order = *it;
        // remaining 0 is never counted down. With remaining 2, the first take leaves 1 and the
        // second erases the order; the returned copy shows the count as it was before the
        // decrement.
        if (it->remaining > 0 && --it->remaining == 0)
            orders_.erase(it);
        return order;
    }
    return std::nullopt;
}

QString FaultOrders::describe() const
{
    std::lock_guard lock(mutex_);
    QString out;
    for (auto it = orders_.begin(); it != orders_.end(); ++it)
        out += QStringLiteral("%1 %2 %3 %4\n").arg(it.key(), nameOf(it->kind)).arg(it->arg).arg(it->remaining);
    return out;
}

} // namespace oaserver

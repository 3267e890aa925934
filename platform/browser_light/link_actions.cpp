/*
 * Rewrites a page's links before layout, and later works out what a click on one of them means.
 * prepare scans the HTML for a and base tags and records each clickable link's href, target and
 * onclick in order. It replaces those attributes with a numbered address of the link scheme and
 * keeps every other attribute as written. When the view reports a click, linkIndex turns the
 * address back into an index into PreparedPage::links. resolve then reads that Link, together with
 * the page's base href and base target, to choose navigation, a new window, an anchor jump, an
 * external address or nothing.
 */
#include "link_actions.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace LinkActions {

namespace {

// The scheme of the numbered link addresses; linkIndex accepts only addresses whose scheme is
// exactly this string.
const QString scheme = QStringLiteral("pellaro-link");

// One attribute of a tag; the raw text lets prepare copy untouched attributes back exactly as
// written.
struct Attribute
{
    QString name;  // lower case
    QString value; // entities decoded
    QString raw;   // the attribute as written
};

QString decodeEntities(const QString &value)
{
    if (!value.contains(QLatin1Char('&')))
        return value;
    // Qt's own HTML reader knows every named entity; markup characters are kept
    // out of its way so that only the entities are read.
    QString escaped = value;
    // Escaping the angle brackets first means the HTML reader sees no tags in the value, so only
    // its entities change.
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;")).replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // toPlainText gives the value with its entities decoded; for example, a&amp;b becomes a&b.
    return QTextDocumentFragment::fromHtml(escaped).toPlainText();
}

QList<Attribute> attributes(const QString &tagBody)
{
    // Matches a name with an optional value that is double-quoted, single-quoted, or bare up to
    // whitespace, a quote or '>'. For example, href='a b' target=_blank gives two attributes.
    static const QRegularExpression attr(
        QStringLiteral(R"(([A-Za-z_:][-A-Za-z0-9_:.]*)(?:\s*=\s*("[^"]*"|'[^']*'|[^\s"'>]+))?)"));
    QList<Attribute> result;
    auto it = attr.globalMatch(tagBody);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        // Quotes are stripped only when the value starts with one; a bare value can never start
        // with a quote.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        result.append({m.captured(1).toLower(), decodeEntities(value), m.captured(0)});
    }
    return result;
}

QString attributeValue(const QList<Attribute> &attrs, const QString &name)
{
    // On a duplicate attribute the first one wins. An absent attribute reads as empty, just like
    // one written with no value.
    for (const Attribute &a : attrs) {
        if (a.name == name)
            return a.value;
    }
    return {};
}

// Needed alongside attributeValue because an href with an empty value still makes the tag a
// clickable link.
bool hasAttribute(const QList<Attribute> &attrs, const QString &name)
{
    for (const Attribute &a : attrs) {
        if (a.name == name)
            return true;
    }
    return false;
}

// A literal address passed to window.open(...) in a script, or empty.
QString windowOpenAddress(const QString &script)
{
    // The lazy .*? with back-reference \1 ends the address at the first quote of the same kind.
    // For example, window.open('a.html','x') yields a.html.
    static const QRegularExpression open(
        QStringLiteral(R"(window\s*\.\s*open\s*\(\s*(["'])(.*?)\1)"));
    const QRegularExpressionMatch m = open.match(script);
    return m.hasMatch() ? m.captured(2) : QString();
}

// A literal address assigned to location / location.href in a script, or empty.
QString locationAddress(const QString &script)
{
    static const QRegularExpression location(
        QStringLiteral(R"(location(?:\s*\.\s*href)?\s*=\s*(["'])(.*?)\1)"));
    // Only the first assignment found counts; for example, location.href = "b.html" yields b.html.
    const QRegularExpressionMatch m = location.match(script);
    return m.hasMatch() ? m.captured(2) : QString();
}

QUrl resolveAddress(const QString &address, const PreparedPage &page, const QUrl &pageUrl)
{
    QUrl base = pageUrl;
    if (!page.baseHref.isEmpty())
        base = pageUrl.resolved(QUrl(page.baseHref));
    return base.resolved(QUrl(address.trimmed()));
}

Action addressAction(Kind kind, const QString &address, const PreparedPage &page,
                     const QUrl &pageUrl)
{
    Action action;
    action.url = resolveAddress(address, page, pageUrl);
    const QString s = action.url.scheme().toLower();
    const bool pageScheme = s == QLatin1String("http") || s == QLatin1String("https")
        || s == QLatin1String("file") || s == QLatin1String("about");
    // Only schemes a page can show keep the requested kind; mailto:, tel: or any other scheme
    // becomes External.
    action.kind = pageScheme ? kind : Kind::External;
    return action;
}

} // namespace

QString linkHref(int index)
{
    return scheme + QLatin1Char(':') + QString::number(index);
}

int linkIndex(const QUrl &clicked)
{
    if (clicked.scheme() != scheme)
        return -1;
    bool ok = false;
    // The address is the scheme, a colon and the index, so the path holds just the number. For
    // example, scheme:7 gives 7, and a path that is not a number gives -1.
    const int index = clicked.path().toInt(&ok);
    return ok ? index : -1;
}

PreparedPage prepare(const QString &html)
{
    // A tag body may hold '>' inside quoted attribute values.
    static const QRegularExpression tag(
        QStringLiteral(R"(<(a|base)\b((?:[^>"']|"[^"]*"|'[^']*')*)>)"),
        QRegularExpression::CaseInsensitiveOption);

    PreparedPage page;
    page.html.reserve(html.size() + 64);
    // copied marks how far the input has been copied. Text between matched link tags is copied
    // verbatim, and each link tag is replaced by its rebuilt form.
    qsizetype copied = 0;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QList<Attribute> attrs = attributes(m.captured(2));
        if (m.captured(1).compare(QLatin1String("base"), Qt::CaseInsensitive) == 0) {
            // Only the first base tag counts, separately for href and for target. The base tag
            // itself stays in the output, because copied is not advanced past it.
            if (page.baseHref.isEmpty())
                page.baseHref = attributeValue(attrs, QStringLiteral("href"));
            if (page.baseTarget.isEmpty())
                page.baseTarget = attributeValue(attrs, QStringLiteral("target"));
            continue;
        }
        if (!hasAttribute(attrs, QStringLiteral("href")) && !hasAttribute(attrs, QStringLiteral("onclick")))
            continue; // a named anchor, nothing to click

        // The index equals the link's position in links, so linkHref(index) and links[index]
        // always refer to the same link.
        const int index = int(page.links.size());
        page.links.append({attributeValue(attrs, QStringLiteral("href")),
                           attributeValue(attrs, QStringLiteral("target")),
                           attributeValue(attrs, QStringLiteral("onclick"))});
        // The rebuilt tag ends with the numbered href and drops onclick, so a click on any
        // recorded link reaches the view only as its numbered address.
        QString rebuilt = QStringLiteral("<a");
        for (const Attribute &a : attrs) {
            if (a.name != QLatin1String("href") && a.name != QLatin1String("onclick"))
                rebuilt += QLatin1Char(' ') + a.raw;
        }
        rebuilt += QStringLiteral(" href=\"") + linkHref(index) + QStringLiteral("\">");
        page.html += QStringView(html).mid(copied, m.capturedStart(0) - copied);
        page.html += rebuilt;
        copied = m.capturedEnd(0);
    }
    // Copies the tail after the last match, or the whole input when nothing matched.
    page.html += QStringView(html).mid(copied);
    return page;
}

Action resolve(const Link &link, const PreparedPage &page, const QUrl &pageUrl)
{
    // A click script runs before the address is followed; of scripts only the
    // plain window.open and location forms can be honoured without an engine.
    if (!link.onclick.isEmpty()) {
        // A script's window.open outranks its location assignment, and both outrank the href. A
        // script with neither form falls through to the href.
        const QString opened = windowOpenAddress(link.onclick);
        if (!opened.isEmpty())
            return addressAction(Kind::NewWindow, opened, page, pageUrl);
        const QString moved = locationAddress(link.onclick);
        if (!moved.isEmpty())
            return addressAction(Kind::Navigate, moved, page, pageUrl);
    }

    const QString href = link.href.trimmed();
    // A javascript: href is honoured only in the same two literal forms; any other script gives
    // the default Ignore action.
    if (href.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
        const QString opened = windowOpenAddress(href);
        if (!opened.isEmpty())
            return addressAction(Kind::NewWindow, opened, page, pageUrl);
        const QString moved = locationAddress(href);
        if (!moved.isEmpty())
            return addressAction(Kind::Navigate, moved, page, pageUrl);
        return {};
    }
    if (href.isEmpty())
        return {};
    // The fragment keeps the text after #, unresolved; for example, #top gives top.
    if (href.startsWith(QLatin1Char('#'))) {
        Action action;
        action.kind = Kind::Fragment;
        action.fragment = href.mid(1);
        return action;
    }

    // Without frames every named target is a window of its own.
    const QString target = (link.target.isEmpty() ? page.baseTarget : link.target).trimmed().toLower();
    // The link's own target outranks base target. _blank or any other name opens a new window; for
    // example, target="main" gives NewWindow.
    const bool samePage = target.isEmpty() || target == QLatin1String("_self")
        || target == QLatin1String("_parent") || target == QLatin1String("_top");
    return addressAction(samePage ? Kind::Navigate : Kind::NewWindow, href, page, pageUrl);
}

} // namespace LinkActions

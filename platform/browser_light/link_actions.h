#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// What a click on a link of a page does. The light engine runs no scripts and
// keeps no frames, so before a page is laid out every link is given a numbered
// address of its own; the click on it is then read from the link's original
// attributes: an address in place, a new window (a target other than the page
// itself, or a script that calls window.open with a literal address), a jump to an
// anchor, or nothing.
namespace LinkActions {

struct Link
{
    QString href;     // as written, entities decoded
    QString target;   // the link's own target attribute
    QString onclick;  // the link's click script, read only for window.open/location
};

struct PreparedPage
{
    QString html;        // the page with each link's href replaced by linkHref(i)
    QList<Link> links;   // indexed by i
    QString baseHref;    // <base href>, empty when the page has none
    QString baseTarget;  // <base target>, empty when the page has none
};

enum class Kind { Ignore, Navigate, NewWindow, Fragment, External };

struct Action
{
    Kind kind = Kind::Ignore;
    QUrl url;          // Navigate, NewWindow, External
    QString fragment;  // Fragment
};

PreparedPage prepare(const QString &html);
// The numbered address given to link i, and the reverse (-1 for another address).
QString linkHref(int index);
int linkIndex(const QUrl &clicked);
// pageUrl: the address the page was loaded from.
Action resolve(const Link &link, const PreparedPage &page, const QUrl &pageUrl);

} // namespace LinkActions

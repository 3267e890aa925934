#include "application_title.h"

#include <QCoreApplication>

namespace ApplicationTitle {

namespace {

QString &stored()
{
    static QString title;
    return title;
}

} // namespace

QString get()
{
    // Until a program sets its title, its name stands in, as the platform's own would.
    return stored().isEmpty() ? QCoreApplication::applicationName() : stored();
}

void set(const QString &title)
{
    stored() = title;
}

} // namespace ApplicationTitle

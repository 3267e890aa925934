#include "page_request.h"

#include "light_browser.h"

PageRequest::PageRequest(QObject *owner)
    : QObject(owner), browser(new LightBrowser(this))
{
    setObjectName(QStringLiteral("pageRequest"));
}

PageRequest::~PageRequest()
{
    // A request abandoned at its time limit must not leave its connection running.
    browser->Stop();
}

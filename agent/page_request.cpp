#include "page_request.h"

#include "light_browser.h"

PageRequest::PageRequest(QObject *owner)
    : QObject(owner), m_engine(new LightBrowser(this))
{
    browser = m_engine;
    setObjectName(QStringLiteral("pageRequest"));
}

int PageRequest::httpStatus() const
{
    return m_engine->httpStatus();
}

bool PageRequest::answeredWithError() const
{
    return httpStatus() >= 400;
}

PageRequest::~PageRequest()
{
    // A request abandoned at its time limit must not leave its connection running.
    browser->stop();
}

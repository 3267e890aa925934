#include "page_request.h"

#include "event_wait.h"
#include "light_browser.h"

Q_LOGGING_CATEGORY(lcRequests, "nimbra.requests")

namespace {

// The one header line of the form post; it ends in LF CR, as the agent always sent it.
const QByteArray FormHeader = QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded\n\r");

} // namespace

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

PageRequest::Answer PageRequest::postForm(const QString &url, const QByteArray &data, int limitMs, QString &text)
{
    text.clear();
    browser->navigate(url, data, FormHeader);
    if (browser->isBusy() && limitMs > 0)
        ::waitUntil([this] { return !browser->isBusy(); }, limitMs);
    if (browser->isBusy()) {
        qCInfo(lcRequests) << "time-out after" << limitMs << "ms:" << url;
        return Answer::TimedOut;
    }
    if (answeredWithError()) {
        qCInfo(lcRequests) << "HTTP" << httpStatus() << "from" << url;
        return Answer::NoText;
    }
    if (!browser->hasDocument()) {
        qCInfo(lcRequests) << "no page:" << url << browser->errorString();
        return Answer::NoText;
    }
    text = browser->bodyText();
    return Answer::Text;
}

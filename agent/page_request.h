#pragma once

#include <QObject>

class Browser;
class LightBrowser;

// PageRequest: the hidden request window. One per request, so a request that starts
// while another one waits keeps its own page and its own clock; it is never shown, and the
// light engine builds no view for it.
class PageRequest : public QObject
{
    Q_OBJECT
public:
    explicit PageRequest(QObject *owner);
    ~PageRequest() override;

    static QString caption() { return QStringLiteral("数据WEB获取"); }
    Browser *browser = nullptr;

    // Whether the server answered with an error status (4xx, 5xx): its page is no answer
    // to the request, whatever text it shows.
    bool answeredWithError() const;
    int httpStatus() const;

private:
    LightBrowser *m_engine = nullptr;
};

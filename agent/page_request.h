#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

// The agent's requests to the server and what came of them.
Q_DECLARE_LOGGING_CATEGORY(lcRequests)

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

    enum class Answer { Text, NoText, TimedOut };
    // Posts the form body (GBK bytes) and waits at most limitMs (none for 0) in a local event
    // loop, so timers, tray clicks and bus requests keep being served while the processor
    // idles. text is the page's text for Answer::Text and empty otherwise: an error page
    // is no answer, its words would become a user name or a count.
    Answer postForm(const QString &url, const QByteArray &data, int limitMs, QString &text);

private:
    LightBrowser *m_engine = nullptr;
};

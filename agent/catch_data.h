#pragma once

#include <QObject>

class Browser;

// Tfrm_CatchData: the hidden request window. One per request, so a request that starts
// while another one waits keeps its own page and its own clock; it is never shown, and the
// light engine builds no view for it.
class Tfrm_CatchData : public QObject
{
    Q_OBJECT
public:
    explicit Tfrm_CatchData(QObject *owner);
    ~Tfrm_CatchData() override;

    static QString caption() { return QStringLiteral("数据WEB获取"); }
    Browser *WebBrowser1 = nullptr;
};

#include "catch_data.h"

#include "light_browser.h"

Tfrm_CatchData::Tfrm_CatchData(QObject *owner)
    : QObject(owner), WebBrowser1(new LightBrowser(this))
{
    setObjectName(QStringLiteral("frm_CatchData"));
}

Tfrm_CatchData::~Tfrm_CatchData()
{
    // A request abandoned at its time limit must not leave its connection running.
    WebBrowser1->stop();
}

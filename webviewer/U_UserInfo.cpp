/*
 * Shows one address in a window: the constructor sets the caption and a fixed, centred geometry,
 * and the first show queues a single navigation to StartUrl.
 */
#include "U_UserInfo.h"

#include "browser.h"
#include "lumeno_log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

Tfrm_Lumeno::Tfrm_Lumeno(Browser *browser, const ViewerArguments &arguments, QWidget *parent)
    : CompanionForm(browser, QString::fromLatin1(ClassName), parent)
{
    // An empty caption argument falls back to applicationTitle().
    setFormCaption(arguments.caption.isEmpty() ? applicationTitle() : arguments.caption);
    StartUrl = arguments.address;

    // A fixed size, centred on the desktop.
    resize(711, 522);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres on the primary screen; on a 1920 by 1080 screen at 0,0 the window goes to 604,
        // 279.
        move(area.x() + (area.width() - 711) / 2, area.y() + (area.height() - 522) / 2);
    }
}

void Tfrm_Lumeno::showEvent(QShowEvent *event)
{
    CompanionForm::showEvent(event);
    if (!m_started)
        QTimer::singleShot(0, this, &Tfrm_Lumeno::FormShow);
}

void Tfrm_Lumeno::FormShow()
{
    if (m_started)
        return;
    m_started = true;
    qCDebug(lcLumeno) << "showing" << StartUrl;
    WebBrowser1->navigate(StartUrl);
}

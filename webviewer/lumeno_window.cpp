/*
 * Shows one address in a window: the constructor sets the caption, the start address and a fixed
 * size placed centred, and the first show queues one navigation of m_browser to m_startUrl.
 */
#include "lumeno_window.h"

#include "browser.h"
#include "bus_classes.h"
#include "lumeno_log.h"
#include "window_placement.h"

#include <QTimer>

LumenoWindow::LumenoWindow(Browser *browser, const ViewerArguments &arguments, QWidget *parent)
    : CompanionWindow(browser, QString::fromLatin1(BusClass::Lumeno), parent)
{
    setCaption(arguments.caption.isEmpty() ? applicationTitle() : arguments.caption);
    m_startUrl = arguments.address;

    // A fixed size, centred on the desktop.
    resize(711, 522);
    WindowPlacement::placeCentred(this);
}

void LumenoWindow::showEvent(QShowEvent *event)
{
    CompanionWindow::showEvent(event);
    if (!m_started)
        QTimer::singleShot(0, this, &LumenoWindow::openStartPage);
}

void LumenoWindow::openStartPage()
{
    // Guards against a second call queued before the first one ran.
    if (m_started)
        return;
    m_started = true;
    qCDebug(lcLumeno) << "showing" << m_startUrl;
    m_browser->navigate(m_startUrl);
}

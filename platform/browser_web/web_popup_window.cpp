/*
 * Hosts a WebBrowser in a top-level window that deletes itself when closed, closes when the page's
 * script asks, and takes on the page's title. The size follows the page's request when that is
 * plausible, and otherwise is a share of the screen.
 */
#include "web_popup_window.h"

#include "web_browser.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

WebPopupWindow::WebPopupWindow(const QRect &geometry, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new WebBrowser(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser->widget());

    // Together with WA_DeleteOnClose, this means a script's window.close() destroys the window and
    // its browser.
    connect(m_browser, &Browser::closeRequested, this, &QWidget::close);
    connect(m_browser, &WebBrowser::titleChanged, this, &QWidget::setWindowTitle);

    const QRect screen = QGuiApplication::primaryScreen()
        ? QGuiApplication::primaryScreen()->availableGeometry()
        : QRect(0, 0, 1024, 768);
    if (geometry.width() > 50 && geometry.height() > 50) {
        resize(geometry.size().boundedTo(screen.size()));
        if (!geometry.topLeft().isNull())
            move(geometry.topLeft());
    } else {
        // Requests of 50 pixels or less in either direction get this default; for example,
        // 1920x1080 available gives 1440x864.
        resize(QSize(screen.width() * 3 / 4, screen.height() * 4 / 5));
    }
}

WebBrowser *WebPopupWindow::browser() const
{
    return m_browser;
}

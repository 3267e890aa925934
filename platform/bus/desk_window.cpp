/*
 * Ties a named window to its bus object. Construction makes the port and asks the registry to
 * export both, keeping the returned path; an empty path marks a window that never reached the bus.
 * Caption changes, activation requests and incoming messages go out as signals, so a widget or any
 * other object can follow them. deliver() is the one entry point for messages, whether they come
 * from the port or straight from the program itself.
 */
#include "desk_window.h"

#include "desk_log.h"
#include "desk_registry.h"
#include "desk_window_port.h"

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>
#include <exception>

DeskWindow::DeskWindow(const QString &className, const QString &caption, QObject *parent)
    : QObject(parent), m_className(className), m_caption(caption)
{
    // The port exists before add() so the registry can export it along with the window. It is a
    // child of this object and is destroyed with it.
    m_port = new DeskWindowPort(this);
    m_path = DeskRegistry::instance()->add(this, m_port);
}

DeskWindow::~DeskWindow()
{
    // existing() rather than instance(): a window destroyed after the registry is gone must not
    // create a new registry. A window that was never exported has nothing to remove.
    if (DeskRegistry *registry = DeskRegistry::existing(); registry && !m_path.isEmpty())
        registry->remove(this);
}

DeskWindow *DeskWindow::attach(QWidget *window, const QString &className)
{
    // The widget is the parent, so the registration ends when the widget is destroyed.
    auto *desk = new DeskWindow(className, window->windowTitle(), window);
    desk->m_widget = window;
    connect(window, &QWidget::windowTitleChanged, desk, &DeskWindow::setCaption);
    connect(desk, &DeskWindow::activateRequested, window, [window] {
        // A minimized window is restored first, so that raise and activate act on a visible
        // window.
        if (window->isMinimized())
            window->showNormal();
        else
            window->show();
        window->raise();
        window->activateWindow();
    });
    return desk;
}

void DeskWindow::setCaption(const QString &caption)
{
    // An unchanged caption emits nothing, so repeating the same title causes no extra signal.
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

DeskHandle DeskWindow::handle() const
{
    DeskRegistry *registry = DeskRegistry::existing();
    // Null both when the window was never exported and when the registry no longer exists.
    if (m_path.isEmpty() || !registry)
        return {};
    return {registry->uniqueName(), m_path};
}

void DeskWindow::deliver(const QByteArray &data, const DeskHandle &sender)
{
    try {
        emit copyDataReceived(DeskCopyData{data, sender});
    } catch (...) {
        // The sender is answered first; the exception then reaches the application's
        // handler from the event loop, as an exception of a window message would.
        std::exception_ptr error = std::current_exception();
        // The exception is queued to be rethrown from the event loop only when the application
        // says it catches exceptions, and then only after this call has returned. Otherwise it is
        // logged and dropped.
        if (qApp && qApp->property("pellaroCatchesExceptions").toBool()) {
            QMetaObject::invokeMethod(
                qApp, [error] { std::rethrow_exception(error); }, Qt::QueuedConnection);
        } else {
            qCWarning(lcDeskBus) << "a copy-data handler of" << m_className << "failed";
        }
    }
}

void DeskWindow::requestActivation()
{
    emit activateRequested();
}

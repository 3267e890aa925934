#pragma once
#include "desk_handle.h"

#include <QObject>
#include <QPointer>

class QWidget;
class DeskWindowPort;

// A top-level window as other programs find it on the desktop bus: a class name and a
// caption. It stays findable while it exists, shown or hidden, as window-system windows do.
//
// Messages sent to it arrive as copyDataReceived() on the receiving program's thread,
// while the sender waits; a handler may send to other windows (also back to the sender)
// before it returns. An exception that leaves a handler is handed on to the application's
// exception handler once the sender has been answered.
class DeskWindow : public QObject
{
    Q_OBJECT
public:
    explicit DeskWindow(const QString &className, const QString &caption = {},
                        QObject *parent = nullptr);
    ~DeskWindow() override;

    // Registers a top-level widget: the caption follows its window title, an activation
    // request raises it, and the registration ends with the widget.
    static DeskWindow *attach(QWidget *window, const QString &className);

    QString className() const { return m_className; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // Null when no session bus could be reached.
    DeskHandle handle() const;
    bool isRegistered() const { return !m_path.isEmpty(); }

    // Delivers one message as if it had come over the bus; used for the program's own
    // windows, which a send reaches without a round trip.
    void deliver(const QByteArray &data, const DeskHandle &sender);
    void requestActivation();

signals:
    void copyDataReceived(const DeskCopyData &message);
    void captionChanged(const QString &caption);
    // Another program asked to bring this window to the front.
    void activateRequested();

private:
    QString m_className;
    QString m_caption;
    QString m_path;
    QPointer<QWidget> m_widget;
    DeskWindowPort *m_port = nullptr;
};

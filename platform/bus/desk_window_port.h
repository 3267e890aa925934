#pragma once
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>

class DeskWindow;

// The bus side of one window: the methods other programs call on its object path.
class DeskWindowPort : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pellaro.Desktop.Window")
public:
    explicit DeskWindowPort(DeskWindow *window);

public slots:
    Q_SCRIPTABLE int CopyData(const QDBusObjectPath &sender, const QByteArray &data,
                              const QDBusMessage &message);
    Q_SCRIPTABLE void Activate();
    Q_SCRIPTABLE QString GetClass() const;
    Q_SCRIPTABLE QString GetCaption() const;

private:
    DeskWindow *m_window;
};

#pragma once
#include <QByteArray>
#include <QMetaType>
#include <QString>

// A window of some program on the desktop bus: the unique bus name of the program's
// connection (":1.42", never reused while the bus runs) and the window's object path.
struct DeskHandle
{
    QString service;
    QString path;

    bool isNull() const { return service.isEmpty() || path.isEmpty(); }
    // "<service> <path>", the form deskmsg prints and reads back.
    QString toString() const;
    static DeskHandle fromString(const QString &text);

    friend bool operator==(const DeskHandle &, const DeskHandle &) = default;
};

// One window as a lookup sees it.
struct DeskWindowInfo
{
    DeskHandle handle;
    QString className;
    QString caption;
};

// One copy-data message as its receiver gets it.
struct DeskCopyData
{
    // The bytes exactly as sent: the text and its terminating zero (the sender's cbData).
    QByteArray data;
    // The sending window; null when the sender named no window.
    DeskHandle sender;

    // The text as the original receivers read it: up to the first zero byte.
    QByteArray text() const;
};

Q_DECLARE_METATYPE(DeskHandle)
Q_DECLARE_METATYPE(DeskCopyData)

#pragma once

#include <QByteArray>
#include <QString>

// How the agent answers one copy-data text on the desktop bus: a credential request is
// answered to the window the request names, anything else is a response-time sample.
// Kept apart from the window so every kind of text, wellformed or not, can be checked
// without a bus.
struct CopyDataPlan
{
    enum class Kind {
        SpeedSample, // fold `sample` into the average
        Reply,       // send the credential reply to the target window
        Rejected,    // nothing is sent and nothing changes; `error` says why
    };
    Kind kind = Kind::Rejected;

    double sample = 0.0;

    // The function entry whose path goes into G_Path (1 to 25); 0: the agent's directory.
    int functionSlot = 0;
    QString targetClass;
    QString targetCaption;
    bool anyCaption = false; // the first window of the class, whatever its caption

    // Rejected: the conversion that failed, in the words of the agent's exception log
    // ("EConvertError" and the message), or a request that may not reach the table.
    QString errorClass;
    QString error;
};

// text: the bytes of the message up to its first zero, as the receivers read it.
CopyDataPlan planCopyData(const QByteArray &text);

// Whether a window's caption is the caption a request names. The request carries it in
// GBK, where a character GBK cannot hold (ö, Korean, an emoji) arrives as "?"; both go
// through that conversion before they are compared, so a document named "Björk.doc" finds
// its window. Otherwise whole and exact.
bool captionNamed(const QString &windowCaption, const QString &requestedCaption);

// Whether the reply of plan may go to a window of this class and caption.
bool replyMayGoTo(const CopyDataPlan &plan, const QString &className, const QString &caption);

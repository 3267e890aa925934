#pragma once
// Faults on request, per page, for the tests of the clients' failure paths.
// Without an order the server never misbehaves.

#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace oaserver {

enum class FaultKind {
    Delay,     // answer normally after arg milliseconds (default 3000)
    Garbage,   // answer 200 with arg bytes of noise (default 512)
    Error500,  // answer HTTP 500
    Close,     // close the connection without answering
    BigBody,   // answer 200 with a body of arg MiB (default 50)
};

struct FaultOrder {
    FaultKind kind = FaultKind::Delay;
    qint64 arg = 0;
    int remaining = 0;  // requests left to spoil; 0 = until cleared
};

class FaultOrders {
public:
    static std::optional<FaultKind> kindFromName(const QString &name);
    static QString nameOf(FaultKind kind);

    // "PAGE=KIND[:ARG]", as given on the command line.
    bool addFromText(const QString &text, QString *error);
    // arg empty: the kind's default. count 0: until cleared.
    bool set(const QString &page, const QString &kind, const QString &arg, int count, QString *error);
    void clear(const QString &page);
    void clearAll();
    // The order for a request path (without the leading '/'): an order for the
    // exact path, then for the page's file name, then for "*".
    std::optional<FaultOrder> take(const QString &path);
    // One line per order, "PAGE KIND ARG COUNT".
    QString describe() const;

private:
    static QString normalPage(const QString &page);

    mutable std::mutex mutex_;
    QMap<QString, FaultOrder> orders_;
};

} // namespace oaserver

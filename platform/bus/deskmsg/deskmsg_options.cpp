/*
 * Holds deskmsg's option table and the helpers its commands share. These turn the text, hex or
 * file options into the bytes to send, format one printed line per received message, and write
 * lines to standard output. textFromOptions takes option names as parameters, so send (text, hex,
 * file) and serve (reply, reply-hex, no file) read different options with the same code. Every
 * error and message line goes out through printLine.
 */
#include "deskmsg_options.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>

namespace DeskMsg {

void addOptions(QCommandLineParser &parser)
{
    // Options declared with a value name take an argument; utf8 and exit-in-handler are plain
    // switches.
    parser.addOptions({
        {QStringLiteral("class"), QStringLiteral("Class of the window to find or register."),
         QStringLiteral("class")},
        {QStringLiteral("caption"),
         QStringLiteral("Caption of the window to find (empty: any) or register."),
         QStringLiteral("caption")},
        {QStringLiteral("text"), QStringLiteral("Text to send, in GBK unless --utf8."),
         QStringLiteral("text")},
        {QStringLiteral("hex"), QStringLiteral("Bytes to send, in hex."), QStringLiteral("hex")},
        {QStringLiteral("file"), QStringLiteral("Send the bytes of this file."),
         QStringLiteral("path")},
        {QStringLiteral("utf8"), QStringLiteral("Texts are sent as UTF-8 instead of GBK.")},
        {QStringLiteral("as-class"),
         QStringLiteral("send: register as a window of this class first and print what it "
                        "receives."),
         QStringLiteral("class")},
        {QStringLiteral("as-caption"), QStringLiteral("send: caption of that window."),
         QStringLiteral("caption")},
        {QStringLiteral("wait"),
         QStringLiteral("Seconds to stay and print received messages (serve: 0 is forever)."),
         QStringLiteral("seconds")},
        {QStringLiteral("timeout"), QStringLiteral("Time limit of a send in milliseconds."),
         QStringLiteral("ms")},
        {QStringLiteral("count"), QStringLiteral("serve: end after this many messages."),
         QStringLiteral("n")},
        {QStringLiteral("reply"),
         QStringLiteral("serve: answer each message from inside the handler with this text."),
         QStringLiteral("text")},
        {QStringLiteral("reply-hex"), QStringLiteral("serve: the answer in hex."),
         QStringLiteral("hex")},
        {QStringLiteral("reply-class"),
         QStringLiteral("serve: send the answer to the window of this class instead of the "
                        "sender."),
         QStringLiteral("class")},
        {QStringLiteral("reply-caption"), QStringLiteral("serve: caption for --reply-class."),
         QStringLiteral("caption")},
        {QStringLiteral("handler-delay-ms"),
         QStringLiteral("serve: stay this long inside the handler (serving events)."),
         QStringLiteral("ms")},
        {QStringLiteral("exit-in-handler"),
         QStringLiteral("serve: end the program abruptly inside the handler.")},
    });
}

QByteArray textFromOptions(const QCommandLineParser &parser, const QString &textOption,
                           const QString &hexOption, const QString &fileOption, bool *ok)
{
    *ok = true;
    // When several are given, hex wins over a file and a file wins over text. An empty option name
    // switches that source off.
    if (!hexOption.isEmpty() && parser.isSet(hexOption)) {
        const QByteArray hex = parser.value(hexOption).toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex skips characters it cannot read, so the result is checked by encoding it back.
        // "4A6b" gives the bytes 4a 6b and "4a6b", equal to the lowered input. "4a 6b" also gives
        // "4a6b", which differs from "4a 6b", so it is refused. The bytes are still returned
        // alongside ok = false.
        if (bytes.toHex() != hex.toLower()) {
            printLine(QStringLiteral("error invalid hex"));
            *ok = false;
        }
        return bytes;
    }
    if (!fileOption.isEmpty() && parser.isSet(fileOption)) {
        QFile file(parser.value(fileOption));
        if (!file.open(QIODevice::ReadOnly)) {
            printLine(QStringLiteral("error cannot read %1: %2")
                          .arg(file.fileName(), file.errorString()));
            *ok = false;
            // An unreadable file returns empty bytes together with ok = false.
            return {};
        }
        return file.readAll();
    }
    // With neither hex nor file the text option is used, and it is empty if absent, so a send
    // without any text sends zero bytes.
    const QString text = parser.value(textOption);
    if (parser.isSet(QStringLiteral("utf8")))
        return text.toUtf8();
    // GBK is the default encoding. Characters it cannot encode set ok to false, while the partly
    // encoded bytes are still returned.
    QStringEncoder gbk("GBK");
    QByteArray bytes = gbk.encode(text);
    if (gbk.hasError()) {
        printLine(QStringLiteral("error the text has characters outside GBK"));
        *ok = false;
    }
    return bytes;
}

QString describeMessage(const DeskCopyData &message)
{
    // The hash covers all of the data, including messages too long for the hex and text parts.
    const QByteArray sha = QCryptographicHash::hash(message.data, QCryptographicHash::Sha256);
    QString line = QStringLiteral("received len=%1 from=%2 %3 sha256=%4")
                       .arg(message.data.size())
                       .arg(message.sender.service.isEmpty() ? QStringLiteral("-")
                                                             : message.sender.service,
                            message.sender.path.isEmpty() ? QStringLiteral("-")
                                                          : message.sender.path,
                            QString::fromLatin1(sha.toHex()));
    // Hex and text are added only up to 64 KiB, which keeps the line manageable; longer messages
    // show only length, sender and hash.
    if (message.data.size() <= 64 * 1024) {
        QStringDecoder gbk("GBK");
        QString text = gbk.decode(message.text());
        // Characters below 0x20, such as tab or newline, become '.', so each message stays on a
        // single output line.
        for (QChar &c : text) {
            if (c.unicode() < 0x20)
                c = QLatin1Char('.');
        }
        line += QStringLiteral(" hex=%1 text=%2")
                    .arg(QString::fromLatin1(message.data.toHex()), text);
    }
    return line;
}

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // Written as UTF-8 bytes and flushed at once rather than left in the stdio buffer.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace DeskMsg

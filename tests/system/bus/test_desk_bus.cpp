// Two real programs on a private session bus (scripts/with-desktop.sh): this test and
// deskmsg peers.
#include "desk_bus.h"
#include "desk_peer.h"
#include "desk_registry.h"
#include "desk_window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>
#include <csignal>

namespace {

QByteArray gbk(const QString &text)
{
    // Produces bytes in GBK rather than UTF-8, so the bus is tested with text that is not valid
    // UTF-8.
    return QStringEncoder("GBK").encode(text);
}

QString sha256(const QByteArray &bytes)
{
    // The lowercase hex digest is compared with the sha256 field that the peer prints.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestDeskBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSKIP here skips every test in the case.
        if (!DeskBus::isAvailable())
            QSKIP("no session bus: run under scripts/with-desktop.sh");
    }

    void sendDeliversExactBytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("ascii") << QByteArray("Direct:?caption");
        QTest::newRow("gbk") << gbk(QStringLiteral("Link:?用户：未认证（测试）"));
        QTest::newRow("empty") << QByteArray();
        // The bytes after the zero must survive the trip, not be cut off at it.
        QTest::newRow("inner zero") << QByteArray("ab\0cd", 5);
        // Every byte value from 1 to 255, once each and in order.
        QTest::newRow("all bytes") << [] {
            QByteArray all;
            for (int b = 1; b < 256; ++b)
                all.append(char(b));
            return all;
        }();
        QByteArray big(1024 * 1024, 'x');
        for (int i = 0; i < big.size(); i += 997)
            big[i] = char(0x80 + i % 100);
        QTest::newRow("1 MB") << big;
    }

    // This program sends, a deskmsg receives: it must see the text and one zero, nothing
    // more, nothing less.
    void sendDeliversExactBytes()
    {
        QFETCH(QByteArray, text);
        DeskPeer peer;
        // serve returns the handle from the peer's "ready" line. A null handle means that line did
        // not come in time.
        const DeskHandle target = peer.serve({"--class", "PeerRecv", "--caption", "exact"});
        QVERIFY(!target.isNull());
        QCOMPARE(DeskBus::findWindow("PeerRecv", "exact"), target);

        DeskWindow self("TestSender", "sender");
        QCOMPARE(DeskBus::sendCopyData(target, text, self.handle()),
                 DeskBus::SendResult::Delivered);

        const QString line = peer.waitForLine("received ");
        // The receiver sees the sent bytes plus one terminating zero, so the "empty" row expects a
        // length of 1.
        const QByteArray expected = text + QByteArray(1, '\0');
        QCOMPARE(DeskPeer::field(line, "len").toInt(), expected.size());
        QCOMPARE(DeskPeer::field(line, "sha256"), sha256(expected));
        // The 1 MB row is checked by length and digest only; the hex comparison is limited to 64
        // KiB.
        if (expected.size() <= 64 * 1024)
            QCOMPARE(DeskPeer::field(line, "hex"), QString::fromLatin1(expected.toHex()));
        // The peer prints the sender's handle as its service and path separated by a space.
        QVERIFY(line.contains(QStringLiteral("from=%1 %2").arg(self.handle().service,
                                                               self.handle().path)));
    }

    // A deskmsg sends to this program: the handler gets the bytes and the sender's handle,
    // which leads back to the sender's window.
    void receiveFromPeer()
    {
        DeskWindow self("TestRecv", QStringLiteral("收件"));
        QList<DeskCopyData> received;
        connect(&self, &DeskWindow::copyDataReceived, this,
                [&](const DeskCopyData &m) { received.append(m); });

        const QByteArray text = gbk(QStringLiteral("Link:?文档链接工具"));
        DeskPeer peer;
        const int code = peer.run({"send", "--class", "TestRecv", "--caption",
                                   QStringLiteral("收件"), "--hex", QString::fromLatin1(text.toHex()),
                                   "--as-class", "PeerSender", "--as-caption", "s1"});
        QCOMPARE(code, 0);
        QCOMPARE(received.size(), 1);
        // data holds the trailing zero, and text() gives the bytes without it.
        QCOMPARE(received.first().data, text + QByteArray(1, '\0'));
        QCOMPARE(received.first().text(), text);
        // The sender is the peer's own bus connection, not this process's.
        QVERIFY(received.first().sender.service != self.handle().service);
        // The handle is expected to carry the path w1 for the peer's only window.
        QCOMPARE(received.first().sender.path, QStringLiteral("/org/pellaro/Desktop/w1"));
    }

    // The receiver answers from inside its handler: the answer is here before our send
    // returns, both when the answer goes to the sender's handle and when the receiver
    // looks the window up by class and caption, as the agent does.
    void replyInsideHandlerArrivesBeforeSendReturns_data()
    {
        QTest::addColumn<QStringList>("replyArgs");
        QTest::newRow("to sender") << QStringList();
        QTest::newRow("by class and caption")
            << QStringList{"--reply-class", "Tfrm_QuilletMain", "--reply-caption", "q-caption"};
    }

    void replyInsideHandlerArrivesBeforeSendReturns()
    {
        QFETCH(QStringList, replyArgs);
        const QByteArray reply = gbk(QStringLiteral("1G_OAURL:http://oa/;G_User:u;G_PSW:p;"
                                                    "G_UserID:7;G_UserName:张三;G_Path:/x/"));
        DeskPeer peer;
        // --reply-hex makes the peer's handler send these bytes back while it is still handling
        // the call.
        const DeskHandle agent = peer.serve(QStringList{"--class", "TFrm_mivomain", "--reply-hex",
                                                        QString::fromLatin1(reply.toHex())}
                                            + replyArgs);
        QVERIFY(!agent.isNull());

        DeskWindow self("Tfrm_QuilletMain", "q-caption");
        QByteArray got;
        connect(&self, &DeskWindow::copyDataReceived, this,
                [&](const DeskCopyData &m) { got = m.text(); });

        // The agent window is looked up by class alone, with no caption given.
        QCOMPARE(DeskBus::findWindow("TFrm_mivomain"), agent);
        QCOMPARE(DeskBus::sendCopyData(agent, "Link:?q-caption", self.handle()),
                 DeskBus::SendResult::Delivered);
        // got must already be set when sendCopyData returns, which shows the reply arrived during
        // the send.
        QCOMPARE(got, reply);
        // The peer reports the result of its own reply send on a "replied" line.
        QCOMPARE(peer.waitForLine("replied "), QStringLiteral("replied delivered"));
    }

    // The other direction: deskmsg sends, our handler answers inside it; deskmsg prints
    // the answer before it prints the result of its own send.
    void peerGetsReplyBeforeItsSendReturns()
    {
        DeskWindow agent("TestAgent", "agent");
        connect(&agent, &DeskWindow::copyDataReceived, this, [&](const DeskCopyData &m) {
            // The requester is found by the class and caption the peer gave with --as-class and
            // --as-caption, and that handle must equal the message's sender.
            const DeskHandle requester = DeskBus::findWindow("PeerAsker", "asker");
            QCOMPARE(requester, m.sender);
            QCOMPARE(DeskBus::sendCopyData(requester, "0G_OAURL:;G_User:", agent.handle()),
                     DeskBus::SendResult::Delivered);
        });
        DeskPeer peer;
        QCOMPARE(peer.run({"send", "--class", "TestAgent", "--text", "Link:?asker", "--as-class",
                           "PeerAsker", "--as-caption", "asker"}),
                 0);
        const QStringList lines = peer.lines();
        const auto received = std::find_if(lines.begin(), lines.end(), [](const QString &l) {
            return l.startsWith("received ");
        });
        // indexOf gives -1 when the result line is missing, and the ordering check below then
        // fails.
        const qsizetype resultAt = lines.indexOf("result delivered");
        QVERIFY2(received != lines.end(), qPrintable(lines.join('\n')));
        // The received line's index is the distance between iterators. The result line must come
        // after it.
        QVERIFY(resultAt > received - lines.begin());
        QVERIFY(received->contains("text=0G_OAURL:;G_User:"));
    }

    // A widget's title is its caption on the bus, and a new title is found at once.
    void captionFollowsWindowTitle()
    {
        QWidget widget;
        widget.setWindowTitle(QStringLiteral("甲 first"));
        const DeskWindow *desk = DeskWindow::attach(&widget, "TestTitled");
        QVERIFY(desk->isRegistered());

        DeskPeer before;
        // The peer prints the found handle as its first output line.
        QCOMPARE(before.run({"find", "--class", "TestTitled", "--caption", QStringLiteral("甲 first")}), 0);
        QCOMPARE(DeskHandle::fromString(before.lines().value(0)), desk->handle());

        widget.setWindowTitle(QStringLiteral("乙 second"));
        DeskPeer oldCaption;
        // The old caption must no longer match, and find then exits with 2.
        QCOMPARE(oldCaption.run({"find", "--class", "TestTitled", "--caption", QStringLiteral("甲 first")}), 2);
        DeskPeer newCaption;
        QCOMPARE(newCaption.run({"find", "--class", "TestTitled", "--caption", QStringLiteral("乙 second")}), 0);
        DeskPeer anyCaption;
        QCOMPARE(anyCaption.run({"find", "--class", "TestTitled"}), 0);
        DeskPeer list;
        QCOMPARE(list.run({"list"}), 0);
        // Each listed window is a line of its handle, class and caption separated by tabs.
        QVERIFY(list.lines().contains(desk->handle().toString() + QStringLiteral("\tTestTitled\t乙 second")));
    }

    // Activation reaches the peer; a window of an ended program no longer exists.
    void activateAndExistence()
    {
        DeskPeer peer;
        const DeskHandle handle = peer.serve({"--class", "PeerFront"});
        QVERIFY(DeskBus::exists(handle));
        QVERIFY(DeskBus::activate(handle));
        // waitForLine matches by prefix, so any line starting with "activate" counts.
        QVERIFY(!peer.waitForLine("activate").isEmpty());

        peer.process().kill();
        QVERIFY(peer.process().waitForFinished(5000));
        // Polled with QTRY_VERIFY, because the ended peer is gone from the bus only some time
        // after its process ends.
        QTRY_VERIFY(!DeskBus::exists(handle));
        QVERIFY(DeskBus::findWindow("PeerFront").isNull());
        QCOMPARE(DeskBus::sendCopyData(handle, "late"), DeskBus::SendResult::NoWindow);
        QVERIFY(!DeskBus::activate(handle));
    }

    // The receiver's program ends in the middle of its handler: the send fails cleanly,
    // long before its time limit.
    void peerKilledMidExchangeFailsCleanly_data()
    {
        QTest::addColumn<bool>("killedByUs");
        QTest::newRow("killed while handling") << true;
        QTest::newRow("exits inside its handler") << false;
    }

    void peerKilledMidExchangeFailsCleanly()
    {
        QFETCH(bool, killedByUs);
        DeskPeer peer;
        const DeskHandle handle = peer.serve(
            killedByUs ? QStringList{"--class", "PeerDying", "--handler-delay-ms", "60000"}
                       : QStringList{"--class", "PeerDying", "--exit-in-handler"});
        QVERIFY(!handle.isNull());
        if (killedByUs) {
            // The peer prints "handling" on entering its handler. The 60 s handler delay keeps it
            // there until the kill.
            connect(&peer, &DeskPeer::lineRead, this, [&peer](const QString &line) {
                if (line == QLatin1String("handling"))
                    peer.process().kill();
            });
        }
        QElapsedTimer clock;
        clock.start();
        // The send gets a 30 s limit, and the result must come back in well under 20 s.
        const DeskBus::SendResult result = DeskBus::sendCopyData(handle, "Direct:?x", {}, 30000);
        QCOMPARE(result, DeskBus::SendResult::NoWindow);
        QVERIFY2(clock.elapsed() < 20000, "the send waited for its time limit");
    }

    // A receiver that stops answering (stopped by a signal) costs the sender its time limit
    // and no more, and does not keep lookups from finding the other windows.
    void frozenPeerTimesOut()
    {
        DeskPeer frozen;
        const DeskHandle handle = frozen.serve({"--class", "PeerFrozen"});
        DeskPeer alive;
        const DeskHandle other = alive.serve({"--class", "PeerAlive"});
        ::kill(pid_t(frozen.process().processId()), SIGSTOP);

        // A 1 s limit, so the stopped peer costs the test only about a second.
        QCOMPARE(DeskBus::sendCopyData(handle, "anyone?", {}, 1000), DeskBus::SendResult::TimedOut);
        // Lookups must still find the live peer while the stopped one does not answer.
        QCOMPARE(DeskBus::findWindow("PeerAlive"), other);
        // The stopped peer's window is expected to be left out of lookups.
        QVERIFY(DeskBus::findWindow("PeerFrozen").isNull());

        ::kill(pid_t(frozen.process().processId()), SIGCONT);
        // After SIGCONT the same handle takes a delivery under the default limit.
        QCOMPARE(DeskBus::sendCopyData(handle, "back"), DeskBus::SendResult::Delivered);
    }

    // Calls of wrong shape, too large or to unknown paths are refused by the receiver,
    // which goes on answering proper messages.
    void garbageCallsAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("error");
        // Each row's peer is the only window of its program, so it is expected at w1.
        const QString window = "/org/pellaro/Desktop/w1";
        const QString unknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
        QTest::newRow("string instead of bytes")
            << window << "CopyData" << QVariantList{QString("hello")} << unknownMethod;
        QTest::newRow("no arguments") << window << "CopyData" << QVariantList{} << unknownMethod;
        QTest::newRow("extra argument")
            << window << "CopyData"
            << QVariantList{QVariant::fromValue(QDBusObjectPath("/")), QByteArray("x"), 42}
            << unknownMethod;
        QTest::newRow("bytes before path")
            << window << "CopyData"
            << QVariantList{QByteArray("x"), QVariant::fromValue(QDBusObjectPath("/"))}
            << unknownMethod;
        QTest::newRow("unknown method") << window << "Destroy" << QVariantList{} << unknownMethod;
        QTest::newRow("unknown window")
            << "/org/pellaro/Desktop/w999" << "CopyData"
            << QVariantList{QVariant::fromValue(QDBusObjectPath("/")), QByteArray("x")}
            << "org.freedesktop.DBus.Error.UnknownObject";
        // One byte over the protocol's limit.
        QTest::newRow("larger than the limit")
            << window << "CopyData"
            << QVariantList{QVariant::fromValue(QDBusObjectPath("/")),
                            QByteArray(DeskProtocol::MaxCopyDataBytes + 1, 'z')}
            << "org.pellaro.Desktop.Error.TooLarge";
    }

    void garbageCallsAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, error);
        DeskPeer peer;
        const DeskHandle handle = peer.serve({"--class", "PeerSturdy"});
        // The rows address w1 directly, so this makes sure the peer's window really is there.
        QCOMPARE(handle.path, QStringLiteral("/org/pellaro/Desktop/w1"));

        QDBusMessage call = QDBusMessage::createMethodCall(
            handle.service, path, "org.pellaro.Desktop.Window", method);
        call.setArguments(args);
        // Sent without DeskBus, so malformed arguments reach the receiver unchanged. The call
        // blocks for up to 10 s for the error answer.
        const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), error);

        QCOMPARE(DeskBus::sendCopyData(handle, "still there"), DeskBus::SendResult::Delivered);
        QVERIFY(peer.waitForLine("received ").contains("text=still there"));
        // Exactly one received line: none of the refused calls was reported as received.
        QCOMPARE(peer.lines().filter("received ").size(), 1);
    }
};

int main(int argc, char **argv)
{
    // QApplication rather than a core application, because captionFollowsWindowTitle creates a
    // QWidget.
    QApplication app(argc, argv);
    TestDeskBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desk_bus.moc"

/*
 * Checks that the viewer starts with an address and an optional caption, and refuses no arguments
 * or three.
 */
#include "viewer_arguments.h"

#include <QTest>

class TestViewerArguments : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("caption");
        QTest::newRow("none") << QStringList{} << false << QString() << QString();
        // One argument leaves the caption empty; the address is kept verbatim, query and
        // ampersands included.
        QTest::newRow("address") << QStringList{"http://oa/x.jsp?a=1&b=2"} << true
                                 << "http://oa/x.jsp?a=1&b=2" << QString();
        // A caption containing a space arrives as one argument and stays whole.
        QTest::newRow("address and caption") << QStringList{"http://oa/", "公告 一"} << true
                                             << "http://oa/" << "公告 一";
        // A third argument makes the whole parse fail rather than being ignored.
        QTest::newRow("three") << QStringList{"http://oa/", "c", "extra"} << false << QString()
                               << QString();
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, starts);
        const auto parsed = ViewerArguments::parse(arguments);
        QCOMPARE(parsed.has_value(), starts);
        if (!parsed)
            return;
        QFETCH(QString, address);
        QFETCH(QString, caption);
        QCOMPARE(parsed->address, address);
        QCOMPARE(parsed->caption, caption);
    }
};

QTEST_GUILESS_MAIN(TestViewerArguments)
#include "tst_viewer_arguments.moc"

// The About box and the maker's addresses it and the upgrade read.
#include "about_box.h"
#include "dialog_test_host.h"
#include "link_label.h"
#include "maker_addresses.h"
#include "shell_services.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestAboutBox : public QObject {
    Q_OBJECT
private slots:
    void makerAddresses_data();
    void makerAddresses();
    void box();
};

// Each row pairs the sysfile.ini bytes with the upgrade, site and product-page addresses that
// readMakerAddresses should give.
void TestAboutBox::makerAddresses_data()
{
    QTest::addColumn<QByteArray>("settings");  // empty: no sysfile.ini
    QTest::addColumn<QStringList>("expected");  // upgrade, site, product page
    const MakerAddresses d = defaultMakerAddresses();
    QTest::newRow("no settings file") << QByteArray() << QStringList{d.upgrade, d.site, d.productPage};
    QTest::newRow("keys absent") << QByteArray("[system]\r\nuserno=demo\r\n") << QStringList{d.upgrade, d.site, d.productPage};
    // The blanks around the UpgradeUrl value do not appear in the expected address.
    QTest::newRow("keys set") << QByteArray("[system]\r\nUpgradeUrl= http://oa/nimbra/nimbraupdate \r\nmakersite=http://oa/\r\n"
                                            "productpage=http://oa/about\r\n")
                              << QStringList{"http://oa/nimbra/nimbraupdate", "http://oa/", "http://oa/about"};
    // An empty value falls back to the default, just like an absent key.
    QTest::newRow("key empty") << QByteArray("[system]\r\nmakersite=\r\n") << QStringList{d.upgrade, d.site, d.productPage};
    // Checks the form of the default upgrade address itself, whatever the rows expect.
    QVERIFY(d.upgrade.startsWith(QLatin1String("https://")) && d.upgrade.endsWith(QLatin1String("/nimbra/nimbraupdate")));
}

void TestAboutBox::makerAddresses()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, expected);
    DialogTestHost host;
    // Empty bytes write no file, which covers the row without a settings file.
    if (!settings.isEmpty())
        host.writeFile(QStringLiteral("sysfile.ini"), settings);
    const MakerAddresses a = readMakerAddresses(host.path(QStringLiteral("sysfile.ini")));
    QCOMPARE((QStringList{a.upgrade, a.site, a.productPage}), expected);
}

void TestAboutBox::box()
{
    // The address passed here is what the product-page link must hand to the shell.
    AboutBox about(QStringLiteral("https://www.pellaro.example/nimbra/"));
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("关于..."));
    QCOMPARE(about.size(), QSize(AboutBox::ClientWidth, AboutBox::ClientHeight));
    QCOMPARE(about.versionLabel->text(), QStringLiteral("当前版本：V3.1"));
    QVERIFY(about.introLabel->text().startsWith(QStringLiteral("　　Pellaro随时获知")));
    {
        // Scoped so the observer is gone again before the Escape and OK checks.
        ShellRecorder shell;
        QTest::mouseClick(about.productPageLink, Qt::LeftButton, {}, about.productPageLink->rect().center());
        QCOMPARE(shell.requests.size(), 1);
        QCOMPARE(shell.requests[0].target, QStringLiteral("https://www.pellaro.example/nimbra/"));
    }
    // One button, default and cancel alike.
    QVERIFY(about.okButton->isDefault());
    // Escape closes the box just as OK does; it is shown again so the OK click can be checked too.
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    about.show();
    QTest::mouseClick(about.okButton, Qt::LeftButton);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"

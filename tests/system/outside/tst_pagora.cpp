// Pagora with the real LibreOffice: a document chosen, converted while the window stays
// usable, saved and copied; a conversion cancelled; no document chosen.
#include "ansi_text.h"
#include "app_message_box.h"
#include "office_converter.h"
#include "pagora_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString Docs = QStringLiteral(PELLARO_SOURCE_DIR "/tests/fixtures/docs/");
constexpr int ConversionMs = 180000;
} // namespace

class TestPagora : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { AppMessageBox::clearShownBoxes(); }
    void convertsSavesAndCopies_data();
    void convertsSavesAndCopies();
    void cancelLeavesTheWindowReady();
    void noDocumentChosen();

private:
    QTemporaryDir m_dir;
};

void TestPagora::initTestCase()
{
    AppMessageBox::setHeadless(true);
    QVERIFY(m_dir.isValid());
}

void TestPagora::convertsSavesAndCopies_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("text");
    QTest::newRow("Word") << "sample.doc" << "全体员工大会";
    QTest::newRow("Excel") << "sample.xls" << "季度";
}

void TestPagora::convertsSavesAndCopies()
{
    QFETCH(QString, document);
    QFETCH(QString, text);
    OfficeConverter office;
    Tfrm_Pagora window(office);
    window.show();

    Tfrm_Pagora::setNextOpenFileName(Docs + document);
    window.cmdBrowse->click();
    QCOMPARE(window.editFile->text(), Docs + document);
    QSignalSpy done(&window, &Tfrm_Pagora::conversionDone);
    window.cmdConvert->click();
    // While the office suite works the window is usable and says so.
    QVERIFY(window.isConverting());
    QVERIFY(!window.cmdConvert->isEnabled());
    QVERIFY(window.cmdCancel->isEnabled());
    QCOMPARE(window.ProgressBar1->maximum(), 0);
    QVERIFY(done.wait(ConversionMs));
    QCOMPARE(done.first().first().toBool(), true);
    QVERIFY(AppMessageBox::shownBoxes().isEmpty());
    QVERIFY2(window.MemoHtml->toPlainText().contains(text), qPrintable(window.MemoHtml->toPlainText().left(400)));
    QVERIFY(window.cmdConvert->isEnabled());
    QCOMPARE(window.ProgressBar1->maximum(), 1);

    const QString saved = m_dir.filePath(document + QStringLiteral(".html"));
    Tfrm_Pagora::setNextSaveFileName(saved);
    window.cmdSave->click();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), window.result().html);
    QVERIFY(window.result().html.contains(Ansi::fromUnicode(text)));

    window.cmdCopy->click();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied->hasHtml());
    QVERIFY(copied->text().contains(text));
}

void TestPagora::cancelLeavesTheWindowReady()
{
    OfficeConverter office;
    Tfrm_Pagora window(office);
    window.show();
    QSignalSpy done(&window, &Tfrm_Pagora::conversionDone);
    window.convert(Docs + QStringLiteral("sample.docx"));
    window.cmdCancel->click();
    QVERIFY(done.wait(30000));
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(AppMessageBox::shownBoxes().size(), 1);
    QVERIFY(window.cmdConvert->isEnabled());
    QVERIFY(!window.cmdSave->isEnabled());
    QVERIFY(!window.isConverting());
}

void TestPagora::noDocumentChosen()
{
    OfficeConverter office;
    Tfrm_Pagora window(office);
    Tfrm_Pagora::setNextOpenFileName(std::nullopt); // the user cancels the file dialog
    window.cmdBrowse->click();
    window.cmdConvert->click();
    QVERIFY(!window.isConverting());
    QCOMPARE(AppMessageBox::shownBoxes().size(), 1);
    QCOMPARE(AppMessageBox::shownBoxes().first().text, QStringLiteral("请选择要转换的Word或Excel文档！"));
}

QTEST_MAIN(TestPagora)
#include "tst_pagora.moc"

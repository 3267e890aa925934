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
// Built from the compile-time source folder; the trailing slash lets file names be appended
// directly.
const QString Docs = QStringLiteral(PELLARO_SOURCE_DIR "/tests/fixtures/docs/");
// 180000 ms, three minutes, for one conversion by the office suite.
constexpr int ConversionMs = 180000;
} // namespace

class TestPagora : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test, so shownBoxes counts only the boxes shown by that test.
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
    // Message boxes are headless for the whole run; the tests read them back through shownBoxes.
    AppMessageBox::setHeadless(true);
    QVERIFY(m_dir.isValid());
}

void TestPagora::convertsSavesAndCopies_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("text");
    // Each row is a fixture file and a text its converted HTML must contain.
    QTest::newRow("Word") << "sample.doc" << "全体员工大会";
    QTest::newRow("Excel") << "sample.xls" << "季度";
}

void TestPagora::convertsSavesAndCopies()
{
    QFETCH(QString, document);
    QFETCH(QString, text);
    OfficeConverter office;
    PagoraWindow window(office);
    window.show();

    // Sets what the next open dialog returns, so the browse click fills fileEdit without a real
    // dialog.
    PagoraWindow::setNextOpenFileName(Docs + document);
    window.browseButton->click();
    QCOMPARE(window.fileEdit->text(), Docs + document);
    // The spy is attached before the conversion starts so the finishing signal cannot be missed.
    QSignalSpy done(&window, &PagoraWindow::conversionDone);
    window.convertButton->click();
    // While the office suite works the window is usable and says so.
    QVERIFY(window.isConverting());
    QVERIFY(!window.convertButton->isEnabled());
    QVERIFY(window.cancelButton->isEnabled());
    // A range with maximum 0 makes QProgressBar show a busy indicator rather than a percentage.
    QCOMPARE(window.progressBar->maximum(), 0);
    QVERIFY(done.wait(ConversionMs));
    // The signal's first argument tells success; true here, and no message box was shown.
    QCOMPARE(done.first().first().toBool(), true);
    QVERIFY(AppMessageBox::shownBoxes().isEmpty());
    QVERIFY2(window.htmlView->toPlainText().contains(text), qPrintable(window.htmlView->toPlainText().left(400)));
    QVERIFY(window.convertButton->isEnabled());
    // After the conversion the bar's maximum goes back to 1, ending the busy display.
    QCOMPARE(window.progressBar->maximum(), 1);

    const QString saved = m_dir.filePath(document + QStringLiteral(".html"));
    PagoraWindow::setNextSaveFileName(saved);
    window.saveButton->click();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file must match the result's HTML byte for byte.
    QCOMPARE(file.readAll(), window.result().html);
    // The HTML bytes hold the text in ANSI encoding, so the Unicode text is converted before the
    // search.
    QVERIFY(window.result().html.contains(Ansi::fromUnicode(text)));

    window.copyButton->click();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied->hasHtml());
    // The clipboard gets both HTML and plain text, and the plain text carries the expected words.
    QVERIFY(copied->text().contains(text));
}

void TestPagora::cancelLeavesTheWindowReady()
{
    OfficeConverter office;
    PagoraWindow window(office);
    window.show();
    QSignalSpy done(&window, &PagoraWindow::conversionDone);
    // Conversion is started directly, skipping the browse step, and cancelled at once.
    window.convert(Docs + QStringLiteral("sample.docx"));
    window.cancelButton->click();
    QVERIFY(done.wait(30000));
    // A cancelled conversion still emits conversionDone, with false, and shows exactly one message
    // box.
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(AppMessageBox::shownBoxes().size(), 1);
    QVERIFY(window.convertButton->isEnabled());
    // With no result, saving stays disabled while converting is enabled again.
    QVERIFY(!window.saveButton->isEnabled());
    QVERIFY(!window.isConverting());
}

void TestPagora::noDocumentChosen()
{
    OfficeConverter office;
    PagoraWindow window(office);
    // std::nullopt leaves fileEdit empty, so clicking convert only shows the prompt and starts
    // nothing.
    PagoraWindow::setNextOpenFileName(std::nullopt); // the user cancels the file dialog
    window.browseButton->click();
    window.convertButton->click();
    QVERIFY(!window.isConverting());
    QCOMPARE(AppMessageBox::shownBoxes().size(), 1);
    QCOMPARE(AppMessageBox::shownBoxes().first().text, QStringLiteral("请选择要转换的Word或Excel文档！"));
}

QTEST_MAIN(TestPagora)
#include "tst_pagora.moc"

/*
 * Drives a document-to-HTML conversion from a window. The user picks a Word or Excel file, and
 * convert starts the conversion with a temp file path under m_work. Its progress and finished
 * signals update the status, the HTML view and the save and copy buttons. The last result is kept
 * for saving or copying. File dialogs can be answered ahead of time through static queues, and
 * each queued answer is used by the next dialog only.
 */
#include "pagora_window.h"

#include "ansi_text.h"
#include "app_message_box.h"
#include "outside_log.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Function-local statics hold the queued answer. The outer optional says whether an answer is
// queued; the inner one says whether it names a file or stands for a cancelled dialog.
std::optional<std::optional<QString>> &nextOpen()
{
    static std::optional<std::optional<QString>> answer;
    return answer;
}

std::optional<std::optional<QString>> &nextSave()
{
    static std::optional<std::optional<QString>> answer;
    return answer;
}

// A queued answer is taken once; without one the dialog asks the user.
template <typename Ask>
QString answerOr(std::optional<std::optional<QString>> &queued, Ask ask)
{
    if (queued) {
        const std::optional<QString> answer = *queued;
        queued.reset();
        // A queued cancel becomes an empty name, just as a cancelled QFileDialog returns.
        return answer.value_or(QString());
    }
    return ask();
}

const QString Caption = QStringLiteral("Pagora转换工具");

} // namespace

void PagoraWindow::setNextOpenFileName(std::optional<QString> fileName)
{
    nextOpen() = fileName;
}

void PagoraWindow::setNextSaveFileName(std::optional<QString> fileName)
{
    nextSave() = fileName;
}

PagoraWindow::PagoraWindow(DocumentExporter &exporter, QWidget *parent)
    : QWidget(parent)
    , m_conversion(exporter)
{
    setWindowTitle(Caption);
    resize(640, 480);

    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QStringLiteral("fileEdit"));
    fileEdit->setPlaceholderText(QStringLiteral("Word或Excel文档"));
    browseButton = new QPushButton(QStringLiteral("选择文档..."), this);
    cleanBox = new QCheckBox(QStringLiteral("清除Office格式标记"), this);
    cleanBox->setChecked(true);
    convertButton = new QPushButton(QStringLiteral("转换"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    progressBar = new QProgressBar(this);
    // A range of 0..1 at value 0 shows an empty, still bar; setBusy switches to 0..0 for the
    // moving bar.
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    statusLabel = new QLabel(this);
    htmlView = new QPlainTextEdit(this);
    htmlView->setReadOnly(true);
    saveButton = new QPushButton(QStringLiteral("另存为..."), this);
    copyButton = new QPushButton(QStringLiteral("复制到剪贴板"), this);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文档："), this));
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browseButton);
    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(cleanBox);
    actionRow->addStretch(1);
    actionRow->addWidget(convertButton);
    actionRow->addWidget(cancelButton);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(progressBar, 1);
    progressRow->addWidget(statusLabel, 2);
    auto *resultRow = new QHBoxLayout;
    resultRow->addStretch(1);
    resultRow->addWidget(saveButton);
    resultRow->addWidget(copyButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(actionRow);
    layout->addLayout(progressRow);
    layout->addWidget(htmlView, 1);
    layout->addLayout(resultRow);

    connect(browseButton, &QPushButton::clicked, this, &PagoraWindow::chooseDocument);
    connect(convertButton, &QPushButton::clicked, this, &PagoraWindow::convertChosen);
    connect(cancelButton, &QPushButton::clicked, this, &PagoraWindow::cancelConversion);
    connect(saveButton, &QPushButton::clicked, this, &PagoraWindow::saveAs);
    connect(copyButton, &QPushButton::clicked, this, &PagoraWindow::copyResult);
    connect(&m_conversion, &HtmlConversion::progress, this, &PagoraWindow::onProgress);
    connect(&m_conversion, &HtmlConversion::finished, this, &PagoraWindow::onFinished);
    // The window starts idle; save and copy stay disabled until a successful result.
    setBusy(false);
    saveButton->setEnabled(false);
    copyButton->setEnabled(false);
}

bool PagoraWindow::isConverting() const
{
    return m_conversion.isRunning();
}

void PagoraWindow::setBusy(bool busy)
{
    convertButton->setEnabled(!busy);
    browseButton->setEnabled(!busy);
    fileEdit->setEnabled(!busy);
    cleanBox->setEnabled(!busy);
    cancelButton->setEnabled(busy);
    // A moving bar while the office suite works: it gives no fraction of its own.
    progressBar->setRange(0, busy ? 0 : 1);
    progressBar->setValue(0);
}

void PagoraWindow::chooseDocument()
{
    const QString file = answerOr(nextOpen(), [this] {
        // The dialog starts in the folder of the path currently typed in the field.
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("选择文档"), QFileInfo(fileEdit->text()).absolutePath(),
            QStringLiteral("Word或Excel文档 (*.doc *.docx *.rtf *.xls *.xlsx *.odt *.ods);;所有文件 (*)"));
    });
    // A cancelled dialog leaves the field as it was.
    if (!file.isEmpty())
        fileEdit->setText(file);
}

void PagoraWindow::convertChosen()
{
    const QString document = fileEdit->text().trimmed();
    // Only an existing regular file is accepted; folders and missing paths get the warning.
    if (document.isEmpty() || !QFileInfo(document).isFile()) {
        AppMessageBox::show(QStringLiteral("请选择要转换的Word或Excel文档！"), Caption,
                            AppMessageBox::MbIconWarning, this);
        return;
    }
    convert(document);
}

void PagoraWindow::convert(const QString &document)
{
    // A start while a conversion runs is ignored; setBusy also disables the convert button.
    if (m_conversion.isRunning())
        return;
    // Sets the field so that it always shows the document being converted.
    fileEdit->setText(document);
    ConvertOptions options;
    options.tempFile = m_work.filePath(QStringLiteral("pagora.html"));
    options.cleanUp = cleanBox->isChecked();
    options.readBack = HtmlReadBack::Whole;
    options.removeTempFile = true;
    // The previous result is cleared before the start, so nothing from an earlier run remains to
    // save.
    m_result = {};
    htmlView->clear();
    saveButton->setEnabled(false);
    copyButton->setEnabled(false);
    setBusy(true);
    statusLabel->setText(ConversionTexts::converting());
    qCInfo(lcOutside) << "converting" << document;
    m_conversion.start(document, options);
}

void PagoraWindow::cancelConversion()
{
    m_conversion.cancel();
}

void PagoraWindow::onProgress(qint64 elapsedMs)
{
    // Elapsed milliseconds are shown as seconds with one decimal: 12500 becomes " 12.5秒".
    statusLabel->setText(ConversionTexts::converting()
                         + QStringLiteral(" %1秒").arg(elapsedMs / 1000.0, 0, 'f', 1));
}

void PagoraWindow::onFinished(const ConvertResult &result)
{
    setBusy(false);
    m_result = result;
    // On failure the result's message is shown, or a generic text when it is empty. conversionDone
    // reports the outcome either way.
    if (!result.ok()) {
        statusLabel->setText(QStringLiteral("转换失败"));
        qCWarning(lcOutside) << "conversion failed:" << result.message;
        AppMessageBox::show(result.message.isEmpty() ? QStringLiteral("文档转换失败！") : result.message,
                            Caption, AppMessageBox::MbIconWarning, this);
        emit conversionDone(false);
        return;
    }
    // The HTML bytes pass through Ansi::toUnicode only for display; saveTo writes the bytes
    // unchanged.
    htmlView->setPlainText(Ansi::toUnicode(result.html));
    statusLabel->setText(QStringLiteral("转换完成：%1字节，用时%2秒")
                             .arg(result.html.size())
                             .arg(result.elapsedMs / 1000.0, 0, 'f', 1));
    saveButton->setEnabled(true);
    copyButton->setEnabled(true);
    qCInfo(lcOutside) << "converted:" << result.html.size() << "bytes in" << result.elapsedMs << "ms";
    emit conversionDone(true);
}

bool PagoraWindow::saveTo(const QString &file)
{
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file untouched.
    if (!out.open(QIODevice::WriteOnly) || out.write(m_result.html) != m_result.html.size()
        || !out.commit()) {
        qCWarning(lcOutside) << "cannot save" << file << out.errorString();
        return false;
    }
    return true;
}

void PagoraWindow::saveAs()
{
    const QFileInfo source(fileEdit->text());
    // Proposes the document's base name with .html in the same folder: /docs/report.doc gives
    // /docs/report.html.
    const QString proposed = source.absolutePath() + QLatin1Char('/') + source.completeBaseName()
                             + QStringLiteral(".html");
    const QString file = answerOr(nextSave(), [&] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("保存HTML"), proposed,
                                            QStringLiteral("HTML文件 (*.html *.htm)"));
    });
    // An empty name, from a cancelled dialog or a queued cancel, saves nothing.
    if (file.isEmpty())
        return;
    if (saveTo(file))
        statusLabel->setText(QStringLiteral("已保存：") + file);
    else
        AppMessageBox::show(QStringLiteral("文件“%1”不能保存！").arg(file), Caption,
                            AppMessageBox::MbIconWarning, this);
}

void PagoraWindow::copyToClipboard()
{
    // The clipboard gets both the HTML and its plain-text rendering, so targets that don't accept
    // HTML still receive readable text.
    const QString html = Ansi::toUnicode(m_result.html);
    QTextDocument document;
    document.setHtml(html);
    auto *data = new QMimeData;
    data->setHtml(html);
    data->setText(document.toPlainText());
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(data);
}

void PagoraWindow::copyResult()
{
    copyToClipboard();
    statusLabel->setText(QStringLiteral("已复制到剪贴板"));
}

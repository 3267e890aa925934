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
        return answer.value_or(QString());
    }
    return ask();
}

const QString Caption = QStringLiteral("Pagora转换工具");

} // namespace

void Tfrm_Pagora::setNextOpenFileName(std::optional<QString> fileName)
{
    nextOpen() = fileName;
}

void Tfrm_Pagora::setNextSaveFileName(std::optional<QString> fileName)
{
    nextSave() = fileName;
}

Tfrm_Pagora::Tfrm_Pagora(DocumentExporter &exporter, QWidget *parent)
    : QWidget(parent)
    , m_conversion(exporter)
{
    setWindowTitle(Caption);
    resize(640, 480);

    editFile = new QLineEdit(this);
    editFile->setObjectName(QStringLiteral("editFile"));
    editFile->setPlaceholderText(QStringLiteral("Word或Excel文档"));
    cmdBrowse = new QPushButton(QStringLiteral("选择文档..."), this);
    chkClean = new QCheckBox(QStringLiteral("清除Office格式标记"), this);
    chkClean->setChecked(true);
    cmdConvert = new QPushButton(QStringLiteral("转换"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    LabelStatus = new QLabel(this);
    MemoHtml = new QPlainTextEdit(this);
    MemoHtml->setReadOnly(true);
    cmdSave = new QPushButton(QStringLiteral("另存为..."), this);
    cmdCopy = new QPushButton(QStringLiteral("复制到剪贴板"), this);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文档："), this));
    fileRow->addWidget(editFile, 1);
    fileRow->addWidget(cmdBrowse);
    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(chkClean);
    actionRow->addStretch(1);
    actionRow->addWidget(cmdConvert);
    actionRow->addWidget(cmdCancel);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar1, 1);
    progressRow->addWidget(LabelStatus, 2);
    auto *resultRow = new QHBoxLayout;
    resultRow->addStretch(1);
    resultRow->addWidget(cmdSave);
    resultRow->addWidget(cmdCopy);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(actionRow);
    layout->addLayout(progressRow);
    layout->addWidget(MemoHtml, 1);
    layout->addLayout(resultRow);

    connect(cmdBrowse, &QPushButton::clicked, this, &Tfrm_Pagora::cmdBrowseClick);
    connect(cmdConvert, &QPushButton::clicked, this, &Tfrm_Pagora::cmdConvertClick);
    connect(cmdCancel, &QPushButton::clicked, this, &Tfrm_Pagora::cmdCancelClick);
    connect(cmdSave, &QPushButton::clicked, this, &Tfrm_Pagora::cmdSaveClick);
    connect(cmdCopy, &QPushButton::clicked, this, &Tfrm_Pagora::cmdCopyClick);
    connect(&m_conversion, &HtmlConversion::progress, this, &Tfrm_Pagora::onProgress);
    connect(&m_conversion, &HtmlConversion::finished, this, &Tfrm_Pagora::onFinished);
    setBusy(false);
    cmdSave->setEnabled(false);
    cmdCopy->setEnabled(false);
}

bool Tfrm_Pagora::isConverting() const
{
    return m_conversion.isRunning();
}

void Tfrm_Pagora::setBusy(bool busy)
{
    cmdConvert->setEnabled(!busy);
    cmdBrowse->setEnabled(!busy);
    editFile->setEnabled(!busy);
    chkClean->setEnabled(!busy);
    cmdCancel->setEnabled(busy);
    // A moving bar while the office suite works: it gives no fraction of its own.
    ProgressBar1->setRange(0, busy ? 0 : 1);
    ProgressBar1->setValue(0);
}

void Tfrm_Pagora::cmdBrowseClick()
{
    const QString file = answerOr(nextOpen(), [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("选择文档"), QFileInfo(editFile->text()).absolutePath(),
            QStringLiteral("Word或Excel文档 (*.doc *.docx *.rtf *.xls *.xlsx *.odt *.ods);;所有文件 (*)"));
    });
    if (!file.isEmpty())
        editFile->setText(file);
}

void Tfrm_Pagora::cmdConvertClick()
{
    const QString document = editFile->text().trimmed();
    if (document.isEmpty() || !QFileInfo(document).isFile()) {
        AppMessageBox::show(QStringLiteral("请选择要转换的Word或Excel文档！"), Caption,
                            AppMessageBox::MbIconWarning, this);
        return;
    }
    convert(document);
}

void Tfrm_Pagora::convert(const QString &document)
{
    if (m_conversion.isRunning())
        return;
    editFile->setText(document);
    ConvertOptions options;
    options.tempFile = m_work.filePath(QStringLiteral("pagora.html"));
    options.cleanUp = chkClean->isChecked();
    options.readBack = HtmlReadBack::Whole;
    options.removeTempFile = true;
    m_result = {};
    MemoHtml->clear();
    cmdSave->setEnabled(false);
    cmdCopy->setEnabled(false);
    setBusy(true);
    LabelStatus->setText(ConversionTexts::converting());
    qCInfo(lcOutside) << "converting" << document;
    m_conversion.start(document, options);
}

void Tfrm_Pagora::cmdCancelClick()
{
    m_conversion.cancel();
}

void Tfrm_Pagora::onProgress(qint64 elapsedMs)
{
    LabelStatus->setText(ConversionTexts::converting()
                         + QStringLiteral(" %1秒").arg(elapsedMs / 1000.0, 0, 'f', 1));
}

void Tfrm_Pagora::onFinished(const ConvertResult &result)
{
    setBusy(false);
    m_result = result;
    if (!result.ok()) {
        LabelStatus->setText(QStringLiteral("转换失败"));
        qCWarning(lcOutside) << "conversion failed:" << result.message;
        AppMessageBox::show(result.message.isEmpty() ? QStringLiteral("文档转换失败！") : result.message,
                            Caption, AppMessageBox::MbIconWarning, this);
        emit conversionDone(false);
        return;
    }
    MemoHtml->setPlainText(Ansi::toUnicode(result.html));
    LabelStatus->setText(QStringLiteral("转换完成：%1字节，用时%2秒")
                             .arg(result.html.size())
                             .arg(result.elapsedMs / 1000.0, 0, 'f', 1));
    cmdSave->setEnabled(true);
    cmdCopy->setEnabled(true);
    qCInfo(lcOutside) << "converted:" << result.html.size() << "bytes in" << result.elapsedMs << "ms";
    emit conversionDone(true);
}

bool Tfrm_Pagora::saveTo(const QString &file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(m_result.html) != m_result.html.size()
        || !out.commit()) {
        qCWarning(lcOutside) << "cannot save" << file << out.errorString();
        return false;
    }
    return true;
}

void Tfrm_Pagora::cmdSaveClick()
{
    const QFileInfo source(editFile->text());
    const QString proposed = source.absolutePath() + QLatin1Char('/') + source.completeBaseName()
                             + QStringLiteral(".html");
    const QString file = answerOr(nextSave(), [&] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("保存HTML"), proposed,
                                            QStringLiteral("HTML文件 (*.html *.htm)"));
    });
    if (file.isEmpty())
        return;
    if (saveTo(file))
        LabelStatus->setText(QStringLiteral("已保存：") + file);
    else
        AppMessageBox::show(QStringLiteral("文件“%1”不能保存！").arg(file), Caption,
                            AppMessageBox::MbIconWarning, this);
}

void Tfrm_Pagora::copyToClipboard()
{
    const QString html = Ansi::toUnicode(m_result.html);
    QTextDocument document;
    document.setHtml(html);
    auto *data = new QMimeData;
    data->setHtml(html);
    data->setText(document.toPlainText());
    QApplication::clipboard()->setMimeData(data);
}

void Tfrm_Pagora::cmdCopyClick()
{
    copyToClipboard();
    LabelStatus->setText(QStringLiteral("已复制到剪贴板"));
}

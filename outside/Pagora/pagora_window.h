#pragma once

#include "html_conversion.h"

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <optional>

class DocumentExporter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Pagora's window: choose a Word or Excel file, convert it to HTML (the office suite
// works in its own process; the window stays responsive and shows the time it takes),
// then save the HTML or copy it to the clipboard.
class PagoraWindow : public QWidget
{
    Q_OBJECT
public:
    // The window uses exporter (the office converter in the program, a stand-in in tests).
    explicit PagoraWindow(DocumentExporter &exporter, QWidget *parent = nullptr);

    // Starts converting document; the result arrives through conversionDone().
    void convert(const QString &document);
    // Writes the last result (GBK bytes, as the conversion gives them) to file as a whole.
    bool saveTo(const QString &file);
    // The last result on the clipboard, as HTML and as plain text.
    void copyToClipboard();

    const ConvertResult &result() const { return m_result; }
    bool isConverting() const;

    // Seams for tests: the next file dialog's answer (nullopt: the user cancelled).
    static void setNextOpenFileName(std::optional<QString> fileName);
    static void setNextSaveFileName(std::optional<QString> fileName);

    QLineEdit *fileEdit = nullptr;
    QPushButton *browseButton = nullptr;
    QCheckBox *cleanBox = nullptr;
    QPushButton *convertButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *statusLabel = nullptr;
    QPlainTextEdit *htmlView = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *copyButton = nullptr;

signals:
    void conversionDone(bool ok);

public slots:
    void chooseDocument();
    void convertChosen();
    void cancelConversion();
    void saveAs();
    void copyResult();

private:
    void onProgress(qint64 elapsedMs);
    void onFinished(const ConvertResult &result);
    void setBusy(bool busy);

    HtmlConversion m_conversion;
    QTemporaryDir m_work;
    ConvertResult m_result;
};

/*
 * Turns a document into HTML in steps. start() clears the temporary file, hands the document to
 * the exporter and returns. A single-shot connection then brings the exporter's finished() to
 * onExported, which reads the file back, recodes UTF-8 into GBK, lower-cases, and optionally
 * flattens whitespace and cleans up before finish(). Failures before the export are sent through
 * finishLater, so finished() still comes after start() returns. m_running refuses a second start
 * and gates forwarded progress.
 */
#include "html_conversion.h"

#include "ansi_text.h"
#include "html_cleanup.h"
#include "text_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <cctype>

Q_LOGGING_CATEGORY(lcConversion, "pellaro.conversion")

ConvertOptions ConvertOptions::forQuillet(bool cleanUp)
{
    ConvertOptions options;
    options.tempFile = QDir(QDir::tempPath()).filePath(QStringLiteral("ddddd.html"));
    options.cleanUp = cleanUp;
    return options;
}

ConvertOptions ConvertOptions::forSkivara(bool cleanUp, const QString &folder)
{
    ConvertOptions options;
    options.tempFile = QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(QStringLiteral("mivoweb.html"));
    options.cleanUp = cleanUp;
    options.readBack = HtmlReadBack::Whole;
    options.flattenWhitespace = true;
    options.removeTempFile = true;
    return options;
}

namespace ConversionTexts {

QString staleTempFile(const QString &path)
{
    return QStringLiteral("系统临时文件") + QDir::toNativeSeparators(path) + QStringLiteral("不能删除！");
}

QString staleTempFileCaption()
{
    return QStringLiteral("失败");
}

QString converting()
{
    return QStringLiteral("系统正在转换并解析文件...");
}

QString readBackFailed(const QString &path)
{
    return QStringLiteral("不能读取临时文件“%1”！").arg(QDir::toNativeSeparators(path));
}

QString busy()
{
    return QStringLiteral("上一个文件尚在转换中！");
}

} // namespace ConversionTexts

namespace {

// Where the meta tag names the character set: the bytes of the name itself.
struct CharsetName
{
    qsizetype position = -1;
    qsizetype length = 0;
};

CharsetName declaredCharset(const QByteArray &html)
{
    // The declaration sits in the head; the office suite writes it first thing.
    const QByteArray head = Ansi::lowerCase(html.left(4096));
    const qsizetype bodyAt = head.indexOf("<body");
    const qsizetype at = head.indexOf("charset=");
    if (at < 0 || (bodyAt >= 0 && at > bodyAt))
        return {};
    qsizetype begin = at + 8;
    if (begin < head.size() && (head[begin] == '"' || head[begin] == '\''))
        ++begin;
    qsizetype end = begin;
    while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '-' || head[end] == '_'))
        ++end;
    return {begin, end - begin};
}

// GBK bytes of text; what GBK cannot hold becomes a numeric character reference,
// so that no character of the document turns into a question mark.
QByteArray toAnsiKeepingAll(const QString &text)
{
    QByteArray whole = Ansi::fromUnicode(text);
    // The code takes a surplus of '?' as the sign that some character had no GBK form. Without a
    // surplus, the whole encoding is used as it is.
    if (whole.count('?') == text.count(u'?'))
        return whole;
    QByteArray out;
    out.reserve(whole.size() + 64);
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is encoded as one piece, so U+20000 becomes the single reference
        // "&#131072;". A lone high surrogate at the end counts as one unit.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView piece = QStringView(text).mid(i, length);
        const char32_t code = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else {
            const QByteArray bytes = Ansi::fromUnicode(piece.toString());
            out += bytes == "?" ? "&#" + QByteArray::number(quint32(code)) + ';' : bytes;
        }
        i += length;
    }
    return out;
}

void flattenWhitespace(QByteArray &text)
{
    for (const char c : {'\n', '\t', '\f', '\r'})
        text.replace(c, ' ');
}

} // namespace

QByteArray htmlToAnsi(const QByteArray &html)
{
    const CharsetName charset = declaredCharset(html);
    if (charset.position < 0)
        return html;
    const QByteArray name = Ansi::lowerCase(html.mid(charset.position, charset.length));
    // No declaration, or a charset other than utf-8 or utf8, returns the bytes untouched.
    if (name != "utf-8" && name != "utf8")
        return html;
    QByteArray out = toAnsiKeepingAll(QString::fromUtf8(html));
    // The charset is searched again because multibyte characters before it change byte length when
    // recoded, which shifts its position.
    const CharsetName recoded = declaredCharset(out);
    if (recoded.position >= 0)
        out.replace(recoded.position, recoded.length, "gbk");
    return out;
}

HtmlConversion::HtmlConversion(DocumentExporter &exporter, QObject *parent)
    : QObject(parent)
    , m_exporter(&exporter)
{
    // Progress from this exporter is passed on only while a conversion of this object runs.
    connect(&exporter, &DocumentExporter::progress, this, [this](qint64 ms) {
        if (m_running)
            emit progress(ms);
    });
}

void HtmlConversion::start(const QString &document, const ConvertOptions &options)
{
    // A refused start is only logged and emits no finished() of its own; the running conversion
    // keeps its own options.
    if (m_running) {
        qCWarning(lcConversion) << "conversion of" << document << "refused: one is running";
        return;
    }
    m_running = true;
    m_options = options;
    m_exportMs = 0;

    // The symlink test catches a dangling link, which exists() reports as absent. Only a file that
    // survives removal fails the conversion.
    if (QFileInfo::exists(options.tempFile) || QFileInfo(options.tempFile).isSymLink()) {
        QFile::remove(options.tempFile);
        if (QFileInfo::exists(options.tempFile) || QFileInfo(options.tempFile).isSymLink()) {
            ConvertResult result;
            result.failure = ConvertResult::Failure::StaleTempFile;
            result.message = ConversionTexts::staleTempFile(options.tempFile);
            finishLater(result);
            return;
        }
    }
    // The exporter is held by QPointer, so a destroyed exporter reads as null and fails the same
    // way a busy one does.
    if (!m_exporter || m_exporter->isRunning()) {
        ConvertResult result;
        result.failure = ConvertResult::Failure::Export;
        result.message = ConversionTexts::busy();
        finishLater(result);
        return;
    }
    // Single-shot, so each start gets one onExported and no connections pile up across
    // conversions.
    connect(m_exporter, &DocumentExporter::finished, this, &HtmlConversion::onExported,
            Qt::SingleShotConnection);
    m_exporter->start(document, options.tempFile, exportFilterFor(document));
    emit exporting();
}

void HtmlConversion::cancel()
{
    if (m_running && m_exporter)
        m_exporter->cancel();
}

void HtmlConversion::onExported(const ExportOutcome &outcome)
{
    // This clock times only the read-back and text work; at the end it is added to the exporter's
    // elapsed time.
    QElapsedTimer clock;
    clock.start();
    ConvertResult result;
    result.pictures = outcome.pictures;
    result.officeMs = outcome.officeMs;
    if (!outcome.ok) {
        result.failure = ConvertResult::Failure::Export;
        result.message = outcome.error;
        result.elapsedMs = outcome.elapsedMs;
        finish(result);
        return;
    }

    const std::optional<QByteArray> saved = m_options.readBack == HtmlReadBack::Lines
                                                ? readTextFile(m_options.tempFile)
                                                : readWholeFile(m_options.tempFile);
    if (!saved) {
        // A file that cannot be read is removed whatever removeTempFile says.
        QFile::remove(m_options.tempFile);
        result.failure = ConvertResult::Failure::ReadBack;
        result.message = ConversionTexts::readBackFailed(m_options.tempFile);
        result.elapsedMs = outcome.elapsedMs;
        finish(result);
        return;
    }
    QByteArray html = htmlToAnsi(*saved);
    // This step comes after the recoding and before the clean-up, whose searches compare
    // lower-case bytes exactly.
    Ansi::lowerCaseInPlace(html);
    if (m_options.flattenWhitespace)
        flattenWhitespace(html);
    if (m_options.cleanUp)
        html = cleanUpHtml(std::move(html));
    if (m_options.removeTempFile)
        QFile::remove(m_options.tempFile);

    result.html = std::move(html);
    result.elapsedMs = outcome.elapsedMs + clock.elapsed();
    qCDebug(lcConversion) << "converted in" << result.elapsedMs << "ms," << result.html.size() << "bytes";
    finish(result);
}

void HtmlConversion::finishLater(ConvertResult result)
{
    qCWarning(lcConversion) << "conversion not started:" << result.message;
    // Queued so that finished() arrives after start() has returned and callers have connected or
    // are waiting.
    QMetaObject::invokeMethod(this, [this, result] { finish(result); }, Qt::QueuedConnection);
}

void HtmlConversion::finish(const ConvertResult &result)
{
    if (!result.ok())
        qCWarning(lcConversion) << "conversion failed:" << result.message;
    // The state is updated before the emit, so slots and a waiting loop see the conversion as
    // ended and may start another.
    m_last = result;
    m_running = false;
    emit finished(result);
}

ConvertResult HtmlConversion::waitForFinished(QEventLoop::ProcessEventsFlags flags)
{
    if (!m_running)
        return m_last;
    QEventLoop loop;
    connect(this, &HtmlConversion::finished, &loop, &QEventLoop::quit);
    loop.exec(flags);
    return m_last;
}

ConvertResult convertToHtml(DocumentExporter &exporter, const QString &document, const ConvertOptions &options)
{
    // A stack object on the given exporter; an early failure queued by finishLater is still
    // delivered inside the local loop.
    HtmlConversion conversion(exporter);
    conversion.start(document, options);
    return conversion.waitForFinished();
}

/*
 * Lays out a page as a QTextDocument and fetches its pictures over the network, but only while
 * image loading is switched on. During layout, the document calls loadResource, which starts at
 * most one fetch per address and returns nothing straight away. fetchImage reads each reply in
 * bounded chunks. imageArrived then decodes the bytes, shrinks oversized pictures and stores the
 * result with addResource. Finally it marks the whole document dirty, so the next layout asks
 * again and finds the picture.
 */
#include "light_document.h"

#include "browser.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcLightBrowser)

LightDocument::LightDocument(QNetworkAccessManager *network, QObject *parent)
    : QTextDocument(parent)
    , m_network(network)
{
}

void LightDocument::setLoadImages(bool load)
{
    // Returning early on an unchanged value avoids a needless relayout of the whole document.
    if (m_loadImages == load)
        return;
    m_loadImages = load;
    // Only switching on needs a relayout: layout then calls loadResource again, which starts the
    // fetches it skipped while loading was off.
    if (load)
        markContentsDirty(0, characterCount()); // ask again for the pictures
}

QVariant LightDocument::loadResource(int type, const QUrl &name)
{
    // Style sheets and other resources of the page are not fetched: the page
    // reads the same without them.
    if (type != QTextDocument::ImageResource || !m_loadImages)
        return {};
    const QString scheme = name.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && scheme != QLatin1String("file"))
        return {};
    // m_requested remembers every address tried, so repeated layouts never fetch twice. After 64
    // distinct addresses, no more fetches start for this page. The empty return lets layout go on
    // without the picture until imageArrived adds it.
    if (!m_requested.contains(name) && m_requested.size() < MaxImagesPerPage) {
        m_requested.insert(name);
        fetchImage(name);
    }
    return {};
}

void LightDocument::fetchImage(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    reply->setParent(this); // a page that goes away takes its fetches with it
    reply->setReadBufferSize(64 * 1024);
    // Both lambdas share the buffer, so chunks read on readyRead and the tail read on finished
    // land in one place.
    auto received = std::make_shared<QByteArray>();
    // Each read asks only for the bytes left up to MaxImageBytes + 1, so one byte past the cap
    // marks a picture as too large. For example, with 1048000 bytes held, it reads at most 577.
    auto readSome = [reply, received] {
        *received += reply->read(MaxImageBytes + 1 - received->size());
        if (received->size() <= MaxImageBytes)
            return true;
        qCDebug(lcLightBrowser) << "picture too large, left out:" << Browser::loggedAddress(reply->url());
        received->clear();
        return false;
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, readSome] {
        if (!readSome()) {
            // Disconnecting before abort keeps the finished signal that abort raises from reaching
            // the finished handler.
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, received, readSome, url] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError && readSome())
            imageArrived(*received, url);
    });
}

void LightDocument::imageArrived(QByteArray data, const QUrl &url)
{
    if (data.isEmpty())
        return;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Widening to qint64 keeps width times height from overflowing int. For example, 4000x3000 is
    // 12,000,000 pixels, above 4,194,304, so the picture is read at 2048x1536.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxImagePixels)
        reader.setScaledSize(size.scaled(2048, 2048, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        qCDebug(lcLightBrowser) << "picture not readable:" << Browser::loggedAddress(url) << reader.errorString();
        return;
    }
    addResource(QTextDocument::ImageResource, url, image);
    // Dirtying the whole document makes layout look the resource up again and now draw the
    // picture.
    markContentsDirty(0, characterCount());
}

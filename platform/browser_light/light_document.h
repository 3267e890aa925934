#pragma once

#include <QSet>
#include <QTextDocument>
#include <QUrl>

class QNetworkAccessManager;

// One page of the light engine laid out as a rich-text document. Pictures are
// fetched only while a view shows the page (a hidden request never needs them),
// each capped in bytes and pixels, and put in when they arrive.
class LightDocument : public QTextDocument
{
    Q_OBJECT

public:
    // Bounds that keep a page's pictures from swelling the agent.
    static constexpr qint64 MaxImageBytes = 1024 * 1024;
    static constexpr int MaxImagePixels = 2048 * 2048;
    static constexpr int MaxImagesPerPage = 64;

    LightDocument(QNetworkAccessManager *network, QObject *parent = nullptr);

    void setLoadImages(bool load);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void fetchImage(const QUrl &url);
    void imageArrived(QByteArray data, const QUrl &url);

    QNetworkAccessManager *m_network;
    bool m_loadImages = false;
    QSet<QUrl> m_requested;
};

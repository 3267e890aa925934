#include "status_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled, so the 16 px rendering lines
// up with whole pixels and the larger ones are the same drawing with finer edges.
void drawEnvelope(QPainter &p, const QColor &body, const QColor &edge, const QColor &flap)
{
    p.setPen(QPen(edge, 1.0));
    p.setBrush(body);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(flap, 1.0));
    QPainterPath v;
    v.moveTo(1.5, 3.5);
    v.lineTo(8.0, 9.0);
    v.lineTo(14.5, 3.5);
    p.drawPath(v);
}

void drawUnreachable(QPainter &p)
{
    p.setOpacity(0.55);
    drawEnvelope(p, QColor(0xd0, 0xd0, 0xd0), QColor(0x80, 0x80, 0x80), QColor(0x90, 0x90, 0x90));
    p.setOpacity(1.0);
    // A small slash tells "cannot reach" apart from "no messages" at a glance.
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11.5, 10.5), QPointF(15.0, 14.0));
}

void drawQuiet(QPainter &p)
{
    QPainterPath eye;
    eye.moveTo(0.8, 8.0);
    eye.quadTo(8.0, 0.8, 15.2, 8.0);
    eye.quadTo(8.0, 15.2, 0.8, 8.0);
    p.setPen(QPen(QColor(0x00, 0x6d, 0x6d), 1.0));
    p.setBrush(QColor(0xff, 0xd5, 0x3a));
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x8b, 0x8b));
    p.drawEllipse(QPointF(8.0, 8.0), 3.1, 3.1);
    p.setBrush(QColor(0x10, 0x30, 0x30));
    p.drawEllipse(QPointF(8.0, 8.0), 1.3, 1.3);
}

void drawNormal(QPainter &p)
{
    drawEnvelope(p, QColor(0xe8, 0xe8, 0xe8), QColor(0x60, 0x60, 0x60), QColor(0x60, 0x60, 0x60));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xb4, 0x00));
    // The dotted flap: dots along the two edges of the fold.
    for (int i = 0; i < 4; ++i) {
        const double t = (i + 0.5) / 4.0;
        p.drawEllipse(QPointF(1.5 + t * 6.5, 3.5 + t * 5.5), 0.75, 0.75);
        p.drawEllipse(QPointF(14.5 - t * 6.5, 3.5 + t * 5.5), 0.75, 0.75);
    }
}

void drawNewMessages(QPainter &p)
{
    drawEnvelope(p, QColor(0xff, 0xd0, 0x20), QColor(0x8a, 0x5a, 0x00), QColor(0x8a, 0x5a, 0x00));
    // The stamp in the upper right corner.
    p.setPen(QPen(QColor(0xff, 0xff, 0xff), 0.8));
    p.setBrush(QColor(0xc8, 0x20, 0x20));
    p.drawRect(QRectF(10.2, 1.2, 4.6, 4.6));
}

void drawApplication(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x80, 0x80));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.0, 3.0);
    p.setPen(QPen(QColor(0x00, 0x50, 0x50), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.0, 5.0, 10, 6.5));
    p.setPen(QPen(QColor(0x00, 0x80, 0x80), 0.9));
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(3.0, 5.0);
    v.lineTo(8.0, 9.0);
    v.lineTo(13.0, 5.0);
    p.drawPath(v);
}

} // namespace

QPixmap statusPixmap(StatusPicture picture, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 16.0, size / 16.0);
    switch (picture) {
    case StatusPicture::Application: drawApplication(p); break;
    case StatusPicture::Unreachable: drawUnreachable(p); break;
    case StatusPicture::Quiet: drawQuiet(p); break;
    case StatusPicture::Normal: drawNormal(p); break;
    case StatusPicture::NewMessages: drawNewMessages(p); break;
    }
    return pm;
}

QIcon statusIcon(StatusPicture picture)
{
    // The tray asks for a picture at every status refresh; each is drawn once.
    static QHash<int, QIcon> drawn;
    QIcon &icon = drawn[int(picture)];
    if (icon.isNull()) {
        for (int size : {16, 20, 22, 24, 32, 48, 64})
            icon.addPixmap(statusPixmap(picture, size));
    }
    return icon;
}

// The tool's icon: the block's front with its row of output LEDs, and one rung of a ladder
// program on its name plate. Drawn on a 128-unit grid, scaled to the file's size, on a
// transparent background (the desktop draws it on any colour).
#include "drafting/Drafting.h"

#include <QPainterPath>

namespace ziv::pictos {

QImage DrawToolIcon(const PictureFile& file)
{
    QImage image(file.width, file.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p;
    Begin(p, image);
    p.scale(file.width / 128.0, file.height / 128.0);
    const bool small = file.width < 64;

    // Body of the block, seen from the front, with a shadow line below.
    const QRectF body(6, 18, 116, 96);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(body.translated(0, 4), 12, 12);
    p.setPen(InkPen(small ? 4 : 3, Ink));
    p.setBrush(Body);
    p.drawRoundedRect(body, 12, 12);
    p.setPen(InkPen(small ? 2.5 : 1.5, Line));
    p.setBrush(BodyLight);
    p.drawRoundedRect(body.adjusted(7, 7, -7, -7), 7, 7);

    // The output LEDs: fewer and bigger on the small icon.
    const int leds = small ? 4 : 6;
    const qreal step = 92.0 / leds;
    for (int k = 0; k < leds; ++k)
        DrawLed(p, QPointF(18 + step * (k + 0.5), 38), small ? 7.5 : 6, QColor(40, 200, 60), k % 2 == 0);

    // Name plate with a rung: contact, contact, coil.
    const QRectF plate(18, 54, 92, 48);
    p.setPen(InkPen(small ? 3 : 2, Ink));
    p.setBrush(Accent);
    p.drawRoundedRect(plate, 6, 6);
    const qreal y = plate.center().y();
    const qreal w = small ? 5 : 4;
    p.setPen(InkPen(w, Paper));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(plate.left() + 6, y), QPointF(36, y));
    p.drawLine(QPointF(36, y - 12), QPointF(36, y + 12));
    p.drawLine(QPointF(46, y - 12), QPointF(46, y + 12));
    p.drawLine(QPointF(46, y), QPointF(58, y));
    p.drawLine(QPointF(58, y - 12), QPointF(58, y + 12));
    p.drawLine(QPointF(68, y - 12), QPointF(68, y + 12));
    p.drawLine(QPointF(68, y), QPointF(78, y));
    p.drawArc(QRectF(78, y - 12, 12, 24), 100 * 16, 160 * 16);
    p.drawArc(QRectF(84, y - 12, 12, 24), -80 * 16, 160 * 16);
    p.drawLine(QPointF(96, y), QPointF(plate.right() - 6, y));

    // Battery terminals on top.
    for (int k = 0; k < 2; ++k) {
        const QRectF terminal(86 + k * 18 - 6, 9, 12, 9);
        p.setPen(InkPen(small ? 3 : 2, Ink));
        p.setBrush(k == 0 ? QColor(200, 50, 45) : QColor(50, 54, 60));
        p.drawRoundedRect(terminal, 2, 2);
    }
    p.end();
    return image;
}

} // namespace ziv::pictos

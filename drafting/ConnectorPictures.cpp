// The two 13-way connectors of the printed file's page 3, seen from the wiring side: pins
// A1 to A7 (A4 has no contact) in the upper row, B1 to B7 staggered below, and a label shelf
// at each pin whose name the page prints.
#include "drafting/Drafting.h"

#include <QPainterPath>

namespace ziv::pictos {

namespace {

constexpr qreal PxPerMm = 8;
constexpr qreal RowA = 66, RowB = 80, PinRadius = 2.6;
constexpr qreal TextHeight = 4.0; // 10-point name with its shelf
constexpr qreal SmallHeight = 3.3; // 8-point name
constexpr qreal ShelfLength = 24;

QPointF PinA(int n) { return {42 + 13.0 * (n - 1), RowA}; }
QPointF PinB(int n) { return {48.5 + 13.0 * (n - 1), RowB}; }

// Text size in millimetres; the font is set in whole device pixels, so the text is placed
// in device coordinates (the painter's unit is one millimetre).
void Text(QPainter& p, qreal x, qreal y, qreal size, const QString& text, const QColor& colour, bool bold = false)
{
    const QTransform toDevice = p.worldTransform();
    const QPointF at = toDevice.map(QPointF(x, y));
    p.save();
    p.resetTransform();
    p.setPen(colour);
    p.setFont(DraftFont(size * toDevice.m11(), bold));
    DrawTextAt(p, at.x(), at.y(), text);
    p.restore();
}

void Dot(QPainter& p, QPointF at, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(at, 0.5, 0.5);
}

// Name above the connector: shelf under it, leader straight down to the pin.
void CalloutFromAbove(QPainter& p, QPointF label, QPointF pin)
{
    const qreal shelfY = label.y() + TextHeight;
    const qreal startX = qMin(label.x(), pin.x());
    p.setPen(InkPen(0.22));
    p.drawLine(QPointF(startX, shelfY), QPointF(label.x() + ShelfLength, shelfY));
    p.drawLine(QPointF(pin.x(), shelfY), QPointF(pin.x(), pin.y() - PinRadius));
    Dot(p, QPointF(pin.x(), shelfY), Ink);
}

// Name below the connector: shelf under it running to the pin's X, then up to the pin.
void CalloutFromBelow(QPainter& p, QPointF label, qreal height, QPointF pin)
{
    const qreal shelfY = label.y() + height + 0.4;
    p.setPen(InkPen(0.22));
    p.drawLine(QPointF(label.x(), shelfY), QPointF(pin.x(), shelfY));
    p.drawLine(QPointF(pin.x(), shelfY), QPointF(pin.x(), pin.y() + PinRadius));
    Dot(p, QPointF(pin.x(), shelfY), Ink);
}

} // namespace

QImage DrawConnector(bool black)
{
    QImage image = NewPicture(black ? ConnecteurJ3 : ConnecteurJ2);
    QPainter p;
    Begin(p, image);
    p.scale(PxPerMm, PxPerMm);
    PaintConnector(p, black);
    p.end();
    return image;
}

void PaintConnector(QPainter& p, bool black)
{
    const QColor shell = black ? QColor(38, 40, 44) : Paper;
    const QColor insulator = black ? QColor(62, 65, 70) : QColor(238, 238, 232);
    const QColor marking = black ? QColor(236, 236, 230) : Ink;

    // Flange with its two fixing holes, then the insulator holding the contacts.
    const QRectF flange(28.5, 55, 110, 36);
    p.setPen(InkPen(0.45));
    p.setBrush(shell);
    p.drawRoundedRect(flange, 4, 4);
    for (const qreal x : {flange.left() + 4.5, flange.right() - 4.5}) {
        p.setBrush(black ? QColor(90, 94, 100) : BodyLight);
        p.setPen(InkPen(0.3, black ? marking : Ink));
        p.drawEllipse(QPointF(x, flange.center().y()), 1.8, 1.8);
    }
    p.setPen(InkPen(0.3, black ? marking : Ink));
    p.setBrush(insulator);
    p.drawRoundedRect(QRectF(36, 58.5, 95, 29), 2.5, 2.5);

    // Contacts; A4 is a blind cavity.
    for (int n = 1; n <= 7; ++n) {
        for (const bool rowA : {true, false}) {
            const QPointF c = rowA ? PinA(n) : PinB(n);
            const bool blind = rowA && n == 4;
            p.setPen(InkPen(0.3, black ? marking : Ink));
            p.setBrush(blind ? (black ? QColor(20, 20, 22) : Body) : QColor(214, 180, 90));
            p.drawEllipse(c, PinRadius, PinRadius);
            if (!blind) {
                p.setBrush(QColor(160, 125, 45));
                p.setPen(Qt::NoPen);
                p.drawEllipse(c, 1.0, 1.0);
            } else {
                p.drawLine(c + QPointF(-1.6, -1.6), c + QPointF(1.6, 1.6));
            }
            const QString id = QStringLiteral("%1%2").arg(rowA ? 'A' : 'B').arg(n);
            Text(p, c.x() + 1.6, rowA ? c.y() - 6.6 : c.y() + 2.6, 2.0, id, marking, true);
        }
    }

    // Shelves under the names printed on the page (positions from the picture's corner).
    if (!black) {
        CalloutFromAbove(p, {40.2, 13.0}, PinA(1));
        CalloutFromAbove(p, {59.3, 24.9}, PinA(2));
        CalloutFromAbove(p, {80.4, 36.8}, PinA(3));
        CalloutFromAbove(p, {101.6, 48.7}, PinA(5));
        CalloutFromBelow(p, {0.5, 92.4}, SmallHeight, PinB(4));
        CalloutFromBelow(p, {0.5, 100.3}, SmallHeight, PinA(6));
        CalloutFromBelow(p, {0.5, 108.2}, SmallHeight, PinB(6));
        // The black connector's picture covers this one below 118.6 mm on the page: the
        // last name has its shelf above it.
        const QPointF a7(39.4, 116.2);
        p.setPen(InkPen(0.22));
        p.drawLine(QPointF(a7.x(), a7.y() - 0.6), QPointF(PinA(7).x(), a7.y() - 0.6));
        p.drawLine(QPointF(PinA(7).x(), a7.y() - 0.6), PinA(7) + QPointF(0, PinRadius));
        Dot(p, QPointF(PinA(7).x(), a7.y() - 0.6), Ink);
    } else {
        CalloutFromAbove(p, {40.0, 12.1}, PinA(1));
        CalloutFromAbove(p, {59.5, 24.0}, PinA(2));
        CalloutFromAbove(p, {79.4, 35.9}, PinA(3));
        CalloutFromAbove(p, {100.6, 47.8}, PinA(5));
        CalloutFromBelow(p, {1.3, 91.5}, SmallHeight, PinB(4));
        CalloutFromBelow(p, {1.3, 99.4}, SmallHeight, PinA(6));
        CalloutFromBelow(p, {1.6, 107.4}, SmallHeight, PinB(6));
        // B7 (POW12) is named right of the connector, clear of its flange: the shelf runs
        // level with the pin, straight from it.
        const QPointF label(141.5, PinB(7).y() - SmallHeight - 0.4);
        const qreal shelfY = PinB(7).y();
        p.setPen(InkPen(0.22));
        p.drawLine(PinB(7) + QPointF(PinRadius, 0), QPointF(label.x() + ShelfLength, shelfY));
        Dot(p, QPointF(label.x(), shelfY), Ink);
    }
}

} // namespace ziv::pictos

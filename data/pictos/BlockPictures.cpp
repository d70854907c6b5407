// The block on the home screen and in the about box, and the maker's logo.
#include "drafting/Drafting.h"

#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace ziv::pictos {

namespace {

// The texts drawn on the block, in the tool's two languages (0 French, 1 English).
struct BlockTexts {
    // Each field is a UTF-8 string drawn on the block.
    const char* outputs;
    const char* product;
    const char* ios;
    const char* connectors;
    const char* plate; // the maker's plate on the front, on two lines
};
// 1 selects English; every other value selects French.
const BlockTexts& TextsOf(int langue)
{
    static const BlockTexts french{"SORTIES POW", "Bloc de puissance paramétrable", "12 sorties · 4 entrées",
                                   "2 × MIC 13 voies", "Bloc de puissance\nparamétrable"};
    static const BlockTexts english{"POW OUTPUTS", "Programmable power block", "12 outputs · 4 inputs",
                                    "2 × 13-way MIC", "Programmable\npower block"};
    return langue == 1 ? english : french;
}

// Round 13-way socket seen from the front.
void DrawSocket(QPainter& p, QPointF c, qreal r, bool black, const QString& name)
{
    const QColor shell = black ? QColor(40, 42, 46) : Paper;
    const QColor marking = black ? QColor(230, 230, 224) : Ink;
    p.setPen(InkPen(1.4));
    p.setBrush(BodyDark);
    p.drawEllipse(c, r + 6, r + 6); // threaded ring
    p.setBrush(shell);
    p.drawEllipse(c, r, r);
    p.setPen(InkPen(1, marking));
    p.setBrush(QColor(210, 176, 90));
    // 13 contacts: an outer ring of 9 and an inner ring of 4.
    for (int k = 0; k < 9; ++k) {
        // The outer ring starts at -90°, straight up in screen coordinates, with steps of 40°.
        // Nine steps of 40° close the circle, at 0.66r from the center.
        const qreal a = (k * 40 - 90) * M_PI / 180;
        p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * r * 0.66, r * 0.08, r * 0.08);
    }
    for (int k = 0; k < 4; ++k) {
        // The four inner contacts sit at 45°, 135°, 225° and 315° from the top, at 0.3r. Each
        // contact's radius is 0.08r, so r = 34 gives about 2.7.
        const qreal a = (k * 90 - 45) * M_PI / 180;
        p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * r * 0.3, r * 0.08, r * 0.08);
    }
    // Key of the socket.
    p.setBrush(shell);
    // A notch 0.18r wide, centered at the top edge, painted in the shell color.
    p.drawRect(QRectF(c.x() - r * 0.09, c.y() - r - 1, r * 0.18, r * 0.16));
    p.setPen(Ink);
    p.setFont(DraftFont(r * 0.34, true));
    p.drawText(QRectF(c.x() - r, c.y() + r + 8, 2 * r, r * 0.45), Qt::AlignCenter, name);
}

// The block in oblique view: front face (x, y, w, h), depth d.
void DrawBox(QPainter& p, const QRectF& front, qreal depth, bool annotated, int langue = 0)
{
    // The depth goes right by d and up by 0.8d; for example d = 52 gives (52, -41.6).
    const QPointF off(depth, -depth * 0.8);
    QPolygonF top({front.topLeft(), front.topLeft() + off, front.topRight() + off, front.topRight()});
    QPolygonF side({front.topRight(), front.topRight() + off, front.bottomRight() + off, front.bottomRight()});
    p.setPen(InkPen(2));
    p.setBrush(BodyLight);
    p.drawPolygon(top);
    p.setBrush(BodyDark);
    p.drawPolygon(side);
    p.setBrush(Body);
    p.drawRect(front);
    // Cooling ribs on the side.
    p.setPen(InkPen(1, Line));
    // Six ribs sit at 1/7 to 6/7 of the depth. Each starts 12% down the face and runs 76% of its
    // height.
    for (int k = 1; k <= 6; ++k) {
        const qreal t = k / 7.0;
        const QPointF a = front.topRight() + off * t + QPointF(0, front.height() * 0.12);
        p.drawLine(a, a + QPointF(0, front.height() * 0.76));
    }
    // Bevel inside the front face.
    p.setPen(InkPen(1, Line));
    p.setBrush(Qt::NoBrush);
    // The margin is 2.5% of the width, so a 390-wide face gives 9.75.
    const qreal m = front.width() * 0.025;
    p.drawRoundedRect(front.adjusted(m, m, -m, -m), m, m);

    // Everything below is laid out on a face 390 units wide and scaled by u. DrawBlock's 390-wide
    // face gives u = 1, and DrawProduct's 122 gives about 0.31.
    const qreal u = front.width() / 390.0; // drawing unit
    auto at = [&](qreal x, qreal y) { return front.topLeft() + QPointF(x * u, y * u); };

    // Output LEDs POW1..POW12.
    for (int k = 0; k < 12; ++k) {
        // Twelve LEDs run from x = 35 to 354 in steps of 29. The last argument is true for k = 0,
        // 3, 6 and 9.
        const QPointF c = at(35 + k * 29, 38);
        DrawLed(p, c, 6 * u, QColor(40, 200, 60), k % 3 == 0);
        if (annotated) {
            p.setPen(Ink);
            p.setFont(DraftFont(8.5 * u));
            p.drawText(QRectF(c.x() - 14 * u, c.y() + 8 * u, 28 * u, 11 * u), Qt::AlignCenter,
                       QStringLiteral("%1").arg(k + 1));
        }
    }
    if (annotated) {
        p.setPen(Ink);
        p.setFont(DraftFont(9 * u, true));
        p.drawText(QRectF(at(20, 66), QSizeF(120 * u, 12 * u)), Qt::AlignLeft,
                   QString::fromUtf8(TextsOf(langue).outputs));
    }
    // The two connectors.
    DrawSocket(p, at(80, 125), 34 * u, false, annotated ? QStringLiteral("J2") : QString());
    // J2 has a light shell and J3 a dark one, each 34 units in radius; names are drawn only in the
    // annotated view.
    DrawSocket(p, at(190, 125), 34 * u, true, annotated ? QStringLiteral("J3") : QString());
    // Name plate.
    const QRectF plate(at(262, 88), QSizeF(112 * u, 74 * u));
    p.setPen(InkPen(1.5));
    p.setBrush(Paper);
    p.drawRoundedRect(plate, 4 * u, 4 * u);
    p.setPen(Accent);
    p.setFont(DraftFont(22 * u, true));
    // The name fills the upper half of the plate, a rule sits just below the middle, and the
    // wrapped plate text fills the lower half.
    p.drawText(plate.adjusted(0, 6 * u, 0, -plate.height() / 2), Qt::AlignCenter, QStringLiteral("ZIV8O5"));
    p.setPen(InkPen(1, Line));
    p.drawLine(plate.left() + 8 * u, plate.center().y() + 2 * u, plate.right() - 8 * u, plate.center().y() + 2 * u);
    if (annotated) {
        p.setPen(Ink);
        p.setFont(DraftFont(8.5 * u));
        p.drawText(plate.adjusted(4 * u, plate.height() / 2 + 4 * u, -4 * u, -4 * u),
                   Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(TextsOf(langue).plate));
    }
    // Battery terminals on the top face.
    for (int k = 0; k < 2; ++k) {
        // The two terminals sit halfway up the top face, at 300 and 350 units: the first red
        // marked "+", the second dark marked "−".
        const QPointF c = front.topLeft() + off * 0.5 + QPointF((300 + k * 50) * u, 0);
        p.setPen(InkPen(1.4));
        p.setBrush(k == 0 ? QColor(200, 50, 45) : QColor(50, 54, 60));
        p.drawEllipse(c, 11 * u, 6 * u);
        p.setPen(QColor(245, 245, 240));
        p.setFont(DraftFont(11 * u, true));
        p.drawText(QRectF(c.x() - 10 * u, c.y() - 7 * u, 20 * u, 14 * u), Qt::AlignCenter,
                   k == 0 ? QStringLiteral("+") : QStringLiteral("−"));
    }
}

void Arrow(QPainter& p, QPointF tip, QPointF from)
{
    // d is the unit vector from from to tip and n is its normal, so the head is 9 long and 6 wide.
    // tip and from must differ, because their distance is the divisor.
    const QPointF d = (tip - from) / std::hypot(tip.x() - from.x(), tip.y() - from.y());
    const QPointF n(-d.y(), d.x());
    p.setBrush(Ink);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({tip, tip - d * 9 + n * 3, tip - d * 9 - n * 3}));
}

void Dimension(QPainter& p, QPointF a, QPointF b, QPointF offset, const QString& text)
{
    p.setPen(InkPen(0.8, Line));
    // The extension lines run from 0.15 to 1.15 of the offset, leaving a small gap at the object
    // and passing the dimension line.
    p.drawLine(a + offset * 0.15, a + offset * 1.15);
    p.drawLine(b + offset * 0.15, b + offset * 1.15);
    const QPointF a2 = a + offset, b2 = b + offset;
    p.setPen(InkPen(0.9, Ink));
    p.drawLine(a2, b2);
    Arrow(p, a2, b2);
    Arrow(p, b2, a2);
    p.setPen(Ink);
    p.setFont(DraftFont(12));
    const QPointF m = (a2 + b2) / 2;
    p.save();
    p.translate(m);
    // Points with the same x give a vertical dimension, so its text is turned to read upward.
    if (a.x() == b.x())
        p.rotate(-90);
    // The text box is filled with the background color, so the dimension line does not cross the
    // text.
    p.fillRect(QRectF(-32, -9, 64, 18), Background);
    p.drawText(QRectF(-32, -9, 64, 18), Qt::AlignCenter, text);
    p.restore();
}

} // namespace

QImage DrawBlock(int langue)
{
    QImage image = NewPicture(Bloc);
    QPainter p;
    Begin(p, image);
    // A 390-wide face gives u = 1.
    const QRectF front(34, 150, 390, 190);
    DrawBox(p, front, 52, true, langue);
    // The width dimension goes 28 below the face, and the height dimension 22 to its left.
    Dimension(p, front.bottomLeft(), front.bottomRight(), QPointF(0, 28), QStringLiteral("260 mm"));
    Dimension(p, front.topLeft(), front.bottomLeft(), QPointF(-22, 0), QStringLiteral("120 mm"));

    // Title block in the free upper right corner.
    const QRectF box(484, 70, 230, 104);
    p.setPen(InkPen(1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.setPen(InkPen(1, Line));
    p.drawLine(QPointF(box.left(), box.top() + 40), QPointF(box.right(), box.top() + 40));
    p.drawLine(QPointF(box.left(), box.top() + 72), QPointF(box.right(), box.top() + 72));
    p.drawLine(QPointF(box.left() + 122, box.top() + 72), QPointF(box.left() + 122, box.bottom()));
    p.setPen(Accent);
    p.setFont(DraftFont(24, true));
    p.drawText(QRectF(box.left() + 10, box.top(), box.width() - 20, 40), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("ZIV8O5"));
    p.setPen(Ink);
    p.setFont(DraftFont(11));
    p.drawText(QRectF(box.left() + 10, box.top() + 40, box.width() - 20, 32), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromUtf8(TextsOf(langue).product));
    p.setFont(DraftFont(10));
    p.drawText(QRectF(box.left() + 2, box.top() + 72, 118, 32), Qt::AlignCenter,
               QString::fromUtf8(TextsOf(langue).ios));
    p.drawText(QRectF(box.left() + 124, box.top() + 72, 96, 32), Qt::AlignCenter,
               QString::fromUtf8(TextsOf(langue).connectors));
    p.end();
    return image;
}

QImage DrawProduct()
{
    QImage image = NewPicture(Produit);
    QPainter p;
    Begin(p, image);
    // The small picture has no annotations, so the language argument keeps its default.
    DrawBox(p, QRectF(6, 38, 122, 70), 22, false);
    p.end();
    return image;
}

QImage DrawLogo()
{
    QImage image = NewPicture(Logo);
    QPainter p;
    Begin(p, image);
    // Mark: a rounded square holding a contact and a coil on one rung.
    const QRectF mark(14, 10, 60, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    p.drawRoundedRect(mark, 10, 10);
    p.setPen(InkPen(3, Paper));
    const qreal y = mark.center().y();
    p.drawLine(QPointF(mark.left() + 6, y), QPointF(mark.left() + 20, y));
    p.drawLine(QPointF(mark.left() + 20, y - 12), QPointF(mark.left() + 20, y + 12));
    p.drawLine(QPointF(mark.left() + 28, y - 12), QPointF(mark.left() + 28, y + 12));
    p.drawLine(QPointF(mark.left() + 28, y), QPointF(mark.left() + 36, y));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree: two arcs of 160°, starting at 100° and at -80°,
    // draw the coil.
    p.drawArc(QRectF(mark.left() + 36, y - 10, 12, 20), 100 * 16, 160 * 16);
    p.drawArc(QRectF(mark.left() + 40, y - 10, 12, 20), -80 * 16, 160 * 16);
    p.drawLine(QPointF(mark.left() + 52, y), QPointF(mark.right() - 4, y));

    p.setPen(Ink);
    p.setFont(DraftFont(30, true));
    p.drawText(QRectF(84, 6, 186, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brenvaux"));
    p.setPen(InkPen(1.5, Accent));
    p.drawLine(QPointF(86, 48), QPointF(262, 48));
    p.setPen(Line);
    p.setFont(DraftFont(13));
    p.drawText(QRectF(86, 52, 186, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Atelier électronique"));
    p.end();
    return image;
}

} // namespace ziv::pictos

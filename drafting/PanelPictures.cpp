// Front panels: the small pictures of the front panel dialog, whose click areas fix the key
// columns and the row limit (Y = 70), and the large pictures of the printed file, whose
// label shelves lie under the names printed over them.
#include "drafting/Drafting.h"

#include <QPainterPath>

namespace ziv::pictos {

namespace {

constexpr int RowLimit = 70; // upper row Y <= 70, lower row Y > 70

void DrawPanelBody(QPainter& p, const QRectF& r)
{
    p.setPen(InkPen(1.5));
    p.setBrush(BodyLight);
    p.drawRoundedRect(r, 7, 7);
    // Fixing screws in the corners.
    p.setPen(InkPen(1, Line));
    p.setBrush(Body);
    for (const QPointF c : {r.topLeft() + QPointF(7, 7), r.topRight() + QPointF(-7, 7), r.bottomLeft() + QPointF(7, -7),
                            r.bottomRight() + QPointF(-7, -7)}) {
        p.drawEllipse(c, 2.5, 2.5);
        p.drawLine(c - QPointF(1.6, -1.6), c + QPointF(1.6, -1.6));
    }
}

// One key of the small pictures: a raised square with its number and its LED.
void DrawKey(QPainter& p, const QRectF& r, int number, bool upper)
{
    p.setPen(InkPen(1.2));
    p.setBrush(Paper);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(InkPen(1, BodyDark));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 2.5, 2.5);
    const qreal ledY = upper ? r.top() + 9 : r.bottom() - 9;
    DrawLed(p, QPointF(r.right() - 9, ledY), 3.2, QColor(40, 200, 60), false);
    p.setPen(Ink);
    p.setFont(DraftFont(15, true));
    p.drawText(r.adjusted(0, 0, -8, 0), Qt::AlignCenter, QString::number(number));
}

// Keys numbered from the right in pairs, odd above even; centres[k] is the X centre of pair k
// counted from the right.
void DrawKeyColumns(QPainter& p, const std::vector<qreal>& centres, qreal keySize)
{
    const qreal gap = 8; // between the two rows, around the row limit
    for (size_t k = 0; k < centres.size(); ++k) {
        const int odd = int(2 * k + 1);
        const QRectF upper(centres[k] - keySize / 2, RowLimit - gap / 2 - keySize - 6, keySize, keySize + 6);
        const QRectF lower(centres[k] - keySize / 2, RowLimit + gap / 2, keySize, keySize + 6);
        DrawKey(p, upper, odd, true);
        DrawKey(p, lower, odd + 1, false);
    }
}

} // namespace

QImage DrawPanel6()
{
    QImage image = NewPicture(Boitier6t);
    QPainter p;
    Begin(p, image);
    DrawPanelBody(p, QRectF(1.5, 1.5, Boitier6t.width - 3, Boitier6t.height - 3));
    // Columns: 5/6 in [0, 75), 3/4 in [75, 130), 1/2 in [130, 190).
    DrawKeyColumns(p, {159, 102.5, 47}, 42);
    p.end();
    return image;
}

QImage DrawPanel8()
{
    QImage image = NewPicture(Boitier8t);
    QPainter p;
    Begin(p, image);
    DrawPanelBody(p, QRectF(1.5, 1.5, Boitier8t.width - 3, Boitier8t.height - 3));
    // Columns: 7/8 in [65, 110), 5/6 in [110, 160), 3/4 in [160, 208), 1/2 in [208, 260).
    DrawKeyColumns(p, {232, 184, 135, 87.5}, 38);
    // Indicator LEDs T2 to T7 left of the keys.
    p.setPen(InkPen(1, BodyDark));
    p.drawLine(QPointF(60, 14), QPointF(60, Boitier8t.height - 14));
    p.setFont(DraftFont(10, true));
    for (int k = 0; k < 6; ++k) {
        const qreal y = 24 + k * 18.5;
        DrawLed(p, QPointF(20, y), 4.2, QColor(250, 150, 20), false);
        p.setPen(Ink);
        DrawTextAt(p, 30, y - 7, QStringLiteral("T%1").arg(k + 2));
    }
    p.end();
    return image;
}

// ---- Printed file, page 2 -------------------------------------------------------------

namespace {

constexpr qreal PxPerMm = 8;

// Draws in millimetres; texts in millimetres of height.
struct MmPainter {
    QPainter& p;
    // The font is set in whole device pixels, so the text is placed in device coordinates.
    void Text(qreal x, qreal y, qreal size, const QString& text, bool bold = false)
    {
        const QTransform toDevice = p.worldTransform();
        const QPointF at = toDevice.map(QPointF(x, y));
        p.save();
        p.resetTransform();
        p.setFont(DraftFont(size * toDevice.m11(), bold));
        DrawTextAt(p, at.x(), at.y(), text);
        p.restore();
    }
};

constexpr qreal TextHeight = 4.0; // a 10-point name and the shelf under it
constexpr qreal ShelfLength = 22; // room for a 10-character name

// A name's shelf: the line along the printed text whose box starts at (x, y), and the
// leader from the shelf to the part it names.
// A name standing below its part has its shelf above it, so that no leader crosses a text.
void Callout(QPainter& p, qreal x, qreal y, QPointF target, bool horizontalFirst = false)
{
    const bool below = !horizontalFirst && y > target.y();
    const qreal shelfY = below ? y - 0.6 : y + TextHeight;
    p.setPen(InkPen(0.22, Ink));
    p.drawLine(QPointF(x, shelfY), QPointF(x + ShelfLength, shelfY));
    QPainterPath leader;
    if (horizontalFirst) {
        leader.moveTo(x, shelfY);
        leader.lineTo(target.x(), shelfY);
        leader.lineTo(target);
    } else {
        const qreal lx = x + 1.2;
        leader.moveTo(lx, shelfY);
        leader.lineTo(lx, target.y());
        leader.lineTo(target);
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(leader);
    p.setBrush(Ink);
    p.setPen(Qt::NoPen);
    p.drawEllipse(target, 0.45, 0.45);
}

struct PrintKey {
    QRectF key; // mm
    QPointF led; // mm
    QPointF keyLabel; // top-left of the printed name
    QPointF ledLabel;
    bool sideways; // leaders leave to the right
};

void DrawPrintKey(QPainter& p, MmPainter& mm, const PrintKey& k, int number)
{
    p.setPen(InkPen(0.35));
    p.setBrush(Paper);
    p.drawRoundedRect(k.key, 1.2, 1.2);
    p.setPen(InkPen(0.18, BodyDark));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(k.key.adjusted(0.8, 0.8, -0.8, -0.8), 0.8, 0.8);
    DrawLed(p, k.led, 1.1, QColor(40, 200, 60), false);
    p.setPen(Ink);
    mm.Text(k.key.left() + 1.6, k.key.center().y() - 2.0, 3.6, QString::number(number), true);
    const bool upper = k.keyLabel.y() < k.key.top();
    if (k.sideways) {
        Callout(p, k.keyLabel.x(), k.keyLabel.y(), QPointF(k.key.right(), k.keyLabel.y() + TextHeight), true);
        Callout(p, k.ledLabel.x(), k.ledLabel.y(), k.led, true);
    } else {
        const QPointF keyEdge(k.keyLabel.x() + 1.2, upper ? k.key.top() : k.key.bottom());
        Callout(p, k.keyLabel.x(), k.keyLabel.y(), keyEdge);
        Callout(p, k.ledLabel.x(), k.ledLabel.y(), k.led);
    }
}

} // namespace

QImage DrawPrintPanel(int keys)
{
    QImage image = NewPicture(keys == 8 ? FacadeImp8t : FacadeImp6t);
    QPainter p;
    Begin(p, image);
    p.scale(PxPerMm, PxPerMm);
    PaintPrintPanel(p, keys);
    p.end();
    return image;
}

void PaintPrintPanel(QPainter& p, int keys)
{
    MmPainter mm{p};

    // Panel body between the upper and lower names, rows meeting at y = 61.
    const qreal top = 38.5, bottom = 83.5, middle = 61;
    const QRectF body = keys == 8 ? QRectF(40, top, 86, bottom - top) : QRectF(44, top, 60, bottom - top);
    p.setPen(InkPen(0.5));
    p.setBrush(BodyLight);
    p.drawRoundedRect(body, 3, 3);
    p.setPen(InkPen(0.2, BodyDark));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    p.setPen(QPen(Line, 0.18, Qt::DashDotLine));
    p.drawLine(QPointF(body.left() + 3, middle), QPointF(body.right() - 3, middle));

    // Name positions of the printed page, in mm from the picture's top-left corner.
    struct Pair {
        QPointF bpUp, ledUp, bpDown, ledDown;
    };
    std::vector<Pair> pairs; // from the right: keys 1/2, 3/4, ...
    bool firstSideways = false;
    if (keys == 8) {
        pairs = {{{129.9, 49.8}, {129.9, 54.3}, {129.9, 63.3}, {129.9, 67.8}},
                 {{98.1, 27.3}, {104.0, 31.8}, {98.1, 90.2}, {104.0, 85.7}},
                 {{85.4, 13.8}, {91.0, 18.3}, {85.4, 103.7}, {91.0, 99.2}},
                 {{71.7, 0.3}, {76.4, 4.8}, {71.7, 117.2}, {76.4, 113.0}}};
        firstSideways = true;
    } else {
        pairs = {{{86.8, 27.3}, {92.3, 31.8}, {86.8, 90.2}, {92.3, 85.7}},
                 {{72.7, 13.8}, {77.8, 18.3}, {72.7, 103.7}, {77.8, 99.2}},
                 {{56.9, 0.3}, {62.4, 4.8}, {56.9, 117.2}, {62.4, 112.7}}};
    }
    const qreal keyH = 16.5;
    for (size_t k = 0; k < pairs.size(); ++k) {
        const Pair& pr = pairs[k];
        const bool sideways = firstSideways && k == 0;
        qreal left, right;
        if (sideways) {
            left = 110.5;
            right = 120.5;
        } else {
            left = pr.bpUp.x() - 0.8;
            right = pr.ledUp.x() + 3.4;
        }
        const QRectF up(left, middle - 2 - keyH, right - left, keyH);
        const QRectF down(left, middle + 2, right - left, keyH);
        PrintKey ku{up, {}, pr.bpUp, pr.ledUp, sideways};
        PrintKey kd{down, {}, pr.bpDown, pr.ledDown, sideways};
        if (sideways) {
            ku.led = QPointF(right - 2.2, pr.ledUp.y() + TextHeight);
            kd.led = QPointF(right - 2.2, pr.ledDown.y() + TextHeight);
        } else {
            ku.led = QPointF(pr.ledUp.x() + 1.2, up.top() + 2.4);
            kd.led = QPointF(pr.ledDown.x() + 1.2, down.bottom() - 2.4);
        }
        DrawPrintKey(p, mm, ku, int(2 * k + 1));
        DrawPrintKey(p, mm, kd, int(2 * k + 2));
    }
    if (keys == 8) {
        // Indicator LEDs T2..T7, names at the left edge.
        const qreal tops[6] = {49.8, 54.3, 58.8, 63.0, 67.5, 72.0};
        p.setPen(Ink);
        for (int k = 0; k < 6; ++k) {
            const QPointF led(52 + (k % 2) * 4.5, tops[k] + TextHeight);
            p.setPen(InkPen(0.22));
            p.drawLine(QPointF(0, led.y()), led);
            DrawLed(p, led, 1.1, QColor(250, 150, 20), false);
            mm.Text(60.5, led.y() - 1.4, 2.4, QStringLiteral("T%1").arg(k + 2), true);
        }
    }
}

} // namespace ziv::pictos

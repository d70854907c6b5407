// Glyphs of the picture buttons and the picture of the two signals.
#include "drafting/Drafting.h"

#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstring>

namespace ziv::pictos {

namespace {

// Fills use these two colours, and outlines mostly use a darker shade of the same colour, such as
// darker(140).
const QColor Green(36, 160, 60);
const QColor Red(200, 40, 36);

// Files are matched by their name text, not by address, so any PictureFile with the same name
// selects the same glyph.
bool Is(const PictureFile& file, const PictureFile& other) { return std::strcmp(file.name, other.name) == 0; }

// A small rung: contact then coil, across the glyph at height y, in a box of width w.
void Rung(QPainter& p, qreal x, qreal y, qreal w, qreal h, qreal pen, bool inverted = false)
{
    // Parts are placed as fractions of w. For x=1 and w=22, the contact bars sit at 7.16 and
    // 10.24, the wire resumes to 14.64, the coil's two arcs fill 14.64 to 19.48, and the last wire
    // runs to 23.
    p.setPen(InkPen(pen));
    p.setBrush(Qt::NoBrush);
    const qreal c1 = x + w * 0.28, c2 = x + w * 0.42;
    p.drawLine(QPointF(x, y), QPointF(c1, y));
    p.drawLine(QPointF(c1, y - h / 2), QPointF(c1, y + h / 2));
    p.drawLine(QPointF(c2, y - h / 2), QPointF(c2, y + h / 2));
    p.drawLine(QPointF(c2, y), QPointF(x + w * 0.62, y));
    // The inverted contact gets a slash from the bottom of the left bar to the top of the right
    // bar, inset by one unit at each end.
    if (inverted)
        p.drawLine(QPointF(c1 + 1, y + h / 2), QPointF(c2 - 1, y - h / 2));
    // Qt angles are in sixteenths of a degree. The arc starting at 100° and spanning 160° is the
    // coil's left half, and the arc starting at -80° is its right half.
    p.drawArc(QRectF(x + w * 0.62, y - h / 2, w * 0.14, h), 100 * 16, 160 * 16);
    p.drawArc(QRectF(x + w * 0.7, y - h / 2, w * 0.14, h), -80 * 16, 160 * 16);
    p.drawLine(QPointF(x + w * 0.84, y), QPointF(x + w, y));
}

// The circle of radius r carries a bar whose stroke is 0.42·r and whose half-length is 0.55·r. For
// r=6 that is a 2.52-unit stroke, 6.6 units long; plus adds the vertical bar.
void Badge(QPainter& p, QPointF c, qreal r, const QColor& colour, bool plus)
{
    p.setPen(InkPen(1, colour.darker(140)));
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
    p.setPen(InkPen(r * 0.42, Paper));
    p.drawLine(c - QPointF(r * 0.55, 0), c + QPointF(r * 0.55, 0));
    if (plus)
        p.drawLine(c - QPointF(0, r * 0.55), c + QPointF(0, r * 0.55));
}

// The state numbers match the order used by DrawButtonGlyph's Run cases.
void RunGlyph(QPainter& p, int size, int state) // 0 up, 1 disabled, 2 pressed, 3 down
{
    const qreal shift = state == 2 || state == 3 ? 1 : 0;
    // Shifting the origin and shrinking the size by the same amount keeps the right and bottom
    // edges fixed. For size 24, the up face spans 1.5 to 22.5, and the pressed face spans 2.5 to
    // 22.5, so the face looks pushed in.
    const QRectF face(1.5 + shift, 1.5 + shift, size - 3 - shift, size - 3 - shift);
    p.setPen(InkPen(1, state == 1 ? Body : BodyDark));
    p.setBrush(state >= 2 ? Body : BodyLight);
    p.drawRoundedRect(face, 3, 3);
    const QPointF c = face.center();
    // The down state shows a 10×10 red stop square centred on the face and returns early, so no
    // triangle is drawn.
    if (state == 3) {
        p.setPen(InkPen(1, Red.darker(140)));
        p.setBrush(Red);
        p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
        return;
    }
    // The disabled state greys the arrow with the body colour, and the pressed state darkens the
    // green.
    const QColor colour = state == 1 ? BodyDark : (state == 2 ? Green.darker(130) : Green);
    p.setPen(InkPen(1, colour.darker(140)));
    p.setBrush(colour);
    // A play triangle pointing right, with its vertices given relative to the face centre.
    p.drawPolygon(QPolygonF({c + QPointF(-4.5, -7), c + QPointF(7, 0), c + QPointF(-4.5, 7)}));
}

void Printer(QPainter& p)
{
    p.setPen(InkPen(1));
    p.setBrush(Paper);
    // The incoming sheet is drawn before the body, so the body hides its lower part.
    p.drawRect(QRectF(6.5, 2.5, 11, 7)); // paper in
    p.setBrush(Body);
    p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
    p.setBrush(Paper);
    // The outgoing sheet is drawn after the body, so it overlaps the body's bottom edge.
    p.drawRect(QRectF(6.5, 14.5, 11, 7)); // paper out
    p.setPen(InkPen(1, Line));
    p.drawLine(QPointF(8.5, 17.5), QPointF(15.5, 17.5));
    p.drawLine(QPointF(8.5, 19.5), QPointF(13.5, 19.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawEllipse(QPointF(18.5, 11.5), 1.2, 1.2);
}

} // namespace

// The glyph is chosen by file name. A file that matches no branch returns the picture from
// NewPicture with nothing drawn on it.
QImage DrawButtonGlyph(const PictureFile& file)
{
    QImage image = NewPicture(file);
    QPainter p;
    Begin(p, image);
    // s is used only by the Aide glyph, to centre its circle and text on the picture's width.
    const qreal s = file.width;
    if (Is(file, ConfigPort)) {
        // Serial connector (9 ways) with its cable.
        QPolygonF shell({{3, 5}, {29, 5}, {26, 19}, {6, 19}});
        p.setPen(InkPen(1.4));
        p.setBrush(Body);
        p.drawPolygon(shell);
        p.setBrush(Ink);
        p.setPen(Qt::NoPen);
        // Five pins on top at x 8 to 24, and four below at x 10 to 22, staggered by half a pitch.
        for (int k = 0; k < 5; ++k)
            p.drawEllipse(QPointF(8 + k * 4, 9.5), 1.3, 1.3);
        for (int k = 0; k < 4; ++k)
            p.drawEllipse(QPointF(10 + k * 4, 14.5), 1.3, 1.3);
        p.setPen(InkPen(3, Accent));
        p.setBrush(Qt::NoBrush);
        QPainterPath cable;
        cable.moveTo(16, 19);
        cable.cubicTo(16, 27, 26, 24, 29, 30);
        p.drawPath(cable);
    } else if (Is(file, Aide)) {
        p.setPen(InkPen(1.2, Accent.darker(130)));
        p.setBrush(Accent);
        p.drawEllipse(QPointF(s / 2, s / 2), s / 2 - 2, s / 2 - 2);
        p.setPen(Paper);
        p.setFont(DraftFont(22, true));
        // The question mark is centred over the whole picture, not only over the circle.
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
    } else if (Is(file, EtalonnageBat)) {
        // Battery, its charge, and a measuring scale with its pointer.
        p.setPen(InkPen(1.4));
        p.setBrush(BodyLight);
        p.drawRoundedRect(QRectF(2.5, 4.5, 24, 14), 2, 2);
        p.setBrush(Ink);
        p.drawRect(QRectF(26.5, 8.5, 3, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        // Three charge bars start at x 5, 11.5 and 18, each 5 wide inside the battery.
        for (int k = 0; k < 3; ++k)
            p.drawRect(QRectF(5 + k * 6.5, 7, 5, 9));
        p.setPen(InkPen(1.2, Ink));
        p.drawLine(QPointF(3, 27), QPointF(29, 27));
        // Ticks fall every 5 units from 3.5 to 28.5. k%5 is zero only for k=0 and k=5, so only the
        // end ticks are long, rising to 23 where the others rise to 24.5.
        for (int k = 0; k <= 5; ++k)
            p.drawLine(QPointF(3.5 + k * 5, 27), QPointF(3.5 + k * 5, k % 5 ? 24.5 : 23));
        p.setPen(InkPen(1, Red.darker(140)));
        p.setBrush(Red);
        // The pointer's apex touches the scale line from below at x=19.
        p.drawPolygon(QPolygonF({{19, 27.5}, {16, 31.5}, {22, 31.5}}));
    } else if (Is(file, Fermer)) {
        p.setPen(InkPen(1, Red.darker(140)));
        p.setBrush(Red);
        p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 3, 3);
        p.setPen(InkPen(2.6, Paper));
        p.drawLine(QPointF(7.5, 7.5), QPointF(16.5, 16.5));
        p.drawLine(QPointF(16.5, 7.5), QPointF(7.5, 16.5));
    } else if (Is(file, AjoutEquation) || Is(file, SuppEquation)) {
        // The rung spans x 1 to 23 across the upper part. The badge sits lower right: green with a
        // plus for Ajout, red with only the bar for Supp.
        Rung(p, 1, 8, 22, 9, 1.2);
        Badge(p, QPointF(16, 17), 6, Is(file, AjoutEquation) ? Green : Red, Is(file, AjoutEquation));
    } else if (Is(file, InverseBit)) {
        p.setPen(InkPen(1.6));
        p.drawLine(QPointF(1, 12), QPointF(8, 12));
        p.drawLine(QPointF(8, 4), QPointF(8, 20));
        p.drawLine(QPointF(16, 4), QPointF(16, 20));
        p.drawLine(QPointF(16, 12), QPointF(23, 12));
        p.setPen(InkPen(1.8, Red));
        // The red slash crosses between the two contact bars, from bottom left to top right.
        p.drawLine(QPointF(9.5, 20), QPointF(14.5, 4));
    } else if (Is(file, Imprimer)) {
        Printer(p);
    } else if (Is(file, RunHaut) || Is(file, RunInactif) || Is(file, RunAppui) || Is(file, RunBas)) {
        // The state becomes 0, 1, 2 or 3 in the same order that RunGlyph expects.
        const int state = Is(file, RunHaut) ? 0 : Is(file, RunInactif) ? 1 : Is(file, RunAppui) ? 2 : 3;
        RunGlyph(p, file.width, state);
    } else if (Is(file, Abandonner)) {
        QPolygonF octagon;
        // Vertices start at 22.5° and step by 45°, so the octagon has flat top, bottom and side
        // edges. Its radius is 10.5 around (12,12).
        for (int k = 0; k < 8; ++k) {
            const qreal a = (22.5 + 45 * k) * M_PI / 180;
            octagon << QPointF(12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a));
        }
        p.setPen(InkPen(1, Red.darker(150)));
        p.setBrush(Red);
        p.drawPolygon(octagon);
        p.setPen(Qt::NoPen);
        p.setBrush(Paper);
        p.drawRect(QRectF(5.5, 10, 13, 4));
    }
    // The painter must end before the image is returned, so every stroke is flushed into it.
    p.end();
    return image;
}

// Works like DrawButtonGlyph: it picks by name and leaves unknown files blank.
QImage DrawModeGlyph(const PictureFile& file)
{
    QImage image = NewPicture(file);
    QPainter p;
    Begin(p, image);
    if (Is(file, Developper)) {
        // A sheet with a rung, and a pencil.
        p.setPen(InkPen(1.4));
        p.setBrush(Paper);
        p.drawRect(QRectF(4.5, 6.5, 34, 38));
        p.setPen(InkPen(1, Line));
        // The left rail of the rungs, at x=8, where both rungs begin.
        p.drawLine(QPointF(8, 10), QPointF(8, 41));
        Rung(p, 8, 18, 27, 9, 1.4);
        // The second rung is drawn inverted, with the slashed contact.
        Rung(p, 8, 33, 27, 9, 1.4, true);
        // save and restore confine the pencil's translate and rotate to the pencil alone.
        p.save();
        p.translate(36, 30);
        // In Qt's y-down frame, a -55° turn points the pencil's +x body up-right, so the tip drawn
        // at -x points down-left toward the sheet.
        p.rotate(-55);
        p.setPen(InkPen(1.2));
        p.setBrush(QColor(240, 190, 60));
        p.drawRect(QRectF(-3, -4, 24, 8));
        p.setBrush(QColor(236, 200, 160));
        p.drawPolygon(QPolygonF({{-3, -4}, {-10, 0}, {-3, 4}}));
        p.setBrush(Ink);
        p.drawPolygon(QPolygonF({{-8, -1}, {-10, 0}, {-8, 1}}));
        p.restore();
    } else if (Is(file, Tester)) {
        // A monitor showing a live signal, with a lit LED.
        p.setPen(InkPen(1.4));
        p.setBrush(Body);
        p.drawRoundedRect(QRectF(3.5, 6.5, 41, 31), 3, 3);
        p.setBrush(QColor(24, 44, 36));
        p.drawRect(QRectF(7.5, 10.5, 33, 23));
        p.setPen(InkPen(1.8, QColor(80, 230, 110)));
        p.setBrush(Qt::NoBrush);
        // A square wave: low, high from 15 to 23, low again, then high from 31 to 39.
        p.drawPolyline(QPolygonF({{9, 28}, {15, 28}, {15, 16}, {23, 16}, {23, 28}, {31, 28}, {31, 16}, {39, 16}}));
        p.setPen(InkPen(1.4));
        p.setBrush(BodyDark);
        p.drawRect(QRectF(18.5, 37.5, 11, 4));
        p.drawRect(QRectF(12.5, 41.5, 23, 3));
        DrawLed(p, QPointF(40, 40), 4.5, QColor(226, 30, 30), true);
    } else if (Is(file, Flasher)) {
        // A memory chip receiving a program.
        p.setPen(InkPen(1.4));
        p.setBrush(QColor(50, 54, 60));
        p.drawRect(QRectF(10.5, 22.5, 27, 20));
        p.setPen(InkPen(1.6, Line));
        // Five pins at x 14 to 34 above and below the chip body, each 3 units long.
        for (int k = 0; k < 5; ++k) {
            p.drawLine(QPointF(14 + k * 5, 19), QPointF(14 + k * 5, 22));
            p.drawLine(QPointF(14 + k * 5, 43), QPointF(14 + k * 5, 46));
        }
        p.setPen(QColor(230, 230, 224));
        p.setFont(DraftFont(8, true));
        p.drawText(QRectF(10, 24, 28, 18), Qt::AlignCenter, QStringLiteral("KRV"));
        p.setPen(InkPen(1.2, QColor(150, 100, 10)));
        p.setBrush(QColor(250, 190, 30));
        // The bolt sits above the chip, ending at y=19 where the upper pins begin.
        p.drawPolygon(QPolygonF({{27, 1}, {17, 11}, {23, 11}, {18, 19}, {31, 8}, {25, 8}, {30, 1}}));
    }
    p.end();
    return image;
}

// Two traces, S0 and S1, each with its label and a wave of two high-then-low periods.
QImage DrawSignals()
{
    QImage image = NewPicture(Signaux);
    QPainter p;
    Begin(p, image);
    p.setFont(DraftFont(9, true));
    for (int s = 0; s < 2; ++s) {
        const qreal base = s == 0 ? 22 : 46; // low level
        // The high level is always 14 units above the trace's low level.
        const qreal high = base - 14;
        p.setPen(Ink);
        DrawTextAt(p, 2, base - 12, QStringLiteral("S%1").arg(s));
        // Two periods: High then Low.
        const qreal x0 = 22, hi = 34, lo = 46;
        QPolygonF wave;
        wave << QPointF(x0, base);
        qreal x = x0 + 10;
        wave << QPointF(x, base);
        for (int k = 0; k < 2; ++k) {
            wave << QPointF(x, high) << QPointF(x + hi, high) << QPointF(x + hi, base);
            x += hi;
            x += lo;
            wave << QPointF(x, base);
        }
        wave << QPointF(198, base);
        p.setPen(InkPen(1.6, s == 0 ? Accent : QColor(150, 40, 120)));
        p.drawPolyline(wave);
        // "H" over the first high time and "L" over the first low time.
        p.setPen(Line);
        p.setFont(DraftFont(8, true));
        // The H box spans x 32 to 66 and the L box spans 66 to 112, exactly the first high and low
        // stretches traced above.
        p.drawText(QRectF(x0 + 10, high + 1, hi, base - high - 1), Qt::AlignCenter, QStringLiteral("H"));
        p.drawText(QRectF(x0 + 10 + hi, high, lo, base - high - 1), Qt::AlignCenter, QStringLiteral("L"));
        // Restores the 9-point font for the next trace's S label.
        p.setFont(DraftFont(9, true));
    }
    p.end();
    return image;
}

} // namespace ziv::pictos

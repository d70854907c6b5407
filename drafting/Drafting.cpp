/*
 * Shared pieces of the generated pictures: a background-filled image, a painter set up with the
 * ink pen, the drafting font and a shaded LED. DrawLedPicture combines them. Call Begin before
 * drawing, then end the painter.
 */
#include "drafting/Drafting.h"

#include <QRadialGradient>

namespace ziv::pictos {

QImage NewPicture(const PictureFile& file)
{
    QImage image(file.width, file.height, QImage::Format_RGB32);
    image.fill(Background);
    return image;
}

QFont DraftFont(qreal pixelSize, bool bold, bool italic)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The pixel size is rounded and kept at least 1, so a size of 0.3 becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QPen InkPen(qreal width, const QColor& colour)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void Begin(QPainter& p, QImage& image, bool antialias)
{
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    p.setPen(InkPen());
    p.setBrush(Qt::NoBrush);
}

void DrawLed(QPainter& p, QPointF centre, qreal radius, const QColor& colour, bool lit)
{
    p.save();
    const QColor body = lit ? colour : colour.darker(260);
    // The gradient's centre sits up and left of the LED's centre, so the light falls from that
    // side.
    QRadialGradient glow(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
    glow.setColorAt(0.0, lit ? colour.lighter(170) : body.lighter(150));
    glow.setColorAt(0.55, body);
    glow.setColorAt(1.0, body.darker(140));
    p.setPen(InkPen(qMax<qreal>(1.0, radius / 7), Ink));
    p.setBrush(glow);
    p.drawEllipse(centre, radius, radius);
    // Small reflection, never pure white.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 248, lit ? 200 : 110));
    p.drawEllipse(centre - QPointF(radius * 0.38, radius * 0.38), radius * 0.26, radius * 0.2);
    p.restore();
}

void DrawTextAt(QPainter& p, qreal x, qreal y, const QString& text)
{
    const QFontMetricsF fm(p.font());
    // drawText puts the baseline at the given point, so adding the ascent makes (x, y) the top of
    // the text.
    p.drawText(QPointF(x, y + fm.ascent()), text);
}

QImage DrawLedPicture(const PictureFile& file, const QColor& colour, bool lit)
{
    QImage image = NewPicture(file);
    QPainter p;
    Begin(p, image);
    // The radius leaves 1.5 pixels between the disc and the picture's left and right edges.
    DrawLed(p, QPointF(file.width / 2.0, file.height / 2.0), file.width / 2.0 - 1.5, colour, lit);
    p.end();
    return image;
}

} // namespace ziv::pictos

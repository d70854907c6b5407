#include "report/ReportPage.h"

#include "drafting/CellDrawing.h"
#include "drafting/Drafting.h"
#include "model/EquationShapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <functional>

namespace ziv {

namespace {

// The frame, title box and footer that every page has, in millimetres from the sheet's
// top-left corner.
const QRectF Frame(10.0, 10.0, 190.0, 277.0); // along the 10 mm margins
const QRectF TitleBox(10.3, 10.3, 189.7, 25.7);
const QRectF FooterBox(10.1, 269.9, 190.0, 17.2);

// Pen widths: the title box's 2 pixels and the thin lines, as on a 96 dpi screen.
constexpr qreal TitlePenMm = 2 * 25.4 / 96;
constexpr qreal ThinPenMm = 25.4 / 96;

// Where the pictures go: the front panel on page 2, the two connectors and the bar between
// them on page 3.
const QPointF PanelAt(10.6, 40.2);
const QPointF ConnectorJ2At(14.8, 27.5);
const QPointF ConnectorJ3At(14.8, 146.1);
const QRectF Bar(10.1, 152.4, 190.0, 1.1);

constexpr int LadderFontPixels = 11; // the sheet's 8 points on a 96 dpi screen

// Arial where the machine has it, otherwise the sans-serif face that stands in for it.
QFont ReportFont(qreal points, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // A letter spacing, even of a 64th of a device pixel, keeps the text shaper from joining
    // "fl" or "fi" into one ligature glyph: the PDF's text then reads and searches as typed.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return font;
}

struct DeviceScale {
    qreal kx, ky; // device units per millimetre
    QPointF Point(QPointF mm) const { return {mm.x() * kx, mm.y() * ky}; }
    QRectF Rect(const QRectF& mm) const { return {mm.x() * kx, mm.y() * ky, mm.width() * kx, mm.height() * ky}; }
};

// Wrapped text from the box's top; a line that would end below bottom (device units) and
// every line after it are left out.
void PaintWrapped(QPainter& painter, const QFont& font, const QString& text, const QRectF& box, qreal bottom)
{
    const qreal tolerance = box.height() * 1e-4;
    qreal y = box.top();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font, painter.device());
        layout.setTextOption(option);
        layout.beginLayout();
        qreal lineY = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, lineY));
            lineY += line.height();
        }
        layout.endLayout();
        if (layout.lineCount() == 0) { // an empty line of the description
            const qreal height = QFontMetricsF(font, painter.device()).height();
            if (y + height > bottom + tolerance)
                return;
            y += height;
            continue;
        }
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (y + line.height() > bottom + tolerance)
                return;
            line.draw(&painter, QPointF(box.left(), y - line.y()));
            y += line.height();
        }
    }
}

void PaintText(QPainter& painter, const DeviceScale& scale, const TReportText& t)
{
    if (t.Text.isEmpty())
        return;
    const QFont font = ReportFont(t.Points, t.Bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRectF box = scale.Rect(t.Box);
    switch (t.Fit) {
    case TReportText::TFit::Line: {
        QFontMetricsF metrics(font, painter.device());
        const bool clipped = t.Box.width() > 0;
        // A face wider than Arial could push a text out of its box: it is made smaller
        // (down to two thirds of its size) rather than cut.
        const qreal width = metrics.horizontalAdvance(t.Text);
        if (clipped && width > box.width()) {
            QFont smaller = font;
            smaller.setPointSizeF(t.Points * qMax(2.0 / 3, box.width() / width));
            painter.setFont(smaller);
            metrics = QFontMetricsF(smaller, painter.device());
        }
        qreal left = box.left();
        if (t.RightLimit > 0)
            left = qMin(left, t.RightLimit * scale.kx - metrics.horizontalAdvance(t.Text));
        if (clipped) {
            painter.save();
            painter.setClipRect(QRectF(box.left(), box.top(), box.width(), qMax(box.height(), metrics.height())));
        }
        painter.drawText(QPointF(left, box.top() + metrics.ascent()), t.Text);
        if (clipped)
            painter.restore();
        break;
    }
    case TReportText::TFit::Cut: PaintWrapped(painter, font, t.Text, box, box.bottom()); break;
    case TReportText::TFit::Grow:
        PaintWrapped(painter, font, t.Text, box, qMax(box.bottom(), t.GrowLimit * scale.ky));
        break;
    }
}

// A picture drawn as vectors, its unit one millimetre, its origin at the given point.
void PaintPicture(QPainter& painter, const DeviceScale& scale, QPointF at, const std::function<void(QPainter&)>& draw)
{
    painter.save();
    painter.translate(scale.Point(at));
    painter.scale(scale.kx, scale.ky);
    painter.setPen(pictos::InkPen());
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.restore();
}

// An equation as the sheet draws it: the cells' symbols, then the operand names of the whole
// equation; one unit of the painter is one pixel of the sheet. Names are cut at the frame.
void PaintLadder(QPainter& painter, const DeviceScale& scale, const TReportLadder& ladder)
{
    painter.save();
    painter.translate(scale.Point(ladder.At));
    painter.scale(scale.kx * LadderMmPerPixel, scale.ky * LadderMmPerPixel);
    painter.setClipRect(
        QRectF(0, 0, (LadderRightLimit - ladder.At.x()) / LadderMmPerPixel, qreal(ladder.Rows) * CellHeight));
    painter.setBrush(Qt::NoBrush);
    QPen pen(Qt::black, 1.0);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const TEquation& e = ladder.Equation;
    for (int j = 0; j < ladder.Rows && j < ShapeRows; ++j)
        for (int i = 0; i < ShapeColumns; ++i) {
            const QRect cell = SheetCellRect(i, j);
            const int symbol = EffectiveSymbol(e, i, j);
            if (symbol != Empty)
                DrawSymbol(painter, symbol, cell.left(), cell.top());
        }
    QFont font = ReportFont(8, false);
    font.setPixelSize(LadderFontPixels);
    painter.setFont(font);
    DrawOperandTexts(painter, e, [](int i, int j) { return SheetCellRect(i, j); });
    painter.restore();
}

} // namespace

const TReportText* TReportPage::Find(const QString& key) const
{
    for (const TReportText& t : Texts)
        if (t.Key == key)
            return &t;
    return nullptr;
}

void PaintReportPage(QPainter& painter, const TReportPage& page)
{
    const QPaintDevice* device = painter.device();
    const DeviceScale scale{device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Pictures first: the names stand over them, without a background.
    switch (page.Picture) {
    case TReportPicture::Panel6:
    case TReportPicture::Panel8: {
        const int keys = page.Picture == TReportPicture::Panel8 ? 8 : 6;
        PaintPicture(painter, scale, PanelAt, [keys](QPainter& p) { pictos::PaintPrintPanel(p, keys); });
        break;
    }
    case TReportPicture::Connectors:
        PaintPicture(painter, scale, ConnectorJ2At, [](QPainter& p) { pictos::PaintConnector(p, false); });
        PaintPicture(painter, scale, ConnectorJ3At, [](QPainter& p) { pictos::PaintConnector(p, true); });
        painter.fillRect(scale.Rect(Bar), Qt::black);
        break;
    case TReportPicture::None: break;
    }

    painter.setBrush(Qt::NoBrush);
    QPen thin(Qt::black, ThinPenMm * scale.kx);
    thin.setJoinStyle(Qt::MiterJoin);
    painter.setPen(thin);
    painter.drawRect(scale.Rect(Frame));
    painter.drawRect(scale.Rect(FooterBox));
    QPen thick(Qt::black, TitlePenMm * scale.kx);
    thick.setJoinStyle(Qt::MiterJoin);
    painter.setPen(thick);
    painter.drawRect(scale.Rect(TitleBox));

    painter.setPen(thin);
    for (const QLineF& rule : page.Rules)
        painter.drawLine(QLineF(scale.Point(rule.p1()), scale.Point(rule.p2())));

    for (const TReportLadder& ladder : page.Ladders)
        PaintLadder(painter, scale, ladder);

    for (const TReportText& t : page.Texts) {
        const TReportText* level = t.LevelWith.isEmpty() ? nullptr : page.Find(t.LevelWith);
        if (!level) {
            PaintText(painter, scale, t);
            continue;
        }
        // Baselines: each text's top plus its font's ascent on this device.
        const qreal ascent = QFontMetricsF(ReportFont(t.Points, t.Bold), painter.device()).ascent();
        const qreal levelAscent = QFontMetricsF(ReportFont(level->Points, level->Bold), painter.device()).ascent();
        TReportText moved = t;
        moved.Box.moveTop(level->Box.top() + (levelAscent - ascent) / scale.ky);
        PaintText(painter, scale, moved);
    }
    painter.restore();
}

} // namespace ziv

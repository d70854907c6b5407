// Pictures of the equation types for the type chooser: the rung of each shape drawn with the
// sheet's own cell drawing, scaled into 205 x 80 pixels.
#include "drafting/Drafting.h"

#include "drafting/CellDrawing.h"
#include "model/EquationShapes.h"

namespace ziv::pictos {

namespace {

int RowsUsed(const EquationShape& shape)
{
    int rows = 1;
    for (int j = 0; j < ShapeRows; ++j)
        for (int i = 0; i < ShapeColumns; ++i)
            if (shape.Symbol[j][i] != Empty)
                rows = j + 1;
    return rows;
}

} // namespace

QImage DrawTypePicture(int type)
{
    const PictureFile file{"", TypePictureWidth, TypePictureHeight};
    QImage image = NewPicture(file);
    const EquationShape& shape = EquationShapes[size_t(type)];

    // The sheet's rows begin with room for the names: the drawing starts just above the
    // contacts of row 0 (y = 51) and ends at the bottom of the last row used.
    const int rows = RowsUsed(shape);
    const qreal top = 45;
    const qreal extent = rows * CellHeight - top;
    const qreal margin = 4;
    const qreal sx = (file.width - 2 * margin) / qreal(ShapeColumns * CellWidth);
    const qreal sy = qMin((file.height - 2 * margin) / extent, sx * 1.5);
    const qreal drawnHeight = extent * sy;
    const qreal y0 = qRound((file.height - drawnHeight) / 2);

    QPainter p;
    Begin(p, image, false);
    p.save();
    p.translate(margin, y0);
    p.scale(sx, sy);
    p.translate(0, -top);
    QPen pen(Qt::black, 0); // cosmetic: one pixel whatever the scale
    p.setPen(pen);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < ShapeColumns; ++i)
            DrawSymbol(p, shape.Symbol[j][i], i * CellWidth, j * CellHeight);
    p.restore();

    // Type number in the corner under the coil, which every shape leaves free.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(DraftFont(10, true));
    p.setPen(Accent);
    const QRect corner(0, 0, file.width - 3, file.height - 2);
    p.drawText(corner, Qt::AlignRight | Qt::AlignBottom, QString::number(type));
    p.end();
    return image;
}

} // namespace ziv::pictos

#pragma once
// Shared look of the generated pictures: a clean technical drawing, dark ink on white,
// light greys for bodies, one sans-serif face.
#include "drafting/PictureNames.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace ziv::pictos {

inline const QColor Background(255, 255, 255); // masked by the windows; never used inside
inline const QColor Paper(250, 250, 248); // white parts of a drawing
inline const QColor Ink(32, 36, 42);
inline const QColor Line(96, 102, 110);
inline const QColor Body(204, 208, 212);
inline const QColor BodyLight(228, 231, 234);
inline const QColor BodyDark(150, 156, 162);
inline const QColor Accent(34, 86, 156);

// A picture of the given file's size, filled with the background.
QImage NewPicture(const PictureFile& file);
QFont DraftFont(qreal pixelSize, bool bold = false, bool italic = false);
QPen InkPen(qreal width = 1.0, const QColor& colour = Ink);
// A painter with antialiasing (or not), ready to draw on image.
void Begin(QPainter& p, QImage& image, bool antialias = true);

// Round LED seen from the front, lit or off.
void DrawLed(QPainter& p, QPointF centre, qreal radius, const QColor& colour, bool lit);

// Text whose box's top-left corner is at (x, y).
void DrawTextAt(QPainter& p, qreal x, qreal y, const QString& text);

// The pictures, one function each.
QImage DrawLedPicture(const PictureFile& file, const QColor& colour, bool lit);
QImage DrawTypePicture(int type);
QImage DrawPanel6();
QImage DrawPanel8();
QImage DrawPrintPanel(int keys);
QImage DrawConnector(bool black);
// The same two drawings on a painter whose unit is one millimetre, origin at the picture's
// top-left corner, background left unpainted: the printed pages draw them as vectors.
inline constexpr qreal PrintPanelWidthMm = 185.2, PrintPanelHeightMm = 121.7;
inline constexpr qreal ConnectorWidthMm = 180.2, ConnectorHeightMm = 125.1;
void PaintPrintPanel(QPainter& p, int keys);
void PaintConnector(QPainter& p, bool black);
// The block of the home screen, its texts in language langue (0 French, 1 English).
QImage DrawBlock(int langue = 0);
QImage DrawLogo();
QImage DrawProduct();
QImage DrawSignals();
QImage DrawModeGlyph(const PictureFile& file);
QImage DrawButtonGlyph(const PictureFile& file);
QImage DrawToolIcon(const PictureFile& file);

} // namespace ziv::pictos

#pragma once
// The named colours of the tool's windows, and the small helpers that give a widget its
// background or text colour and build the coloured group boxes most windows are made of.
#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>

class QGroupBox;
class QLabel;
class QToolButton;
class QWidget;

namespace ziv {

inline const QColor clSkyBlue{166, 202, 240};
inline const QColor clCream{255, 251, 240};
inline const QColor clMoneyGreen{192, 220, 192};
inline const QColor clLime{0, 255, 0};
inline const QColor clBlue{0, 0, 255};
inline const QColor clRed{255, 0, 0};
inline const QColor clYellow{255, 255, 0};
inline const QColor clTeal{0, 128, 128};
inline const QColor clMaroon{128, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clBlack{0, 0, 0};

// Sets one colour of the widget's palette; a background role is also painted.
void SetColour(QWidget* w, QPalette::ColorRole role, const QColor& colour);
// Fills the widget's background with colour.
inline void FillBackground(QWidget* w, const QColor& colour) { SetColour(w, QPalette::Window, colour); }
// A group box with its caption, place and background colour; name may be null.
QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, const QRect& geometry,
                     const QColor& colour);

// A text button added to the end of a toolbar.
QToolButton* AddToolButton(QWidget* bar, const char* name, const QString& caption);

// Shows a label as a link text: blue, underlined, with the hand cursor.
void StyleAsLink(QLabel* label);

} // namespace ziv

#pragma once
// A page of the technical file as data, and its painting: the texts with their boxes and
// how each fits there, the equations drawn as the ladder sheet draws them, the picture and
// the thin lines, all in millimetres from the sheet's top-left corner, painted on any
// paged device (a printer, a PDF writer, a preview) within the frame, title box and footer
// that every page has. No widget.
#include "model/Programme.h"

#include <QLineF>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace ziv {

// One text of a page. Box in millimetres from the sheet's top-left corner; texts are
// left-aligned, their top at the box's top.
struct TReportText {
    enum class TFit {
        Line, // one line from the box's top-left corner (the box's width, when given, clips it)
        Cut, // wrapped at the box's width; lines that do not fit in the box are left out
        Grow, // wrapped, the box growing downward as far as GrowLimit
    };
    QString Key; // what the text is ("BP1", "date", "Page1Titre2"...), for tests and tracing
    QRectF Box;
    QString Text;
    qreal Points = 10;
    bool Bold = false;
    TFit Fit = TFit::Line;
    qreal GrowLimit = 0; // mm from the top of the sheet, for Grow
    // Key of a one-line text of the same page: this text moves down or up so that its first
    // line stands on the same baseline as that text (a value level with its label).
    QString LevelWith;
    // mm from the sheet's left edge, for Line: a text that would run past it moves left
    // just enough to end there (0: none).
    qreal RightLimit = 0;
};

// One equation drawn as the ladder sheet draws it: its cells' symbols and operand names, the
// sheet's pixel being LadderMmPerPixel millimetres.
struct TReportLadder {
    TEquation Equation;
    QPointF At; // mm: top-left corner of the sheet's first cell
    int Rows = 1; // rows of the sheet drawn, from the first
};

enum class TReportPicture { None, Panel6, Panel8, Connectors };

struct TReportPage {
    int Number = 0; // 1 to the page count
    int Count = 0; // pages of the document
    std::vector<TReportText> Texts;
    TReportPicture Picture = TReportPicture::None;
    std::vector<TReportLadder> Ladders;
    std::vector<QLineF> Rules; // thin lines, mm

    const TReportText* Find(const QString& key) const;
};

// The sheet's pixel on the program pages, in millimetres: a cell of 75 x 100 pixels is
// 16.5 x 22 mm.
inline constexpr qreal LadderMmPerPixel = 0.22;
// The right edge of the frame, in millimetres: the equations' headings and their operand
// names are cut there.
inline constexpr qreal LadderRightLimit = 199.5;

// Paints a filled page. The painter's device is an A4 sheet whose origin is the sheet's
// top-left corner (no margin; see PrepareSheet).
void PaintReportPage(QPainter& painter, const TReportPage& page);

} // namespace ziv

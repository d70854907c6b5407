#pragma once
// The sheet of the developer mode: one tab per equation of the program over the ladder sheet
// of the equation shown, the operand pick list over the selected contact or coil, the button
// that inverts that operand, and the popup menu of the sheet and its tabs.
//
// The pick list offers the names of the settings file's addressing table: the generic ones,
// or, once the program has its own (front panel keys and LEDs, outputs, inputs), those in
// their place (editor/PickListNames.h). The addressing table of the configuration follows
// the list, so that a download finds the codes of the program's names. The sheet writes operands only through
// the document and redraws itself from the document's change signals; any change of the
// program hides the pick list and the inversion button, but for a change of the selected
// cell's operand, which keeps them there (the pick list closes on Enter).
#include <QWidget>

class QBoxLayout;

namespace ziv {

struct TAppContext;
class TProgramDocument;

class IEquationSheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows and edits another document from now on.
    virtual void SetDocument(TProgramDocument& document) = 0;
    // While locked (a transfer runs) the sheet shows the program and its tabs still turn,
    // but nothing is written: no pick list, no inversion, and the menu offers nothing.
    virtual void SetLocked(bool locked) = 0;
    // Draws the document again: tabs, names of the pick list, sheet, menu.
    virtual void Redraw() = 0;

signals:
    // What the menu's entries and the keys ask of the program commands: delete or rename
    // the equation shown, move it (Control + G: -1, Control + D: +1), undo (Control + Z),
    // redo (Control + Y, Control + Shift + Z). The keys work wherever the focus is in the
    // window while the sheet is shown.
    void DeleteRequested();
    void RenameRequested();
    void MoveRequested(int step);
    void UndoRequested();
    void RedoRequested();
};

// The sheet, 797 x 334 pixels: the tabs (787 x 23) above the ladder sheet (786 x 307 from
// y = 22), with room right and below for the pick list over the last column. The inversion
// button goes into buttonPlace (a row of the frame's equation toolbar). ctx must outlive it.
IEquationSheet* CreateEquationSheet(TAppContext& ctx, TProgramDocument& document, QBoxLayout* buttonPlace,
                                    QWidget* parent);

} // namespace ziv

#pragma once
// The program commands of the developer mode: a new program, opening and saving its file,
// adding, deleting, renaming and moving equations, the dialogs of the description, the
// connectors, the front panel and the parameters, printing the technical file, undo and
// redo (the program file's commands are in editor/ProgramFileCommands.h). The part itself
// is the information panel: the buttons of those dialogs and the counters of equations and
// bytes. Every change of the program is one step of the document's history.
//
// The commands that work on a program (save, the dialogs, print) are offered once there is
// a program to work on: a new one, one opened, or one that has equations; from then on they
// stay offered.
#include <QString>
#include <QWidget>

class QBoxLayout;

namespace ziv {

struct TAppContext;
class TProgramDocument;

class IProgramCommands : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Works on another document from now on.
    virtual void SetDocument(TProgramDocument& document) = 0;
    // Opens a program file as "Ouvrir" does once the file is chosen (also the file given on
    // the command line): a name that does not end in ".KRV" (in any letter case) is refused
    // with a warning; a file that cannot be read, or is no program, leaves the program as it
    // was, with a warning. True when the file was opened.
    virtual bool OpenProgramFile(const QString& path) = 0;
    // The whole of "Ouvrir" with the file already chosen (a file dropped on the window): the
    // question before a program is replaced, then OpenProgramFile. False when refused.
    virtual bool OpenChosenFile(const QString& path) = 0;

    // The equation shown: deleted after a question, renamed through an input box, moved by
    // step places (-1 left, +1 right; nothing past either end).
    virtual void DeleteEquation() = 0;
    virtual void RenameEquation() = 0;
    virtual void MoveEquation(int step) = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;

    // True once there is a program to work on (see above).
    virtual bool Editing() const = 0;
    // While locked (a transfer runs) every command is refused and its button disabled.
    virtual void SetLocked(bool locked) = 0;
    // Draws the document again: counters and the commands offered.
    virtual void Redraw() = 0;

signals:
    // Editing() has become true.
    void EditingStarted();
};

// Where the part's toolbar buttons go: rows of the frame's toolbars.
struct TCommandPlaces {
    QBoxLayout* File = nullptr; // "Nouveau", "Ouvrir", "Enregistrer"
    QBoxLayout* Print = nullptr; // the technical file
    QBoxLayout* Equation = nullptr; // add and delete an equation
};

// The part, 785 x 113 pixels. ctx must outlive it; the description and connector dialogs,
// the equation type chooser and the printing are the context's.
IProgramCommands* CreateProgramCommands(TAppContext& ctx, TProgramDocument& document, const TCommandPlaces& places,
                                        QWidget* parent);

} // namespace ziv

#pragma once
// The program file of the developer mode, for the program commands (editor/ProgramCommands.h):
// a new program, made through the description, front panel and connector dialogs; opening a
// program file; saving the program through the parameters dialog. Each asks first whether
// the program shown may be replaced, when it would be. The file dialogs open where the user
// last went: the folder of the file last chosen, else the program's own, else the user's
// home (never the folder the tool was started from). The commands refuse nothing
// themselves while a transfer runs: their caller does.
#include <QString>
#include <functional>

class QWidget;

namespace ziv {

struct TAppContext;
class TProgramDocument;

// The caption of the document, with " *" while it holds changes not saved.
QString MarkedCaption(const TProgramDocument& document);

class TProgramFileCommands {
public:
    explicit TProgramFileCommands(TAppContext& ctx)
        : ctx_(ctx)
    {
    }

    // Called once there is a program to work on: a new one (fresh) or one opened, before
    // any warning on how its file was read.
    std::function<void(bool fresh)> Started;

    // "Nouveau": the three dialogs fill a new program aside; it replaces the document only
    // when all three are validated.
    void New(TProgramDocument& document, QWidget* parent);
    // "Ouvrir": the file chosen in the file dialog is opened as Open does.
    void Choose(TProgramDocument& document);
    // "Ouvrir" with the file already chosen. False when refused or not opened.
    bool OpenChosen(TProgramDocument& document, const QString& path);
    // Opens a program file (see IProgramCommands::OpenProgramFile). True when opened.
    bool Open(TProgramDocument& document, const QString& path);
    // "Enregistrer": where, then the parameters, then the file written whole.
    void Save(TProgramDocument& document, QWidget* parent);

private:
    QString StartDir(const TProgramDocument& document) const;
    void Remember(const QString& chosen);

    TAppContext& ctx_;
    QString lastDir_; // the folder of the program file last chosen, opened or saved
};

} // namespace ziv

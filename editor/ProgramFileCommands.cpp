/*
 * Carries out the developer mode's file commands on a TProgramDocument: a new program made through
 * three dialogs, a .KRV file opened from the file dialog or from a path already chosen, and a save
 * through the parameters dialog. New, Choose and OpenChosen first ask whether the shown program
 * may be replaced, and stop when the context has no prompt. New and a successful Open call
 * Started, so the caller learns that a program is there to work on. The folder of each chosen path
 * goes to lastDir_, and the next file dialog opens there.
 */
#include "editor/ProgramFileCommands.h"

#include "document/ProgramDocument.h"
#include "editor/EditorSupport.h"
#include "editor/FacadeDlg.h"
#include "editor/ParametreBasDlg.h"
#include "model/Dictionary.h"
#include "model/Programme.h"
#include "ui/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace ziv {

namespace {

QString ProgramFilter() { return DicoText("FiltreProgramme", "Programme ZIV8O5 parametrable (*.KRV)"); }

// The editor's own title is used when its text is not empty; otherwise the title comes from the
// dictionary.
QString WarningTitle(const TAppContext& ctx)
{
    const QString title = EditorText(ctx, "TitreMess6");
    return title.isEmpty() ? DicoText("TitreAttention", "Attention") : title;
}

} // namespace

QString MarkedCaption(const TProgramDocument& document)
{
    return document.IsModified() ? document.Caption() + QStringLiteral(" *") : document.Caption();
}

void TProgramFileCommands::New(TProgramDocument& document, QWidget* parent)
{
    if (!ctx_.Prompt || !ConfirmReplaceProgram(ctx_, document))
        return;
    // The three dialogs fill a new program aside; the program shown changes only when
    // all three are validated, so a cancel anywhere leaves everything as it was.
    TProgramme fresh(document.Programme());
    // The copy is emptied before the dialogs fill it, so nothing of the shown program carries over
    // into the new one.
    fresh.Reset();
    // A context without a description editor counts as a cancel, so no new program is made.
    bool validated = ctx_.EditDescription && ctx_.EditDescription(fresh, parent);
    // Read from the front panel dialog once it has closed, and used only when every dialog is
    // accepted: true gives 6 keys, false gives 8.
    bool six = true;
    if (validated) {
        TFacadeDlg facade(fresh, ctx_.ExeDir, *ctx_.Prompt, parent);
        validated = facade.exec() == QDialog::Accepted;
        six = facade.SixTouches();
    }
    if (validated)
        validated = ctx_.EditConnectors && ctx_.EditConnectors(fresh, parent);
    if (!validated)
        return;
    fresh.NbTouches = six ? 6 : 8;
    document.NewProgramme(fresh, EditorText(ctx_, "Texte3"));
    ShowCaption(ctx_, MarkedCaption(document));
    // The flag is true here because the program is fresh; Open passes false.
    if (Started)
        Started(true);
}

void TProgramFileCommands::Choose(TProgramDocument& document)
{
    if (!ctx_.Prompt || !ConfirmReplaceProgram(ctx_, document))
        return;
    const QString path = ctx_.Prompt->OpenFileName(DicoText("TitreOuvrirProgramme", "Ouvrir un programme"),
                                                   StartDir(document), ProgramFilter());
    if (path.isEmpty())
        return;
    // The folder is remembered before the file is checked, so even a refused file moves the next
    // dialog's start folder.
    Remember(path);
    Open(document, path);
}

bool TProgramFileCommands::OpenChosen(TProgramDocument& document, const QString& path)
{
    if (!ctx_.Prompt || !ConfirmReplaceProgram(ctx_, document))
        return false;
    Remember(path);
    return Open(document, path);
}

bool TProgramFileCommands::Open(TProgramDocument& document, const QString& path)
{
    // Only the name is checked, before any read: "prog.krv" passes and "prog.txt" is refused.
    if (!path.endsWith(QStringLiteral(".KRV"), Qt::CaseInsensitive)) {
        Warn(ctx_, WarningTitle(ctx_),
             DicoText("PasUnFichierKRV",
                      "%1 n'est pas un programme ZIV8O5 : un programme est un fichier .KRV. Le programme "
                      "en cours est gardé.",
                      QDir::toNativeSeparators(path)));
        return false;
    }
    const QString caption = EditorText(ctx_, "Texte5") + QDir::toNativeSeparators(path);
    QStringList problems;
    // Problems can be reported both when the file opened only in part and when it did not open at
    // all.
    const bool opened = document.Open(path, caption, &problems);
    if (opened) {
        ShowCaption(ctx_, MarkedCaption(document));
        ShowStatus(ctx_, DicoText("ProgrammeOuvert", "Programme %1 ouvert", QFileInfo(path).fileName()));
        // Started runs before the warning below, so the caller's reaction to a new program comes
        // first.
        if (Started)
            Started(false);
    }
    if (!problems.isEmpty()) {
        const QString title = WarningTitle(ctx_);
        // An opened file gets an introducing line, a blank line and then one problem per line; a
        // failed open shows the problems alone.
        const QString text = opened
            ? DicoText("FichierLuEnPartie", "Le programme a été ouvert, mais le fichier %1 n'a pas été lu en entier :",
                       QDir::toNativeSeparators(path)) +
                QStringLiteral("\n\n") + problems.join(QLatin1Char('\n'))
            : problems.join(QLatin1Char('\n'));
        Warn(ctx_, title, text);
    }
    return opened;
}

void TProgramFileCommands::Save(TProgramDocument& document, QWidget* parent)
{
    if (!ctx_.Prompt)
        return;
    // Where first, as every save asks; then the parameters, which every save passes through
    // (they also count the equations).
    const QString chosen = ctx_.Prompt->SaveFileName(DicoText("TitreEnregistrerProgramme", "Enregistrer le programme"),
                                                     StartDir(document), ProgramFilter());
    if (chosen.isEmpty())
        return;
    Remember(chosen);
    // The existence question and the caption use the path KrvTarget gives, while the document's
    // Save receives the path as chosen.
    const QString target = TProgramme::KrvTarget(chosen);
    // The existing file is not removed first: the new one replaces it whole once written,
    // and a failed write leaves it as it was.
    if (QFileInfo::exists(target) &&
        !AskYes(ctx_, EditorText(ctx_, "TitreMess6"),
                DicoText("LeFichier", "Le fichier %1", QDir::toNativeSeparators(chosen)) + EditorText(ctx_, "Mess5")))
        return;
    // The parameters are edited on a copy, so a cancel returns with the document unchanged. The
    // braces destroy the dialog before the save.
    TProgramme edited(document.Programme());
    {
        TParametreBasDlg parametres(edited, *ctx_.Prompt, parent, ctx_.ExeDir);
        if (parametres.exec() != QDialog::Accepted)
            return;
    }
    // The parameters are applied before the write, so they stay in the document even when the save
    // below fails.
    document.ChangeParametres(edited);

    const QString caption = EditorText(ctx_, "Texte5") + QDir::toNativeSeparators(target);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool saved = document.Save(chosen, caption, &error);
    // The cursor is restored right after the write, on success and on failure alike.
    QApplication::restoreOverrideCursor();
    if (!saved) {
        // On failure the status line is cleared, and the error is shown in a box.
        ShowStatus(ctx_, QString());
        Warn(ctx_, DicoText("TitreEnregistrer", "Enregistrer"), error, true);
        return;
    }
    ShowCaption(ctx_, MarkedCaption(document));
    ShowStatus(ctx_, DicoText("ProgrammeEnregistre", "Programme enregistré dans %1", QDir::toNativeSeparators(target)));
}

QString TProgramFileCommands::StartDir(const TProgramDocument& document) const
{
    // The remembered folder is used only while it still exists. If it was removed, the program's
    // folder is used, then home.
    if (!lastDir_.isEmpty() && QFileInfo(lastDir_).isDir())
        return lastDir_;
    if (!document.FilePath().isEmpty())
        return QFileInfo(document.FilePath()).absolutePath();
    return QDir::homePath();
}

void TProgramFileCommands::Remember(const QString& chosen)
{
    // An empty path leaves the remembered folder unchanged.
    if (!chosen.isEmpty())
        lastDir_ = QFileInfo(chosen).absolutePath();
}

} // namespace ziv

/*
 * Implements the program command bar: file and equation buttons placed in the frames that
 * TCommandPlaces gives, and a panel of configuration buttons and counters. It follows one
 * TProgramDocument at a time through its Changed, CaptionChanged and ModifiedChanged signals, and
 * Sync turns each change into counter values and button states. Three flags drive the buttons:
 * editing_ turns on once a program is started and stays on, deleteOffered_ tracks whether delete
 * is offered, and locked_ disables every command. Each dialog edits a copy of the program and
 * hands it back through a document Change method.
 */
#include "editor/ProgramCommands.h"

#include "document/ProgramDocument.h"
#include "editor/EditorSupport.h"
#include "editor/FacadeDlg.h"
#include "editor/ParametreBasDlg.h"
#include "editor/ProgramFileCommands.h"
#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/AppContext.h"
#include "ui/LabeledEdit.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>

namespace ziv {

namespace {

// Makes a read-only counter in bold lime on black that starts at 0, placed with its label by
// PlaceWithLabel at left and top in a 57 by 29 box.
TLabeledEdit* CounterEdit(QWidget* parent, const char* name, const QString& label, int left, int top)
{
    auto* e = new TLabeledEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setText(QStringLiteral("0"));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = e->font();
    f.setBold(true);
    f.setPixelSize(19);
    e->setFont(f);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, clBlack);
    pal.setColor(QPalette::Text, clLime);
    e->setPalette(pal);
    QFont lf = e->EditLabel()->font();
    lf.setBold(true);
    lf.setPixelSize(16);
    e->SetLabelFont(lf);
    e->EditLabel()->setText(label);
    e->PlaceWithLabel(left, top, 57, 29);
    return e;
}

void SetTextColour(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, colour);
    w->setPalette(pal);
}

class TProgramCommands final : public IProgramCommands {
public:
    TProgramCommands(TAppContext& ctx, TProgramDocument& document, const TCommandPlaces& places, QWidget* parent);

    void SetDocument(TProgramDocument& document) override;
    bool OpenProgramFile(const QString& path) override;
    bool OpenChosenFile(const QString& path) override;
    void DeleteEquation() override;
    void RenameEquation() override;
    void MoveEquation(int step) override;
    void Undo() override;
    void Redo() override;
    bool Editing() const override { return editing_; }
    void SetLocked(bool locked) override;
    void Redraw() override { Sync(TProgramDocument::Everything); }

private:
    void BuildButtons(const TCommandPlaces& places);
    void BuildPanel();

    void NewProgram();
    void OpenProgram();
    void SaveProgram();
    void AddEquation();
    void EditDescription();
    void EditConnectors();
    void EditFrontPanel();
    void EditParameters();
    void Print();

    void Sync(int what);
    void StartEditing();
    void UpdateStates();
    void UpdateCounters();

    TAppContext& ctx_;
    TProgramDocument* doc_;
    bool editing_ = false;
    bool deleteOffered_ = false; // the delete button: the program has equations, or is new
    bool locked_ = false;
    TProgramFileCommands files_;

    QToolButton* pbNouveauProg_ = nullptr;
    QToolButton* pbOuvrirProg_ = nullptr;
    QToolButton* pbEnregistrerProg_ = nullptr;
    QToolButton* pbPrint_ = nullptr;
    QToolButton* pbNewEquation_ = nullptr;
    QToolButton* pbSuppEquation_ = nullptr;
    QPushButton* pbConfigDescriptif_ = nullptr;
    QPushButton* pbConfigConnecteur_ = nullptr;
    QPushButton* pbConfigFacade_ = nullptr;
    QPushButton* pbConfigParamK_ = nullptr;
    TLabeledEdit* leNbEquation_ = nullptr;
    TLabeledEdit* leNbOctet_ = nullptr;
};

TProgramCommands::TProgramCommands(TAppContext& ctx, TProgramDocument& document, const TCommandPlaces& places,
                                   QWidget* parent)
    : IProgramCommands(parent)
    , ctx_(ctx)
    , doc_(&document)
    , files_(ctx)
{
    // A fresh program offers delete at once, even before it has an equation. Both fresh and opened
    // programs turn editing on and refresh the buttons.
    files_.Started = [this](bool fresh) {
        if (fresh)
            deleteOffered_ = true;
        StartEditing();
        UpdateStates();
    };
    setObjectName(QStringLiteral("pInformation"));
    resize(785, 113);
    FillBackground(this, clCream);
    BuildButtons(places);
    BuildPanel();
    SetDocument(document);
}

void TProgramCommands::BuildButtons(const TCommandPlaces& places)
{
    // The file buttons go into places.File and the print button into places.Print, outside this
    // widget. The equation buttons get glyph icons built from ExeDir, a bitmap name and a standard
    // style icon.
    pbNouveauProg_ = AddTextButton(places.File, "pbNouveauProg", QStringLiteral("Nouveau"));
    connect(pbNouveauProg_, &QToolButton::clicked, this, &TProgramCommands::NewProgram);
    pbOuvrirProg_ = AddTextButton(places.File, "pbOuvrirProg", QStringLiteral("Ouvrir"));
    connect(pbOuvrirProg_, &QToolButton::clicked, this, &TProgramCommands::OpenProgram);
    pbEnregistrerProg_ = AddTextButton(places.File, "pbEnregistrerProg", QStringLiteral("Enregistrer"));
    connect(pbEnregistrerProg_, &QToolButton::clicked, this, &TProgramCommands::SaveProgram);
    pbPrint_ = AddTextButton(places.Print, "pbPrint", QStringLiteral("Imprimer"));
    connect(pbPrint_, &QToolButton::clicked, this, &TProgramCommands::Print);

    pbNewEquation_ =
        AddGlyphButton(places.Equation, "pbNewEquation",
                       GlyphIcon(ctx_.ExeDir, "AjoutEquation.bmp", QStyle::SP_FileDialogNewFolder, style()),
                       DicoText("BulleAjoutEquation", "Ajouter une équation"));
    connect(pbNewEquation_, &QToolButton::clicked, this, &TProgramCommands::AddEquation);
    pbSuppEquation_ = AddGlyphButton(places.Equation, "pbSuppEquation",
                                     GlyphIcon(ctx_.ExeDir, "SuppEquation.bmp", QStyle::SP_TrashIcon, style()),
                                     DicoText("BulleSuppEquation", "Supprimer l'équation"));
    connect(pbSuppEquation_, &QToolButton::clicked, this, &TProgramCommands::DeleteEquation);
}

void TProgramCommands::BuildPanel()
{
    auto* configuration = new QGroupBox(QStringLiteral("Configuration"), this);
    configuration->setObjectName(QStringLiteral("gbConfiguration"));
    configuration->setGeometry(8, 8, 273, 97);
    FillBackground(configuration, clMoneyGreen);
    auto button = [configuration](const char* name, const QString& caption, int left, int top) {
        auto* b = new QPushButton(caption, configuration);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, top, 113, 33);
        return b;
    };
    pbConfigDescriptif_ = button("pbConfigDescriptif", QStringLiteral("Descriptif"), 8, 16);
    pbConfigConnecteur_ = button("pbConfigConnecteur", QStringLiteral("Connecteur"), 152, 16);
    pbConfigFacade_ = button("pbConfigFacade", QStringLiteral("Facade"), 8, 58);
    pbConfigParamK_ = button("pbConfigParamK", QStringLiteral("Parametres Prog."), 152, 58);
    connect(pbConfigDescriptif_, &QPushButton::clicked, this, &TProgramCommands::EditDescription);
    connect(pbConfigConnecteur_, &QPushButton::clicked, this, &TProgramCommands::EditConnectors);
    connect(pbConfigFacade_, &QPushButton::clicked, this, &TProgramCommands::EditFrontPanel);
    connect(pbConfigParamK_, &QPushButton::clicked, this, &TProgramCommands::EditParameters);

    auto* counters = new QGroupBox(QStringLiteral("Infos sur le programme en cours"), this);
    counters->setObjectName(QStringLiteral("gbInfoProgEnCours"));
    counters->setGeometry(496, 8, 281, 97);
    FillBackground(counters, clMoneyGreen);
    leNbEquation_ = CounterEdit(counters, "leNbEquation", QStringLiteral("Nbre d'équations"), 208, 17);
    leNbOctet_ = CounterEdit(counters, "leNbOctet", QStringLiteral("Nbre d'octets (256 max)"), 208, 57);
}

// ---- The document ----

void TProgramCommands::SetDocument(TProgramDocument& document)
{
    // Every connection from the old document is dropped first, so calling SetDocument again, even
    // with the same document, never connects Sync twice. Redraw then shows the new document at
    // once.
    disconnect(doc_, nullptr, this, nullptr);
    doc_ = &document;
    connect(doc_, &TProgramDocument::Changed, this, &TProgramCommands::Sync);
    connect(doc_, &TProgramDocument::CaptionChanged, this, [this] { ShowCaption(ctx_, MarkedCaption(*doc_)); });
    connect(doc_, &TProgramDocument::ModifiedChanged, this, [this] { ShowCaption(ctx_, MarkedCaption(*doc_)); });
    Redraw();
}

void TProgramCommands::Sync(int what)
{
    // Any equation turns delete on and starts editing. With no equations, delete goes off only
    // when the change touched the equations, so a fresh empty program keeps delete until then.
    if (doc_->Programme().GetNbEquation() > 0) {
        deleteOffered_ = true;
        StartEditing();
    } else if (what & TProgramDocument::Equations) {
        deleteOffered_ = false;
    }
    UpdateCounters();
    UpdateStates();
}

void TProgramCommands::StartEditing()
{
    // The guard makes EditingStarted fire once; nothing in this class turns editing_ back off.
    if (editing_)
        return;
    editing_ = true;
    UpdateStates();
    emit EditingStarted();
}

void TProgramCommands::SetLocked(bool locked)
{
    locked_ = locked;
    UpdateStates();
}

void TProgramCommands::UpdateStates()
{
    // New, Open and Add Equation only need an unlocked bar. Save, Print and the configuration
    // dialogs also need a started program, and Delete needs deleteOffered_.
    for (QWidget* w : std::initializer_list<QWidget*>{pbNouveauProg_, pbOuvrirProg_, pbNewEquation_})
        w->setEnabled(!locked_);
    for (QWidget* w : std::initializer_list<QWidget*>{pbEnregistrerProg_, pbPrint_, pbConfigDescriptif_,
                                                      pbConfigConnecteur_, pbConfigFacade_, pbConfigParamK_})
        w->setEnabled(editing_ && !locked_);
    pbSuppEquation_->setEnabled(deleteOffered_ && !locked_);
}

// The byte counter turns yellow from 200 bytes and red from 250.
void TProgramCommands::UpdateCounters()
{
    // Both colours are reset to lime first, so a count that drops below 200 loses its warning
    // colour. Example: 210 bytes show in yellow, 250 in red.
    for (TLabeledEdit* e : {leNbEquation_, leNbOctet_})
        SetTextColour(e, clLime);
    const TProgramme& p = doc_->Programme();
    // With no equations, both counters read 0 without asking the program for its byte count.
    if (p.GetNbEquation() == 0) {
        leNbEquation_->setText(QStringLiteral("0"));
        leNbOctet_->setText(QStringLiteral("0"));
        return;
    }
    const int bytes = p.GetNbOctet();
    if (bytes >= 200)
        SetTextColour(leNbOctet_, bytes >= 250 ? clRed : clYellow);
    leNbOctet_->setText(QString::number(bytes));
    leNbEquation_->setText(QString::number(p.GetNbEquation()));
}

// ---- The program ----

void TProgramCommands::NewProgram()
{
    // Each command checks locked_ itself, as well as through its disabled button.
    if (!locked_)
        files_.New(*doc_, this);
}

void TProgramCommands::OpenProgram()
{
    if (!locked_)
        files_.Choose(*doc_);
}

// The public entry points return false when the bar is locked or when the file command fails.
bool TProgramCommands::OpenChosenFile(const QString& path) { return !locked_ && files_.OpenChosen(*doc_, path); }

bool TProgramCommands::OpenProgramFile(const QString& path) { return !locked_ && files_.Open(*doc_, path); }

void TProgramCommands::SaveProgram()
{
    if (!locked_)
        files_.Save(*doc_, this);
}

// ---- The equations ----

void TProgramCommands::AddEquation()
{
    if (locked_ || !ctx_.ChooseEquationType)
        return;
    TEquation e;
    // The name numbers the new equation after the current count: with 3 equations it is Equation4.
    const std::string name = "Equation" + std::to_string(doc_->Programme().GetNbEquation() + 1);
    e.SetNom(name);
    // The chooser has no cancel: whatever way it closes, its type is taken.
    e.SetType(ctx_.ChooseEquationType(this));
    // 256 bytes may be used to the last one.
    if (doc_->Programme().GetNbOctet() + e.GetNbBits() + 1 > MemoireProgramme) {
        ShowStatus(ctx_, DicoText("MemoirePleine", "Impossible d'ajouter cette équation, mémoire pleine !"));
        return;
    }
    doc_->AddEquation(e);
    ShowStatus(ctx_, DicoText("EquationAjoutee", "Equation %1 ajoutée !", FromCp1252(name)));
}

void TProgramCommands::DeleteEquation()
{
    // Nothing happens when the bar is locked or when GetEquation gives no equation for the current
    // index.
    const int i = doc_->Current();
    const TEquation* e = doc_->Programme().GetEquation(i);
    if (locked_ || !e)
        return;
    // The name is copied before the deletion so the status message can still quote it afterwards.
    const QString caption = FromCp1252(e->GetNom());
    if (!AskYes(ctx_, EditorText(ctx_, "TitreMess2"),
                EditorText(ctx_, "Mess2") + QStringLiteral(" ") + caption + QStringLiteral(" ?")))
        return;
    // The equation before is shown, or the new first one.
    const int remaining = doc_->Programme().GetNbEquation() - 1;
    // Example: deleting index 2 of 5 shows index 1, deleting index 0 shows the new index 0, and
    // deleting the only equation passes -1, so no equation is shown.
    doc_->DeleteEquation(i, remaining == 0 ? -1 : (i == 0 ? 0 : i - 1));
    ShowStatus(ctx_, DicoText("EquationSupprimee", "Equation %1 supprimée !", caption));
}

void TProgramCommands::RenameEquation()
{
    const int i = doc_->Current();
    const TEquation* e = doc_->Programme().GetEquation(i);
    if (locked_ || !ctx_.Prompt || !e)
        return;
    bool ok = false;
    const QString old = FromCp1252(e->GetNom());
    // The input starts empty. If the user cancels (ok false), enters an empty name, or the
    // document refuses the rename, nothing changes and no status is shown.
    const QString name =
        ctx_.Prompt->InputText(DicoText("TitreRenommer", "Renommer l'équation : %1", old),
                               DicoText("InviteNouveauNom", "Nouveau nom de l'équation %1 :", old), QString(), &ok);
    if (ok && !name.isEmpty() && doc_->RenameEquation(i, ToCp1252(name)))
        ShowStatus(ctx_, DicoText("EquationRenommee", "Equation %1 renommée %2", old, name));
}

void TProgramCommands::MoveEquation(int step)
{
    const int i = doc_->Current();
    const int j = i + step;
    // step is added to the current index, so -1 moves the equation up. A target outside 0 to count
    // - 1, or having no current equation (i below 0), is ignored.
    if (locked_ || i < 0 || j < 0 || j >= doc_->Programme().GetNbEquation())
        return;
    doc_->MoveEquation(i, j);
}

// What the status bar said of the step undone or redone is no longer true: it says what was done.
void TProgramCommands::Undo()
{
    // The stack is checked first, so the status never reports an undo or redo that did not happen.
    if (locked_ || !doc_->UndoStack()->canUndo())
        return;
    doc_->UndoStack()->undo();
    ShowStatus(ctx_, DicoText("ModificationAnnulee", "Modification annulée"));
}

void TProgramCommands::Redo()
{
    if (locked_ || !doc_->UndoStack()->canRedo())
        return;
    doc_->UndoStack()->redo();
    ShowStatus(ctx_, DicoText("ModificationRetablie", "Modification rétablie"));
}

// ---- The dialogs ----

void TProgramCommands::EditDescription()
{
    if (locked_ || !ctx_.EditDescription)
        return;
    // The dialog edits a copy, and the document gets it only when the dialog returns true.
    TProgramme edited(doc_->Programme());
    if (ctx_.EditDescription(edited, this))
        doc_->ChangeDescription(edited);
}

void TProgramCommands::EditConnectors()
{
    if (locked_ || !ctx_.EditConnectors)
        return;
    TProgramme edited(doc_->Programme());
    ctx_.EditConnectors(edited, this);
    // The dialog writes only when validated; the pick list takes the program's names
    // however it closed.
    doc_->ChangeConnectors(edited);
}

void TProgramCommands::EditFrontPanel()
{
    if (locked_ || !ctx_.Prompt)
        return;
    TProgramme edited(doc_->Programme());
    bool six = true;
    {
        TFacadeDlg facade(edited, ctx_.ExeDir, *ctx_.Prompt, this);
        facade.exec();
        six = facade.SixTouches();
    }
    // The key count picked counts even when the dialog was not validated.
    edited.NbTouches = six ? 6 : 8;
    doc_->ChangeFacade(edited);
}

void TProgramCommands::EditParameters()
{
    if (locked_ || !ctx_.Prompt)
        return;
    TProgramme edited(doc_->Programme());
    TParametreBasDlg parametres(edited, *ctx_.Prompt, this, ctx_.ExeDir);
    // Only the Accepted result, given after pbValiderClick has written into edited, reaches the
    // document.
    if (parametres.exec() == QDialog::Accepted)
        doc_->ChangeParametres(edited);
}

void TProgramCommands::Print()
{
    // Printing is optional: without a PrintTechnicalFile callback, the button does nothing.
    if (!locked_ && ctx_.PrintTechnicalFile)
        ctx_.PrintTechnicalFile(this);
}

} // namespace

IProgramCommands* CreateProgramCommands(TAppContext& ctx, TProgramDocument& document, const TCommandPlaces& places,
                                        QWidget* parent)
{
    // The widget is built with parent as its Qt parent, which owns it when parent is not null.
    return new TProgramCommands(ctx, document, places, parent);
}

} // namespace ziv

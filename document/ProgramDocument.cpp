/*
 * Holds the program being edited behind a QUndoStack. Each edit method first checks its arguments
 * against the current program and returns false when the edit is invalid or would change nothing;
 * otherwise it pushes a command, and the push applies it at once. Every command records the
 * current equation before and after, applies its change, sets the current equation quietly, and
 * then emits one Changed with the flags it touched plus Selection. The stack's clean state drives
 * ModifiedChanged. Open and Save mark the history clean, and Replace starts the history again with
 * one undoable step.
 */
#include "document/ProgramDocument.h"

#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoCommand>
#include <QUndoStack>
#include <array>
#include <memory>
#include <vector>

namespace ziv {

using Change = TProgramDocument::Change;

// What every step shares: the equation shown before it and after it, and the signal that
// tells the views what it touched.
class TDocumentCommand : public QUndoCommand {
public:
    // The order matters: the program is changed first, then the current equation is set, then a
    // single notification goes out, so views redraw the new program with its selection already in
    // place.
    void redo() final
    {
        Redo();
        doc_.SetCurrentQuietly(currentAfter_);
        doc_.Notify(touched_ | Change::Selection);
    }
    void undo() final
    {
        Undo();
        doc_.SetCurrentQuietly(currentBefore_);
        doc_.Notify(touched_ | Change::Selection);
    }

protected:
    // currentBefore_ is read here, before the stack's push runs redo, so undo returns to the
    // equation that was current when the step was made.
    TDocumentCommand(TProgramDocument& doc, const QString& text, int touched, int currentAfter)
        : QUndoCommand(text)
        , doc_(doc)
        , touched_(touched)
        , currentBefore_(doc.Current())
        , currentAfter_(currentAfter)
    {
    }
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    TProgramme& Prog() { return doc_.Edited(); }

    TProgramDocument& doc_;

private:
    int touched_;
    int currentBefore_;
    int currentAfter_;
};

namespace {

// Names are held in std::string as Cp1252 bytes, and this turns them into QString for step
// captions.
QString Name(const std::string& nom) { return FromCp1252(nom); }

// One operand written (chosen, inverted or cleared); the output also names its equation.
class TSetOperandCommand final : public TDocumentCommand {
public:
    // When the operand also names its equation, Equations is added to the touched flags so lists
    // showing names refresh. The current equation stays as it is.
    TSetOperandCommand(TProgramDocument& doc, int equation, int slot, const std::string& text, bool namesEquation,
                       const QString& caption)
        : TDocumentCommand(doc, caption, Change::Operands | (namesEquation ? Change::Equations : 0), doc.Current())
        , equation_(equation)
        , slot_(slot)
        , after_(text)
        , namesEquation_(namesEquation)
    {
        // There is no null check here; SetOperand validates the equation and slot before creating
        // this command.
        const TEquation* e = doc.Programme().GetEquation(equation);
        before_ = e->GetBit(slot);
        nomBefore_ = e->GetNom();
    }

private:
    // Redo writes the new name only when namesEquation is set; otherwise it rewrites the old name,
    // leaving it unchanged. Undo restores both the operand and the name.
    void Redo() override { Apply(after_, namesEquation_ ? after_ : nomBefore_); }
    void Undo() override { Apply(before_, nomBefore_); }
    void Apply(const std::string& text, const std::string& nom)
    {
        // If the equation no longer exists, the step does nothing.
        if (TEquation* e = Prog().GetEquation(equation_)) {
            e->SetBit(slot_, text);
            e->SetNom(nom);
        }
    }

    int equation_;
    int slot_;
    std::string before_, after_, nomBefore_;
    bool namesEquation_;
};

class TAddEquationCommand final : public TDocumentCommand {
public:
    // index_ is the equation count before adding. With 3 equations, the new one lands at index 3,
    // becomes current, and undo deletes index 3.
    TAddEquationCommand(TProgramDocument& doc, const TEquation& e)
        : TDocumentCommand(doc, QStringLiteral("Ajout de l'équation ") + Name(e.GetNom()), Change::Equations,
                           doc.Programme().GetNbEquation())
        , equation_(e)
        , index_(doc.Programme().GetNbEquation())
    {
    }

private:
    // A fresh copy is made on each redo, so the stored equation_ stays intact for redo after undo.
    void Redo() override { Prog().AddEquation(new TEquation(equation_)); }
    void Undo() override { Prog().DeleteEquation(index_); }

    TEquation equation_;
    int index_;
};

class TDeleteEquationCommand final : public TDocumentCommand {
public:
    // The caller picks which equation becomes current after the deletion. The equation is copied
    // first so undo can bring it back.
    TDeleteEquationCommand(TProgramDocument& doc, int index, int currentAfter)
        : TDocumentCommand(
              doc, QStringLiteral("Suppression de l'équation ") + Name(doc.Programme().GetEquation(index)->GetNom()),
              Change::Equations, currentAfter)
        , equation_(*doc.Programme().GetEquation(index))
        , index_(index)
    {
    }

private:
    void Redo() override { Prog().DeleteEquation(index_); }
    void Undo() override
    {
        auto& list = Prog().Equations;
        // The equation is reinserted at its old index, clamped to the list end. For example, index
        // 5 on a list of 3 inserts at position 3.
        const size_t at = std::min(size_t(index_), list.size());
        list.insert(list.begin() + long(at), std::make_unique<TEquation>(equation_));
    }

    TEquation equation_;
    int index_;
};

class TRenameEquationCommand final : public TDocumentCommand {
public:
    // After the rename, the renamed equation becomes current.
    TRenameEquationCommand(TProgramDocument& doc, int index, const std::string& nom)
        : TDocumentCommand(doc, QStringLiteral("Renommer l'équation"), Change::Equations, index)
        , index_(index)
        , before_(doc.Programme().GetEquation(index)->GetNom())
        , after_(nom)
    {
    }

private:
    void Redo() override { Apply(after_); }
    void Undo() override { Apply(before_); }
    void Apply(const std::string& nom)
    {
        if (TEquation* e = Prog().GetEquation(index_))
            e->SetNom(nom);
    }

    int index_;
    std::string before_, after_;
};

class TMoveEquationCommand final : public TDocumentCommand {
public:
    TMoveEquationCommand(TProgramDocument& doc, int from, int to)
        : TDocumentCommand(doc, QStringLiteral("Déplacer l'équation"), Change::Equations, to)
        , from_(from)
        , to_(to)
    {
    }

private:
    // Both directions perform the same exchange, because swapping the same two positions twice
    // restores the order. After redo, the equation at `to` becomes current.
    void Redo() override { Prog().ExchangeEquations(from_, to_); }
    void Undo() override { Prog().ExchangeEquations(from_, to_); }

    int from_, to_;
};

// The parts of the program that the dialogs change, each read from and written into a
// program as a whole.
struct DescriptionPart {
    std::string Resume;
    // Of and Into must keep the same order: Fonctionnement, ChargesOuvertes, Delestage,
    // CoupureAuto.
    std::array<std::vector<std::string>, 4> Lists;
    static constexpr int Touched = Change::Description;
    static QString Text() { return QStringLiteral("Descriptif"); }
    static DescriptionPart Of(const TProgramme& p)
    {
        return {p.Resume, {p.Fonctionnement, p.ChargesOuvertes, p.Delestage, p.CoupureAuto}};
    }
    void Into(TProgramme& p) const
    {
        p.Resume = Resume;
        p.Fonctionnement = Lists[0];
        p.ChargesOuvertes = Lists[1];
        p.Delestage = Lists[2];
        p.CoupureAuto = Lists[3];
    }
    // Comparing every field lets ChangePart push nothing when a dialog closes without edits.
    bool operator==(const DescriptionPart&) const = default;
};

struct FacadePart {
    std::array<std::string, NbFacade> Facade;
    int NbTouches;
    static constexpr int Touched = Change::NameSource;
    static QString Text() { return QStringLiteral("Facade"); }
    static FacadePart Of(const TProgramme& p) { return {p.Facade, p.NbTouches}; }
    void Into(TProgramme& p) const
    {
        p.Facade = Facade;
        p.NbTouches = NbTouches;
    }
    bool operator==(const FacadePart&) const = default;
};

struct ConnectorPart {
    std::array<std::string, NbMic> Mic;
    static constexpr int Touched = Change::NameSource;
    static QString Text() { return QStringLiteral("Connecteur"); }
    static ConnectorPart Of(const TProgramme& p) { return {p.Mic}; }
    void Into(TProgramme& p) const { p.Mic = Mic; }
    bool operator==(const ConnectorPart&) const = default;
};

struct ParametresPart {
    std::array<std::string, NbParametres> Parametres;
    static constexpr int Touched = Change::Parametres;
    static QString Text() { return QStringLiteral("Parametres Prog."); }
    static ParametresPart Of(const TProgramme& p) { return {p.Parametres}; }
    void Into(TProgramme& p) const { p.Parametres = Parametres; }
    bool operator==(const ParametresPart&) const = default;
};

// What a dialog changed. The front panel and connector names also put the program's
// names into the pick list.
template <class Part>
class TChangePartCommand final : public TDocumentCommand {
public:
    // programNames adds NameSource to the touched flags and sets the names to Program after the
    // step. Undo restores whatever names were in use before.
    TChangePartCommand(TProgramDocument& doc, const Part& after, bool programNames)
        : TDocumentCommand(doc, Part::Text(), Part::Touched | (programNames ? Change::NameSource : 0), doc.Current())
        , before_(Part::Of(doc.Programme()))
        , after_(after)
        , namesBefore_(doc.Names())
        , namesAfter_(programNames ? TProgramDocument::OperandNames::Program : doc.Names())
    {
    }

private:
    void Redo() override
    {
        after_.Into(Prog());
        // Names are set quietly because the base class sends the one notification after Redo.
        doc_.SetNamesQuietly(namesAfter_);
    }
    void Undo() override
    {
        before_.Into(Prog());
        doc_.SetNamesQuietly(namesBefore_);
    }

    Part before_, after_;
    TProgramDocument::OperandNames namesBefore_, namesAfter_;
};

// The program and what goes with it, for the steps that replace it whole.
struct DocumentState {
    TProgramme Programme;
    QString Path;
    QString Caption;
    TProgramDocument::OperandNames Names;
    // Current is -1 when the program has no equation.
    int Current;
};

// A new program, or one read back from the block.
class TReplaceProgrammeCommand final : public TDocumentCommand {
public:
    TReplaceProgrammeCommand(TProgramDocument& doc, const QString& text, DocumentState before, DocumentState after)
        : TDocumentCommand(doc, text, Change::Everything, after.Current)
        , before_(std::move(before))
        , after_(std::move(after))
    {
    }

private:
    void Redo() override { Apply(after_); }
    void Undo() override { Apply(before_); }
    void Apply(const DocumentState& s)
    {
        // The whole program is copied in, and then the names and origin are set. SetOrigin may
        // emit CaptionChanged on its own.
        Prog() = s.Programme;
        doc_.SetNamesQuietly(s.Names);
        doc_.SetOrigin(s.Path, s.Caption);
    }

    DocumentState before_, after_;
};

} // namespace

TProgramDocument::TProgramDocument(QObject* parent)
    : QObject(parent)
    , stack_(new QUndoStack(this))
{
    // The stack reports clean as true, so it is inverted into ModifiedChanged.
    connect(stack_, &QUndoStack::cleanChanged, this, [this](bool clean) { emit ModifiedChanged(!clean); });
}

TProgramDocument::~TProgramDocument() = default;

bool TProgramDocument::IsModified() const { return !stack_->isClean(); }

void TProgramDocument::Notify(int what) { emit Changed(what); }

// Notifies only on a real change. Undo steps use SetCurrentQuietly instead, so they notify once.
void TProgramDocument::SetCurrent(int index)
{
    if (index == current_)
        return;
    current_ = index;
    Notify(Change::Selection);
}

void TProgramDocument::SetNames(OperandNames names)
{
    if (names == names_)
        return;
    names_ = names;
    Notify(Change::NameSource);
}

// The path is always stored, but CaptionChanged fires only when the caption text differs.
void TProgramDocument::SetOrigin(const QString& path, const QString& caption)
{
    filePath_ = path;
    if (caption_ == caption)
        return;
    caption_ = caption;
    emit CaptionChanged(caption_);
}

bool TProgramDocument::SetOperand(int equation, int slot, const std::string& text, bool namesEquation)
{
    const TEquation* e = programme_.GetEquation(equation);
    // Slots are 1-based, from 1 to GetNbBits.
    if (!e || slot < 1 || slot > e->GetNbBits())
        return false;
    // No step is pushed when the operand already equals text and, if it names the equation, the
    // name already equals text too.
    if (e->GetBit(slot) == text && (!namesEquation || e->GetNom() == text))
        return false;
    stack_->push(new TSetOperandCommand(*this, equation, slot, text, namesEquation,
                                        QStringLiteral("Opérande ") + FromCp1252(text)));
    return true;
}

bool TProgramDocument::InvertOperand(int equation, int slot)
{
    const TEquation* e = programme_.GetEquation(equation);
    // An empty operand has nothing to invert.
    if (!e || slot < 1 || slot > e->GetNbBits() || e->GetBit(slot).empty())
        return false;
    stack_->push(new TSetOperandCommand(*this, equation, slot, TEquation::InvertOperand(e->GetBit(slot)), false,
                                        QStringLiteral("Inverser l'opérande")));
    return true;
}

// Always pushes, with no check.
void TProgramDocument::AddEquation(const TEquation& e) { stack_->push(new TAddEquationCommand(*this, e)); }

bool TProgramDocument::DeleteEquation(int i, int currentAfter)
{
    if (!programme_.GetEquation(i))
        return false;
    stack_->push(new TDeleteEquationCommand(*this, i, currentAfter));
    return true;
}

bool TProgramDocument::RenameEquation(int i, const std::string& nom)
{
    const TEquation* e = programme_.GetEquation(i);
    if (!e || e->GetNom() == nom)
        return false;
    stack_->push(new TRenameEquationCommand(*this, i, nom));
    return true;
}

bool TProgramDocument::MoveEquation(int i, int j)
{
    // Both positions must exist and differ.
    if (i == j || !programme_.GetEquation(i) || !programme_.GetEquation(j))
        return false;
    stack_->push(new TMoveEquationCommand(*this, i, j));
    return true;
}

namespace {

// The dialog's copy is reduced to one Part and compared with the document's Part; a step is pushed
// only when they differ.
template <class Part>
bool ChangePart(TProgramDocument& doc, QUndoStack* stack, const TProgramme& edited, bool programNames)
{
    const Part after = Part::Of(edited);
    if (after == Part::Of(doc.Programme()))
        return false;
    stack->push(new TChangePartCommand<Part>(doc, after, programNames));
    return true;
}

} // namespace

bool TProgramDocument::ChangeDescription(const TProgramme& edited)
{
    return ChangePart<DescriptionPart>(*this, stack_, edited, false);
}

bool TProgramDocument::ChangeFacade(const TProgramme& edited)
{
    if (FacadePart::Of(edited) == FacadePart::Of(programme_)) {
        // This switch of names does not go through the stack, so it cannot be undone and does not
        // mark the program modified.
        SetNames(OperandNames::Program); // the pick list is refreshed however the dialog closed
        return false;
    }
    return ChangePart<FacadePart>(*this, stack_, edited, true);
}

bool TProgramDocument::ChangeConnectors(const TProgramme& edited)
{
    if (ConnectorPart::Of(edited) == ConnectorPart::Of(programme_)) {
        SetNames(OperandNames::Program);
        return false;
    }
    return ChangePart<ConnectorPart>(*this, stack_, edited, true);
}

bool TProgramDocument::ChangeParametres(const TProgramme& edited)
{
    return ChangePart<ParametresPart>(*this, stack_, edited, false);
}

void TProgramDocument::Replace(const TProgramme& programme, const QString& caption, OperandNames names)
{
    DocumentState before{programme_, filePath_, caption_, names_, current_};
    // The new program starts unsaved, with no path, and its first equation is current when it has
    // any.
    DocumentState after{programme, QString(), caption, names, programme.GetNbEquation() > 0 ? 0 : -1};
    // The history starts again; undoing this step gives back a program that was saved
    // only if it was saved before.
    const bool wasSaved = stack_->isClean();
    // clear leaves the empty history clean. resetClean makes no position clean, so after an
    // unsaved program, undoing the replacement still shows the program as modified. Either way,
    // the pushed step marks the document modified.
    stack_->clear();
    if (!wasSaved)
        stack_->resetClean();
    // The step caption follows the names mode: Program names mean a new program, and anything else
    // means a read from the block.
    const QString text =
        names == OperandNames::Program ? QStringLiteral("Nouveau programme") : QStringLiteral("Lecture du bloc");
    stack_->push(new TReplaceProgrammeCommand(*this, text, std::move(before), std::move(after)));
}

void TProgramDocument::NewProgramme(const TProgramme& programme, const QString& caption)
{
    Replace(programme, caption, OperandNames::Program);
}

void TProgramDocument::ReplaceFromBlock(const TProgramme& programme, const QString& caption)
{
    Replace(programme, caption, OperandNames::Generic);
}

bool TProgramDocument::Open(const QString& path, const QString& caption, QStringList* problems)
{
    QStringList found;
    const QFileInfo info(path);
    // The check fails when the path is not a regular file or cannot be read as an INI file.
    if (!info.isFile() || TIniFile(path).ReadFailed()) {
        found << DicoText("FichierImpossibleAOuvrir", "Impossible d'ouvrir le fichier %1",
                          QDir::toNativeSeparators(path));
        if (problems)
            *problems = found;
        return false;
    }
    // A file of another kind would open as an empty program in place of the one shown.
    if (!TProgramme::HoldsProgramSections(path)) {
        found << DicoText("PasUnProgramme",
                          "%1 n'est pas un programme ZIV8O5 : il n'a aucune des sections [BLOC], [PARAMETRES], "
                          "[FACADE], [MIC].",
                          QDir::toNativeSeparators(path));
        if (problems)
            *problems = found;
        return false;
    }
    // Reading into a temporary and then moving it keeps the shown program intact until loading
    // finishes. The problems LoadFromFile returns do not stop the replacement.
    TProgramme loaded;
    found = loaded.LoadFromFile(path);
    if (problems)
        *problems = found;
    programme_ = std::move(loaded);
    // Opening is not undoable: the history is emptied and marked clean, so the new program counts
    // as unmodified.
    stack_->clear();
    stack_->setClean();
    current_ = programme_.GetNbEquation() > 0 ? 0 : -1;
    names_ = OperandNames::Program;
    SetOrigin(path, caption);
    // Sent directly, because no command is pushed here to notify.
    Notify(Change::Everything);
    return true;
}

bool TProgramDocument::Save(const QString& path, const QString& caption, QString* error)
{
    // Only a successful write marks the history clean.
    if (!programme_.SaveToFile(path, error))
        return false;
    stack_->setClean();
    // The stored origin is KrvTarget(path), not the path as given.
    SetOrigin(TProgramme::KrvTarget(path), caption);
    return true;
}

// The serial number is set outside the undo stack, so it neither marks the program modified nor
// can be undone.
void TProgramDocument::SetSerialNumber(const std::string& serial)
{
    if (programme_.NoSerie == serial)
        return;
    programme_.NoSerie = serial;
    Notify(Change::Serial);
}

} // namespace ziv

#pragma once
// The program as a document: the one program in memory, the file it was opened from or
// saved to, the undo history and whether it holds changes that no file has. The windows
// change the program only through it; every change is one step of the history.
#include "model/Programme.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

class QUndoStack;

namespace ziv {

class TProgramDocument : public QObject {
    Q_OBJECT
public:
    // Where the pick list takes its names from: the generic names of the settings file
    // (at start and after a read-back), or those with the program's own names applied.
    enum class OperandNames { Generic, Program };

    // What a change touched, for the views (Changed).
    enum Change : int {
        Equations = 0x01, // equations added, removed, renamed or reordered
        Operands = 0x02, // operand texts of an equation
        NameSource = 0x04, // front panel or connector texts, or where the operand names come from
        Parametres = 0x08, // the 18 parameters
        Description = 0x10, // summary and descriptions
        Selection = 0x20, // the equation shown
        Serial = 0x40, // the serial number of the block the program was flashed into
        Everything = 0xFF,
    };

    explicit TProgramDocument(QObject* parent = nullptr);
    ~TProgramDocument() override;

    // The program itself, for reading. Its address stays the same for the document's life.
    // Nothing else writes it: every change goes through the document's functions below.
    const TProgramme& Programme() const { return programme_; }

    QUndoStack* UndoStack() const { return stack_; }
    // True when the program differs from what was last opened or saved (undoing back to
    // that point counts as saved).
    bool IsModified() const;
    // The program file last opened or saved; empty for a new or read-back program.
    const QString& FilePath() const { return filePath_; }
    // The main window caption that goes with the program's origin.
    const QString& Caption() const { return caption_; }

    // The equation shown (-1: none). Choosing another one is not a change of the program.
    int Current() const { return current_; }
    void SetCurrent(int index);
    OperandNames Names() const { return names_; }
    // The pick list took the program's names (a front panel or connector dialog closed).
    void SetNames(OperandNames names);

    // --- Changes, each one step of the history; false when there was nothing to change ---

    // Writes an operand into slot (1..N) of an equation. namesEquation: the text also
    // becomes the equation's name (the output names its equation).
    bool SetOperand(int equation, int slot, const std::string& text, bool namesEquation = false);
    // "V" <-> "F", "Bname" <-> "name"; an empty slot stays as it is.
    bool InvertOperand(int equation, int slot);
    // Appends a copy of e; it becomes the equation shown.
    void AddEquation(const TEquation& e);
    // Removes equation i; the equation shown becomes currentAfter.
    bool DeleteEquation(int i, int currentAfter);
    bool RenameEquation(int i, const std::string& nom);
    // Exchanges equations i and j; the equation shown becomes j.
    bool MoveEquation(int i, int j);
    // The part of edited that a dialog changes replaces the program's.
    bool ChangeDescription(const TProgramme& edited);
    bool ChangeFacade(const TProgramme& edited); // key count and front panel names
    bool ChangeConnectors(const TProgramme& edited);
    bool ChangeParametres(const TProgramme& edited);

    // A new program or one read back from the block replaces the program: the history
    // starts again with this one step, which undo can take back. A new program takes the
    // program's names in the pick list, a read-back the generic ones; neither has a file.
    void NewProgramme(const TProgramme& programme, const QString& caption);
    void ReplaceFromBlock(const TProgramme& programme, const QString& caption);

    // The block the program was just flashed into gave its serial number: the program
    // carries it (the technical file prints it). The block's identity is no edit of the
    // program: not a step of the history, and the program's saved state does not change.
    void SetSerialNumber(const std::string& serial);

    // --- Files (not steps of the history) ---

    // Reads a program file. When it cannot be read at all, nothing changes, problems holds
    // why, and false comes back. Otherwise the program is replaced, the history cleared,
    // the first equation shown and problems holds what the file lacked (equations left out...).
    bool Open(const QString& path, const QString& caption, QStringList* problems);
    // Writes the program as TProgramme::SaveToFile does; on success the program counts as
    // saved under that file. On failure nothing changes and error tells why.
    bool Save(const QString& path, const QString& caption, QString* error);

    // --- For the history's steps ---
    void Notify(int what);
    void SetCurrentQuietly(int index) { current_ = index; }
    void SetNamesQuietly(OperandNames names) { names_ = names; }
    void SetOrigin(const QString& path, const QString& caption);

signals:
    void Changed(int what);
    void CaptionChanged(const QString& caption);
    void ModifiedChanged(bool modified);

private:
    // The history's steps are the one way the program is written.
    friend class TDocumentCommand;
    TProgramme& Edited() { return programme_; }
    void Replace(const TProgramme& programme, const QString& caption, OperandNames names);

    TProgramme programme_;
    QUndoStack* stack_ = nullptr;
    QString filePath_;
    QString caption_;
    int current_ = -1;
    OperandNames names_ = OperandNames::Generic;
};

} // namespace ziv

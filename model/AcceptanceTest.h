#pragma once
// A program's acceptance test: the table of steps that says how the block must behave,
// written by a person beside the program (NOM.KRV -> NOM.recette) in UTF-8 text, one step
// a line. Blank lines and what follows "#" are ignored, words in any letter case, French
// and English words both accepted:
//   mettre NOM [à] 0|1                     set NAME [to] 0|1
//   appuyer [sur] NOM                      press NAME
//   attendre T                             wait T
//   attendre que NOM = 0|1 en T            wait until NAME = 0|1 within T
//   vérifier que NOM = 0|1 [pendant T]     check NAME = 0|1 [for T]
//   vérifier tension entre X et Y          check voltage between X and Y
// "=" may also be written "est", "est à", "à" ("is", "to"); a check without a time looks once.
// T is a number followed by ms or s ("1,5 s", "200ms"); X and Y are volts, with a decimal
// point or comma and an optional "V". NOM is a name of the program's equations
// (signal_Marche, Flotteur-), a generic name of the settings file (signal_bp1, ent2m), or a
// name as the windows show it: a key by its name on the front panel (Marche), an input by
// its name on the connector (Flotteur, "Flotteur (0V)", "Flotteur (+bat)"). "mettre" takes
// an input or a key, "appuyer" a key.
#include "model/ConfigSysteme.h"
#include "model/OperandList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace ziv {

class TProgramme;

enum class TStepKind { Set, Press, Wait, WaitUntil, Check, Voltage };

struct TAcceptanceStep {
    int Line = 0; // in the file, from 1
    QString Text; // the line as written, without its comment
    TStepKind Kind = TStepKind::Wait;
    std::string Name; // as written (Windows-1252), for the steps that name a bit
    // Set and Press: the key as its front panel names it, the input as its connector does
    // (Windows-1252); "" when the program gives it no name.
    std::string Shown;
    int Code = -1; // its code (0x80 added: the inverse of a bit)
    bool Value = false; // the value set or expected
    qint64 Ms = 0; // the time of Wait, WaitUntil and Check
    double MinVolts = 0, MaxVolts = 0;
    // Set and Press: the key (1..8) or, for an input, 0 and its generic name (ent2m).
    int Key = 0;
    std::string Input;
};

// The names a test may give, with their codes: the program's own names and the generic
// names of the settings file.
class TAcceptanceNames {
public:
    TAcceptanceNames(const TAdressage& generic, const TProgramme& programme);
    // The code of a name (letter case ignored), -1 when it has none.
    int CodeOf(const std::string& name) const;
    // The key (1..8) whose bit is code (either form), else 0.
    int KeyOf(int code) const;
    // The generic name of the input whose bit is code (either form), else "".
    std::string InputOf(int code) const;
    // The name the windows show for a key or an input whose bit is code (either form): the
    // key's on the front panel, the input's on the connector; "" for another bit or one
    // the program does not name.
    std::string ShownNameOf(int code) const;
    // Up to count names closest to name, closest first.
    QStringList Closest(const std::string& name, int count = 3) const;
    // The name shown for a code: the program's, else the settings file's.
    std::string NameOf(int code) const;
    // The settings file's table with the program's names added: what its equations' codes
    // are looked up in.
    const TAdressage& Table() const { return table_; }

private:
    TAdressage table_;
    TOperandList list_;
    TAdressage generic_;
    // The names the windows show (front panel, connectors) with the codes they stand for,
    // and, per bit (without its inverse flag), the name shown for it.
    std::vector<std::pair<std::string, int>> shown_;
    std::vector<std::pair<int, std::string>> shownOf_;
};

struct TAcceptanceTest {
    std::vector<TAcceptanceStep> Steps;
    // One per line that cannot be read: "ligne N : why". A test with errors is not run.
    QStringList Errors;
};

// Reads a test file's bytes (UTF-8).
TAcceptanceTest ReadAcceptanceTest(const QByteArray& text, const TAcceptanceNames& names);
// Reads the file at path; an error when it cannot be read.
TAcceptanceTest ReadAcceptanceTestFile(const QString& path, const TAcceptanceNames& names);

// The test file beside a program file: NOM.KRV -> NOM.recette.
QString AcceptanceTestPath(const QString& programPath);

} // namespace ziv

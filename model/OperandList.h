#pragma once
// The operands an equation may use: the names offered in the developer's pick list, and
// the addressing table entries that give the program's own names (keys, LEDs, outputs,
// inputs) the codes of the generic bits they stand for.
#include "model/ConfigSysteme.h"
#include "model/IniFile.h"

#include <string>
#include <vector>

namespace ziv {

class TProgramme;

class TOperandList {
public:
    // The names, in the order they are offered: sorted without regard to case when filled;
    // a renamed entry keeps its place.
    const std::vector<std::string>& Entries() const { return entries_; }

    // Replaces the table by the lines of the [ADRESSAGE] section and the list by every
    // name that is not empty and does not begin with "B" (the inverted forms), sorted.
    void LoadAddressing(const std::vector<IniLine>& section, TAdressage& adressage);
    // Shows the program's key and LED names instead of the generic ones.
    void RenameFacadeOperands(const TProgramme& programme, TAdressage& adressage);
    // Shows the program's output and input names instead of the generic ones.
    void RenameConnectorOperands(const TProgramme& programme, TAdressage& adressage);
    // LoadAddressing, then the front panel and connector names.
    void Refresh(const std::vector<IniLine>& section, const TProgramme& programme, TAdressage& adressage);

    // The first entry equal to generic (exact) becomes prefix + text, or goes when text is
    // "NA"; the table gains the new name and its "B" form with the generic entry's codes.
    // The codes are always those of the settings file: a name given earlier that equals a
    // generic name does not lend its code to the later renamings.
    void RenameOperand(const std::string& generic, const std::string& prefix, const std::string& text,
                       TAdressage& adressage);
    // Every entry containing generic becomes what stands before it + text, or goes when
    // text is "NC", "NC-" or "NC+". Entries that already show a program's name are left
    // alone, even when that name contains generic (POW10 named "pow10" is not pow1).
    void RenameOperandFamily(const std::string& generic, const std::string& text, TAdressage& adressage);

    // What became of a name of the settings file (letter case ignored) that the program's
    // names took out of the list: the name shown in its place, or the program's "NA", "NC",
    // "NC-" or "NC+" when it leaves that key, LED, output or input unassigned. Empty for a
    // name that was not taken out.
    std::string ReplacedBy(const std::string& generic) const;

private:
    void InsertSorted(const std::string& name);

    std::vector<std::string> entries_;
    std::vector<bool> renamed_; // per entry: shows a program's name
    std::vector<IniLine> section_; // the settings file's lines: the codes renamings take
    std::vector<IniLine> replaced_; // generic name -> what the program put in its place
};

} // namespace ziv

#pragma once
// The message dictionary: the texts of one language, read from Dico.ini beside the
// executable, looked up by key without regard to letter case.
#include "link/AppContext.h"
#include "model/IniFile.h"

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace ziv {

// Language number from [LANGUE] PAYS of the settings file: decimal, or hexadecimal
// written 0x...; a missing key or anything that is not a whole number gives 0.
int ReadLangue(const TIniFile& settings);

class TDico {
public:
    // Replaces the entries by the key=value lines of section [LANGUE<langue>] of the file,
    // in file order. A missing file or section leaves the dictionary empty.
    void LoadDico(const QString& path, int langue);
    void LoadDico(const TIniFile& file, int langue);
    void Clear() { entries_.clear(); }

    // Text of the first entry whose key equals key without regard to case; "" when none.
    std::string LookupText(const std::string& key) const;
    // The same as a QString, for the widgets.
    QString Text(const char* key) const;

    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<IniLine> entries_;
};

// Gives a window's controls their texts from a dictionary, control by control in creation
// order, keyed by each control's object name. A labelled edit's label always takes the
// looked-up text, even an empty one; any other control keeps its design text when the
// key is absent.
class TTranslator : public ITranslator {
public:
    explicit TTranslator(const TDico* dico = nullptr) : dico_(dico) {}
    void SetDico(const TDico* dico) { dico_ = dico; }
    void TranslateControls(QWidget* window) override;

private:
    const TDico* dico_;
};

} // namespace ziv

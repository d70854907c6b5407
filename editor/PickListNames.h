#pragma once
// The names the sheet's pick list offers, apart from the widget: the generic names of the
// settings file's addressing table, or, once the program has its own (front panel keys and
// LEDs, outputs, inputs), those in their place, in the order people read them; and why a
// name typed is not offered. The addressing table given follows the names, so that a
// download finds the codes of the program's names. No widget.
#include "model/OperandList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ziv {

class TAdressage;
class TProgramme;

// Names in the order people read them: letter case ignored, and the numbers in them
// compared as numbers (mem2 before mem10).
bool NaturalLess(const QString& a, const QString& b);

class TPickListNames {
public:
    // The generic names (programNames false) or the program's own, from the [ADRESSAGE]
    // section of the settings file: built again only when what they come from has changed.
    // True when they were built again.
    bool Update(bool programNames, const TProgramme& programme, const QString& settingsPath, TAdressage& table);
    // The names, in natural order.
    QStringList Names() const;
    // Why text, which the list does not hold, is not offered: no text, a name the list never
    // had, a key, LED, output or input that the program leaves unassigned, or a name the
    // program gave another name.
    QString WhyNotOffered(const QString& text) const;

private:
    TOperandList operands_;
    QByteArray builtFrom_; // what the names were last built from
};

} // namespace ziv

#pragma once
// Giving a window's controls their texts from the message dictionary.
#include "model/Dictionary.h"
#include "ui/AppContext.h"

class QWidget;

namespace ziv {

// Gives a window's controls their texts from a dictionary, control by control in creation
// order, keyed by each control's object name. A labelled edit's label always takes the
// looked-up text, even an empty one; any other control keeps its design text when the
// key is absent.
class TTranslator : public ITranslator {
public:
    explicit TTranslator(const TDico* dico = nullptr)
        : dico_(dico)
    {
    }
    void SetDico(const TDico* dico) { dico_ = dico; }
    void TranslateControls(QWidget* window) override;

private:
    const TDico* dico_;
};

} // namespace ziv

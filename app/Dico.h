#pragma once
// Giving a window's controls their texts from the message dictionary.
#include "model/Dictionary.h"
#include "ui/AppContext.h"

#include <QLocale>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QTranslator;
class QWidget;

namespace ziv {

// Gives a window's controls their texts from a dictionary, control by control in creation
// order, keyed by each control's object name. A labelled edit's label always takes the
// looked-up text, even an empty one; any other control keeps its design text when the
// key is absent.
// A window of its own (not a frame in another) takes its caption from the key of its
// object name, when the dictionary has it.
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

// Qt's own texts (the buttons of its boxes, its file dialogs) in the tool's language, from
// Qt's translations of the system (Debian: qt6-translations-l10n), and the locale of that
// language as the process's default (numbers and dates, SetLocaleOfLanguage). Installed in
// the application while the object lives; the default locale before is put back after.
class TQtTranslations {
public:
    TQtTranslations();
    ~TQtTranslations();
    TQtTranslations(const TQtTranslations&) = delete;
    TQtTranslations& operator=(const TQtTranslations&) = delete;

    // Installs Qt's translations for language langue (0 French, 1 English) from folder
    // (empty: the folder of Qt's installation), replacing those installed before. False,
    // with why, when the language needs a translation that cannot be loaded; English
    // needs none (Qt's texts are English).
    bool Install(int langue, const QString& folder = QString(), QString* why = nullptr);
    void Remove();

    // The locale name of a language number: "fr", "en"; empty for a language Qt's texts
    // are not given in.
    static QString LocaleOf(int langue);

private:
    std::vector<std::unique_ptr<QTranslator>> installed_;
    std::optional<QLocale> localeBefore_; // set while this object's locale is the default
};

} // namespace ziv

#pragma once
// One language of the built dictionary made the current one for a test's scope; the
// dictionary current before is put back when the scope ends, whatever the test did.
#include "model/Dictionary.h"

#include <QString>
#include <memory>

namespace ziv::test {

class TScopedLanguage {
public:
    explicit TScopedLanguage(int langue)
        : before_(CurrentDico())
    {
        auto dico = std::make_shared<TDico>();
        dico->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), langue);
        SetCurrentDico(dico);
    }
    ~TScopedLanguage() { SetCurrentDico(before_); }
    TScopedLanguage(const TScopedLanguage&) = delete;
    TScopedLanguage& operator=(const TScopedLanguage&) = delete;

private:
    std::shared_ptr<const TDico> before_;
};

} // namespace ziv::test

/*
 * A dictionary holds the lines of one [LANGUE<n>] section and answers a lookup by scanning them in
 * order; the first key that matches without regard to case wins. The process-wide current
 * dictionary is a shared pointer behind a mutex. DicoText copies that pointer under the lock,
 * reads the entries outside it, and falls back to the caller's French text when the pointer is
 * null or the key's text is empty.
 */
#include "model/Dictionary.h"

#include "model/Text.h"

#include <QLocale>
#include <mutex>

namespace ziv {

int ReadLangue(const TIniFile& settings) { return settings.ReadInteger("LANGUE", "PAYS", 0, true); }

void TDico::LoadDico(const QString& path, int langue) { LoadDico(TIniFile(path), langue); }

void TDico::LoadDico(const TIniFile& file, int langue)
{
    // The section name is built from the number, so language 1 reads [LANGUE1].
    entries_ = file.ReadSection("LANGUE" + std::to_string(langue));
}

std::string TDico::LookupText(const std::string& key) const
{
    for (const auto& [name, text] : entries_)
        if (EqualsNoCase1252(name, key))
            return text;
    return {};
}

QString TDico::Text(const char* key) const { return FromCp1252(LookupText(key)); }

namespace {

// Function-local statics are built on first call, so the lock and the pointer exist even when they
// are first used during other static initialisation.
std::mutex& CurrentLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const TDico>& Current()
{
    static std::shared_ptr<const TDico> current;
    return current;
}

} // namespace

void SetCurrentDico(std::shared_ptr<const TDico> dico)
{
    const std::lock_guard<std::mutex> hold(CurrentLock());
    Current() = std::move(dico);
}

std::shared_ptr<const TDico> CurrentDico()
{
    const std::lock_guard<std::mutex> hold(CurrentLock());
    return Current();
}

void SetLocaleOfLanguage(int langue)
{
    QLocale locale;
    switch (langue) {
    case 0: locale = QLocale(QLocale::French, QLocale::France); break;
    case 1: locale = QLocale(QLocale::English, QLocale::UnitedKingdom); break;
    default: return;
    }
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
}

std::shared_ptr<const TDico> LoadCurrentDico(const QString& settingsPath, const QString& dicoPath)
{
    auto dico = std::make_shared<TDico>();
    const int langue = ReadLangue(TIniFile(settingsPath));
    dico->LoadDico(dicoPath, langue);
    SetCurrentDico(dico);
    SetLocaleOfLanguage(langue);
    return dico;
}

QString DicoText(const char* key, const char* french)
{
    // The dictionary is never changed once current: look the key up outside the lock.
    if (const auto dico = CurrentDico()) {
        const std::string text = dico->LookupText(key);
        if (!text.empty())
            return FromCp1252(text);
    }
    return QString::fromUtf8(french);
}

} // namespace ziv
